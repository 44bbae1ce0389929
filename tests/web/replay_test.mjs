// A replay scrubbed in the page, and games shared by a link, in Debian's chromium, headless:
// a page opened at a game's link plays it; its keys pause it (the picture stands still),
// run it at 16x, send it to the shop visits, the start and the end; a click on the timeline
// jumps there; "Share this game" gives a link that plays to the same end in a new page; a
// damaged link is told in words; "Save the last 10 seconds as a picture" gives an animated
// GIF of them, read back by ImageMagick's identify.
//
// usage: node replay_test.mjs SITE_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { findChromium, chromiumArgs, serve } from './harness.mjs';
import { readGamePixels, sleep } from './page-reading.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site) throw new Error('usage: node replay_test.mjs SITE_DIR');
let failures = 0;
function fail(what) {
  console.error(`replay_test: FAIL: ${what}`);
  failures += 1;
}

const recording = fs.readFileSync(path.join(here, '..', 'replay', 'computer-game.tarven'));
const fragment = `#game=${zlib.deflateSync(recording, { level: 9 }).toString('base64url')}`;

async function titleMatches(page, pattern, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const title = await page.title();
    if (pattern.test(title)) return title;
    if (Date.now() > deadline) {
      fail(`the title is '${title}', not ${pattern}`);
      return title;
    }
    await sleep(100);
  }
}
async function seconds(page) {
  const match = /replay (\d+):(\d\d) of/.exec(await page.title());
  return match ? Number(match[1]) * 60 + Number(match[2]) : -1;
}
const samePixels = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
async function settledPixels(page) {
  let last = await readGamePixels(page);
  for (let i = 0; i < 20; ++i) {
    await sleep(200);
    const now = await readGamePixels(page);
    if (samePixels(now.flat(), last.flat())) return now;
    last = now;
  }
  fail('the picture does not settle');
  return last;
}
async function press(page, ...keys) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await sleep(60);
  }
}

async function scrubbing(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(`${url}/${fragment}`);
  await titleMatches(page, /replay 0:0\d of 1:20$/, 30000);
  console.log('  a page opened at a game\'s link plays it');

  await page.focus('canvas');
  await press(page, 'Space');
  await titleMatches(page, /, paused$/);
  const held = await seconds(page);
  const still = (await settledPixels(page)).flat();
  await sleep(1500);
  if (!samePixels((await readGamePixels(page)).flat(), still)) fail('the paused picture changed');
  if ((await seconds(page)) !== held) fail(`the paused time went on from ${held} s`);
  await press(page, 'Space', 'NumpadAdd', 'NumpadAdd', 'NumpadAdd', 'NumpadAdd');
  await titleMatches(page, /, 16x$/);
  // Its pace, from the time a stretch of 32 s of the game took: well past the game's own
  // pace however busy the machine, and not 32x (the title tells whole seconds, a little late).
  const from = await seconds(page);
  const began = Date.now();
  let to = from;
  while (to - from < 32 && Date.now() - began < 60000) {
    await sleep(100);
    to = await seconds(page);
  }
  const took = (Date.now() - began) / 1000;
  const pace = (to - from) / took;
  if (to - from < 32 || pace < 3 || pace > 20 + 2 / took) {
    fail(`at 16x, the replay went from ${from} s to ${to} s in ${took.toFixed(1)} s`);
  }
  console.log(`  Space pauses, the picture stands still; at 16x, ${to - from} s of the game went by in ${took.toFixed(1)} s`);

  await press(page, 'NumpadSubtract', 'NumpadSubtract', 'NumpadSubtract', 'NumpadSubtract', 'Space', 'Home');
  await titleMatches(page, /replay 0:00 of 1:20, paused$/);
  const start = (await settledPixels(page)).flat();
  await press(page, 'PageDown');
  await titleMatches(page, /replay 0:[1-9]\d of 1:20, paused$/);
  await press(page, 'PageUp');
  await titleMatches(page, /replay 0:00 of 1:20, paused$/);
  if (!samePixels((await settledPixels(page)).flat(), start)) fail('Page Down then Page Up is not the same picture');
  await press(page, 'End');
  await titleMatches(page, /replay 1:20 of 1:20, paused$/);
  const box = await page.$eval('canvas', (c) => { const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  // The picture is 4:3 in the middle of the canvas: its last row is the timeline.
  const pictureHeight = Math.min(box[3], box[2] * 3 / 4);
  await page.mouse.click(box[0] + box[2] / 2, box[1] + (box[3] + pictureHeight) / 2 - 3);
  await titleMatches(page, /replay 0:[34]\d of 1:20, paused$/);
  console.log('  Home, Page Down and Page Up back to the same picture, End, a click on the timeline');

  await page.click('#game-button');
  await page.waitForSelector('#share-game', { visible: true, timeout: 10000 });
  await page.click('#share-game');
  await page.waitForFunction(() => document.getElementById('share-link').href.includes('#game='), { timeout: 10000 });
  const link = await page.$eval('#share-link', (a) => a.href);
  await page.close();

  const shared = await browser.newPage();
  await shared.setViewport({ width: 960, height: 720 });
  await shared.goto(link);
  await titleMatches(shared, /replay 0:0\d of 1:20$/, 30000);
  await shared.focus('canvas');
  await press(shared, 'End');
  await titleMatches(shared, /replay 1:20 of 1:20, paused$/);
  console.log(`  "Share this game" gave a link of ${link.length} characters that plays the same game in a new page`);
  await shared.close();
}

async function damaged(browser, url) {
  for (const [hash, says] of [['#game=AAAA', 'does not unpack'], ['#game=<b>x</b>', 'not base64url']]) {
    const page = await browser.newPage();
    await page.goto(`${url}/${hash}`);
    try {
      await page.waitForFunction((w) => document.getElementById('menu-note').textContent.includes(w), { timeout: 20000 }, says);
    } catch {
      fail(`the link ${hash} was not told as damaged: '${await page.$eval('#menu-note', (n) => n.textContent)}'`);
    }
    if ((await page.$$('#menu-note b')).length > 0) fail('the link\'s fragment became markup');
    await page.close();
  }
  console.log('  a damaged link is told in words');
}

// Twelve seconds of the replay, then the menu's picture of the last ten: its frames on the
// 640x480 canvas, each of 256 colours at most, lasting ten seconds together.
async function animatedPicture(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(`${url}/${fragment}`);
  await titleMatches(page, /replay 0:1[2-9] of 1:20$/, 40000);
  await page.click('#game-button');
  await page.waitForSelector('#save-gif', { visible: true, timeout: 10000 });
  const started = Date.now();
  await page.click('#save-gif');
  await page.waitForFunction(() => document.getElementById('gif-link').href.startsWith('blob:'), { timeout: 30000 });
  const took = Date.now() - started;
  const [name, base64] = await page.$eval('#gif-link', async (a) => {
    const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return [a.download, btoa(text)];
  });
  await page.close();
  if (!/^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.gif$/.test(name)) fail(`the picture's file is named '${name}'`);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-gif-'));
  try {
    const file = path.join(folder, 'last.gif');
    fs.writeFileSync(file, Buffer.from(base64, 'base64'));
    const frames = execFileSync('identify', ['-format', '%g %k %T\n', file], { encoding: 'utf8' })
      .trim().split('\n').map((line) => line.split(' '));
    const wrong = frames.find(([canvas, colours, delay]) => !canvas.startsWith('640x480+') || Number(colours) > 256 ||
      Number(delay) < 2);
    if (wrong) fail(`a frame of the picture is ${wrong.join(' ')}`);
    if (frames.length < 50) fail(`the picture has ${frames.length} frames`);
    const total = frames.reduce((sum, [, , delay]) => sum + Number(delay), 0);
    if (total < 950 || total > 1003) fail(`the picture's frames last ${total} cs, not 10 s`);
    console.log(`  "Save the last 10 seconds as a picture": ${frames.length} frames, ${total} cs, ` +
      `${fs.statSync(file).size} bytes, ready ${took} ms after the click`);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const server = await serve(site);
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs() });
try {
  await scrubbing(browser, server.url);
  await damaged(browser, server.url);
  await animatedPicture(browser, server.url);
} finally {
  await browser.close();
  server.close();
}
if (failures > 0) {
  console.error(`replay_test: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('replay_test: all checks passed');
