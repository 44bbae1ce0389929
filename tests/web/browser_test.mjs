// The web build in a real browser: Debian's chromium, headless, driven by puppeteer-core.
// It serves the built folder on 127.0.0.1 and checks what a player sees, hears and does:
// the shop at 4:3 in wide, tall and high-density windows, the mosaic's twinkle, a hidden
// page standing still, a buy and its beep as the page hands it to Web Audio, fullscreen
// and Escape, the end of a game and a new one, the game saved and watched again (its
// progress in the title and over the picture), a kept game watched to its banner, the
// computer chosen on the page, a scripted game to the battle and a shell in flight, F1's
// overlay holding the game with its keys in the page's text and its menu's new game and
// watched game, a first visit's hint of F1, and a browser without WebAssembly. All of
// that in chromium with WebGL, where the graphics card draws the picture, and with WebGL
// turned off, where a 2D canvas shows what the game scaled; on the graphics card also what
// it is sent, a lost context restored, and one lost for good giving way to a 2D canvas with
// the same picture. It goes by what a player has: the canvas's pixels, the page's text, its
// menu and the files it saves.
//
// usage: node browser_test.mjs SITE_DIR
// BROWSER_TEST_KEEP=DIR keeps the screenshots (and the saved games) there.
// TARVEN_CONSOLE_FONT names the console font the build embeds, if not Debian's.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

import { findChromium, chromiumArgs, serve } from './harness.mjs';
import {
  at, captureAudio, inBox, inStockDots, kHintRow, messageGone, messageShown, moneyBarHeight, near, noticeShown,
  noticeWithin, onFrame, readGamePixels, setHidden, sleep, waitForPicture,
} from './page-reading.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkPicture = path.join(here, '..', 'e2e', 'check_picture.py');
const checkSound = path.join(here, '..', 'e2e', 'check_sound.py');
const site = process.argv[2];
if (!site) throw new Error('usage: node browser_test.mjs SITE_DIR');

const shots = process.env.BROWSER_TEST_KEEP || fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-web-'));
fs.mkdirSync(shots, { recursive: true });
const downloads = path.join(shots, 'saved');
fs.mkdirSync(downloads, { recursive: true });
let failures = 0;

function fail(what) {
  console.error(`browser_test: FAIL: ${what}`);
  failures += 1;
}


// Screenshots the page until check_picture.py accepts it as the scene.
async function waitForScene(page, scene, timeoutMs, units = []) {
  const deadline = Date.now() + timeoutMs;
  const viewport = page.viewport();
  const file = path.join(shots, `${scene}-${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}.png`);
  let report = '';
  for (;;) {
    await page.screenshot({ path: file });
    try {
      report = execFileSync('python3', [checkPicture, scene, file, ...units], { encoding: 'utf8', stdio: 'pipe' });
      console.log(`  ${scene} at ${viewport.width}x${viewport.height}, pixel ratio ${viewport.deviceScaleFactor}: as it must be`);
      return true;
    } catch (error) {
      report = `${error.stdout}${error.stderr}`;
    }
    if (Date.now() > deadline) break;
    await sleep(250);
  }
  fail(`the ${scene} screen at ${viewport.width}x${viewport.height}:\n    ${report.trim().replace(/\n/g, '\n    ')}`);
  return false;
}

async function press(page, keys, delayMs = 40) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await sleep(delayMs);
  }
}
const times = (key, n) => Array(n).fill(key);


// The game's 8 x 8 glyphs by character, from the console font the build embeds (a PSF1
// font with a Unicode table; a character has the first glyph that lists it).
function consoleGlyphs() {
  const file = process.env.TARVEN_CONSOLE_FONT || '/usr/share/consolefonts/Lat15-VGA8.psf.gz';
  const psf = zlib.gunzipSync(fs.readFileSync(file));
  const count = psf[2] & 1 ? 512 : 256;
  const glyphOf = new Map();
  let glyph = 0, inSequence = false;
  for (let i = 4 + count * 8; i + 1 < psf.length && glyph < count; i += 2) {
    const value = psf[i] | (psf[i + 1] << 8);
    if (value === 0xffff) {
      glyph += 1;
      inSequence = false;
    } else if (value === 0xfffe) {
      inSequence = true;
    } else if (!inSequence && !glyphOf.has(value)) {
      glyphOf.set(value, glyph);
    }
  }
  return (character) => {
    const start = 4 + 8 * glyphOf.get(character.codePointAt(0));
    return psf.subarray(start, start + 8);
  };
}

// The game-over banner as the game draws it: a white frame round (40,30)-(280,90), black
// inside but for its lines of white text, each at its row and column (from 1, 8 pixels a
// cell). True where it is white.
function bannerPixels(lines) {
  const glyph = consoleGlyphs();
  const white = new Set();
  for (const [text, row, column] of lines) {
    [...text].forEach((character, n) => {
      glyph(character).forEach((bits, gy) => {
        for (let gx = 0; gx < 8; gx++) {
          if (bits & (0x80 >> gx)) white.add(`${8 * (column - 1 + n) + gx},${8 * (row - 1) + gy}`);
        }
      });
    });
  }
  return (x, y) => x === 40 || x === 280 || y === 30 || y === 90 || white.has(`${x},${y}`);
}

// The banner's pixels that the canvas shows otherwise.
function bannerDifferences(pixels, banner) {
  const wrong = [];
  for (let y = 30; y <= 90; y++) {
    for (let x = 40; x <= 280; x++) {
      const want = banner(x, y) ? [255, 255, 255] : [0, 0, 0];
      if (!near(at(pixels, x, y), want, 48)) wrong.push(`(${x},${y}) is ${at(pixels, x, y)}, not ${want}`);
    }
  }
  return wrong;
}


// A new game starts with 50 money a side, a Yellow bar of 51 rows: the rows it has once
// they are fewer (a buy), or 51 after 20 s.
async function yellowBarAfterABuy(page) {
  const deadline = Date.now() + 20000;
  let rows = 51;
  while (rows >= 51 && Date.now() < deadline) {
    await sleep(250);
    rows = moneyBarHeight(await readGamePixels(page));
  }
  return rows;
}

// The menu, opened as a player does: the mouse moves, which shows its button, and a click.
async function openMenu(page) {
  if (!(await page.$eval('#game-menu', (m) => m.hidden))) return;
  await page.mouse.move(900, 700);
  await page.click('#game-button');
}

// A recorded game from a file, picked in the menu to watch.
async function watchFile(page, file) {
  await openMenu(page);
  const input = await page.$('#watch');
  await input.uploadFile(file);
}

// A new game from the menu.
async function newGameFromMenu(page, players, strength) {
  await openMenu(page);
  await page.select('#players', players);
  await page.select('#strength', strength);
  await page.click('#new-game');
}


// The file a download put in the folder, once it is whole; none after `timeoutMs`.
async function savedFile(name, timeoutMs) {
  const file = path.join(downloads, name);
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`)) return file;
    await sleep(100);
  }
  return null;
}

// The captured Web Audio samples as 16-bit mono for check_sound.py.
function writeRaw(samples, file) {
  const raw = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => raw.writeInt16LE(Math.round(Math.max(-1, Math.min(1, v)) * 32767), 2 * i));
  fs.writeFileSync(file, raw);
}

// Which draws the picture: the graphics card (a WebGL2 context) or a 2D canvas. Asked
// once the picture shows, when the page has made its context.
const canvasDrawnBy = (page) => page.evaluate(() =>
  (document.getElementById('screen').getContext('webgl2') ? 'the graphics card' : 'a 2D canvas'));


// Every pixel of the canvas, kept in the page as window[name] (too many to bring out).
const keepCanvas = (page, name) => page.evaluate((n) => {
  const canvas = document.getElementById('screen');
  const copy = document.createElement('canvas');
  copy.width = canvas.width;
  copy.height = canvas.height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  window[n] = { canvas, width: copy.width, height: copy.height, data: context.getImageData(0, 0, copy.width, copy.height).data };
}, name);

// Two kept canvases side by side: how many channels differ, by how much at most, and the
// first pixel that differs.
const compareKept = (page, a, b) => page.evaluate((na, nb) => {
  const x = window[na], y = window[nb];
  if (x.width !== y.width || x.height !== y.height) return { sizes: `${x.width}x${x.height} and ${y.width}x${y.height}` };
  let channels = 0, most = 0, first = null;
  for (let i = 0; i < x.data.length; i++) {
    const d = Math.abs(x.data[i] - y.data[i]);
    if (d === 0) continue;
    channels += 1;
    most = Math.max(most, d);
    if (!first) first = `(${Math.floor(i / 4) % x.width},${Math.floor(i / 4 / x.width)})`;
  }
  return { channels, most, first, pixels: x.width * x.height };
}, a, b);

const untilNextFrames = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(resolve)))));

// Before the page's own script: what is sent to the graphics card's textures, frame by
// frame (each entry what went up between two of the display's frames): the palette's
// bytes, and the rectangles of indices as [x, y, width, height].
function countUploads() {
  window.__tarvenUploads = [];
  let sent = { palette: 0, indices: [] };
  const send = WebGL2RenderingContext.prototype.texSubImage2D;
  WebGL2RenderingContext.prototype.texSubImage2D = function (...args) {
    const [, , x, y, width, height, format, type] = args;
    if (format === this.RGB_INTEGER && type === this.UNSIGNED_BYTE) sent.palette += 3 * width * height;
    else if (format === this.RED_INTEGER) sent.indices.push([x, y, width, height]);
    return send.apply(this, args);
  };
  const frame = () => {
    window.__tarvenUploads.push(sent);
    sent = { palette: 0, indices: [] };
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// What only the graphics card's path has: what it sends, the same picture as the CPU
// scaler's, and a lost context restored or given up for a 2D canvas.
async function graphicsCardChecks(browser, server) {
  const url = `${server.url}/?renderer=webgl`;
  console.log("the graphics card: the idle shop sends the palette and what was repainted, no more");
  {
    const page = await browser.newPage();
    page.on('pageerror', (error) => fail(`the page threw: ${error.message}`));
    await page.evaluateOnNewDocument(countUploads);
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    await page.goto(url, { waitUntil: 'load' });
    await waitForScene(page, 'shop', 20000);
    await sleep(500);
    await page.evaluate(() => { window.__tarvenUploads = []; });
    await sleep(1000);
    const frames = await page.evaluate(() => window.__tarvenUploads.slice(1));
    // The palette goes up whole, once a frame at most; the only pixels the idle shop
    // repaints are its stock dots, and nothing else of the picture may go with them.
    const sending = frames.filter((f) => f.palette > 0 || f.indices.length > 0);
    const wrongPalette = sending.filter((f) => f.palette !== 768);
    const dots = ([x, y, w, h]) => y >= 34 && y + h <= 132 &&
      ((x >= 54 && x + w <= 90) || (x >= 254 && x + w <= 290));
    const beyond = sending.flatMap((f) => f.indices).filter((r) => !dots(r));
    const indexBytes = sending.reduce((sum, f) => sum + f.indices.reduce((n, [, , w, h]) => n + w * h, 0), 0);
    if (sending.length < 10 || wrongPalette.length > 0 || beyond.length > 0) {
      fail(`of ${frames.length} frames in 1 s of the idle shop ${sending.length} sent anything: ` +
        `palettes of ${wrongPalette.map((f) => f.palette).slice(0, 5).join(', ') || '768'} bytes, ` +
        `indices beyond the stock dots ${JSON.stringify(beyond.slice(0, 5))}`);
    } else {
      console.log(`  ${sending.length} of ${frames.length} frames in 1 s sent the 768 bytes of the palette, ` +
        `and the stock dots' indices, ${(indexBytes / sending.length).toFixed(0)} bytes a frame`);
    }

    console.log('the graphics card: a lost context comes back with the same picture');
    await setHidden(page, true);  // the game stands still: one picture throughout
    await sleep(100);
    await untilNextFrames(page);
    await keepCanvas(page, '__before');
    await page.evaluate(() => {
      window.__loser = document.getElementById('screen').getContext('webgl2').getExtension('WEBGL_lose_context');
      window.__loser.loseContext();
    });
    await sleep(300);
    await page.evaluate(() => window.__loser.restoreContext());
    await sleep(300);
    await untilNextFrames(page);
    await keepCanvas(page, '__after');
    const same = await compareKept(page, '__before', '__after');
    const element = await page.evaluate(() => window.__before.canvas === document.getElementById('screen'));
    const lost = await page.evaluate(() => document.getElementById('screen').getContext('webgl2').isContextLost());
    if (!element || lost || same.sizes || same.channels !== 0) {
      fail(`after the context came back: ${element ? 'the same canvas' : 'another canvas'}, ` +
        `${lost ? 'still lost' : 'restored'}, ${JSON.stringify(same)}`);
    } else {
      console.log(`  restored, on the same canvas, all ${same.pixels} pixels as before`);
    }
    await setHidden(page, false);
    const twinkling = async () => {
      await keepCanvas(page, '__one');
      await sleep(300);
      await keepCanvas(page, '__two');
      return (await compareKept(page, '__one', '__two')).channels > 0;
    };
    if (!(await twinkling())) fail('the shop stood still after the context came back');
    await page.close();
  }

  console.log("the graphics card's picture is the CPU scaler's, pixel for pixel; a context lost for good gives way to it");
  for (const [width, height, ratio] of [[960, 720, 1], [1200, 600, 1], [700, 900, 1], [640, 480, 2], [1013, 587, 1]]) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => fail(`the page threw: ${error.message}`));
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    await page.goto(url, { waitUntil: 'load' });
    if (!(await waitForPicture(page, 20000))) {
      fail(`at ${width}x${height}: no picture`);
      await page.close();
      continue;
    }
    const drawnBy = await canvasDrawnBy(page);
    await setHidden(page, true);
    await sleep(100);
    await untilNextFrames(page);
    await keepCanvas(page, '__card');
    await page.evaluate(() => document.getElementById('screen').getContext('webgl2')
      .getExtension('WEBGL_lose_context').loseContext());
    // Never restored: the page puts a canvas drawn by the CPU scaler in its place.
    const replaced = await page.waitForFunction(() => window.__card.canvas !== document.getElementById('screen'),
      { timeout: 10000 }).then(() => true, () => false);
    await untilNextFrames(page);
    const now = replaced ? await canvasDrawnBy(page) : 'the lost context';
    await keepCanvas(page, '__cpu');
    const same = await compareKept(page, '__card', '__cpu');
    const said = await page.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
    const where = `at ${width}x${height}, pixel ratio ${ratio}`;
    if (drawnBy !== 'the graphics card' || now !== 'a 2D canvas') {
      fail(`${where}: drawn by ${drawnBy}, then by ${now}`);
    } else if (same.sizes || same.channels !== 0) {
      fail(`${where}: the card's picture and the CPU scaler's differ: ${JSON.stringify(same)}`);
    } else if (said) {
      fail(`${where}: the page said "${said}" as the context was lost`);
    } else {
      console.log(`  ${where}: all ${same.pixels} canvas pixels the same on a 2D canvas after the context was lost`);
    }
    if (width === 960) {
      await setHidden(page, false);
      await keepCanvas(page, '__one');
      await sleep(300);
      await keepCanvas(page, '__two');
      if (!((await compareKept(page, '__one', '__two')).channels > 0)) fail('the shop stood still on the new canvas');
    }
    await page.close();
  }
}

// WebGL on the CPU costs the page's main thread several times a 2D canvas: the page takes
// the canvas by itself there, and the graphics card when it is asked to.
async function defaultPresenterCheck(browser, server) {
  console.log('WebGL on the CPU: the page draws on a 2D canvas unless ?renderer= says otherwise');
  for (const [query, want] of [['', 'a 2D canvas'], ['?renderer=canvas', 'a 2D canvas'], ['?renderer=webgl', 'the graphics card']]) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => fail(`the page threw: ${error.message}`));
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    await page.goto(`${server.url}/${query}`, { waitUntil: 'load' });
    if (!(await waitForPicture(page, 20000))) fail(`no picture at /${query}`);
    const drawnBy = await canvasDrawnBy(page);
    if (drawnBy !== want) fail(`at /${query} the picture is drawn by ${drawnBy}, not ${want}`);
    else console.log(`  /${query}: ${drawnBy}`);
    await page.close();
  }
}

// What a player sees, hears and does, in one browser.
async function playerChecks(browser, server, presenter, renderer) {
  const chosen = renderer ? `renderer=${renderer}` : '';
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`the page threw: ${error.message}`));
  page.on('console', (msg) => { if (msg.type() === 'error') console.error(`  page console: ${msg.text()}`); });
  await page.evaluateOnNewDocument(captureAudio);
  await page.setViewport({ width: 1200, height: 600, deviceScaleFactor: 1 });
  await page.goto(`${server.url}/?${chosen}`, { waitUntil: 'load' });

  console.log("a first visit: a hint of F1 at the picture's foot, until F1 is pressed");
  if (!(await waitForPicture(page, 20000))) fail('no picture on the canvas in 20 s');
  else if (!(await noticeWithin(page, true, 5000, kHintRow))) fail('a first visit shows no hint at the foot of the picture');
  else {
    await press(page, ['F1', 'F1']);
    if (!(await noticeWithin(page, false, 5000, kHintRow))) fail('the hint stayed after F1');
    else console.log('  the hint stood at the foot of the picture; F1 took it away');
  }

  console.log('shop: 4:3 with black bars, wide, tall and at pixel ratio 2');
  await waitForScene(page, 'shop', 20000);
  const drawnBy = await canvasDrawnBy(page);
  if (drawnBy !== presenter) fail(`the picture is drawn by ${drawnBy}, expected ${presenter}`);
  await page.setViewport({ width: 700, height: 900, deviceScaleFactor: 1 });
  await waitForScene(page, 'shop', 10000);
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 2 });
  await waitForScene(page, 'shop', 10000);
  const backing = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return [c.width, c.height, c.clientWidth, c.clientHeight];
  });
  if (backing[0] !== 2 * backing[2] || backing[1] !== 2 * backing[3]) {
    fail(`at pixel ratio 2 the canvas holds ${backing[0]}x${backing[1]} pixels for ${backing[2]}x${backing[3]} on the page`);
  }
  await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
  await waitForScene(page, 'shop', 10000);

  console.log('shop: the mosaic twinkles, the frames stand still');
  {
    const first = await readGamePixels(page);
    await sleep(300);
    const second = await readGamePixels(page);
    let tiles = 0, frame = 0;
    for (let y = 0; y < 200; y++) {
      for (let x = 0; x < 320; x++) {
        const a = at(first, x, y), b = at(second, x, y);
        const differs = a.some((v, i) => Math.abs(v - b[i]) > 8);
        if (differs && onFrame(x, y)) frame += 1;
        else if (differs && !inBox(x, y)) tiles += 1;
      }
    }
    if (tiles < 50) fail(`only ${tiles} backdrop pixels changed in 0.3 s: the mosaic does not twinkle`);
    else console.log(`  ${tiles} backdrop pixels changed in 0.3 s`);
    if (frame > 0) fail(`${frame} pixels of the shop's frames changed while nobody pressed a key`);
  }

  console.log('a page in the background: the game stands still, and goes on back in front');
  {
    const changedWithin = async (ms) => {
      const first = await readGamePixels(page);
      await sleep(ms);
      const second = await readGamePixels(page);
      return first.filter((p, i) => p.some((v, k) => Math.abs(v - second[i][k]) > 8)).length;
    };
    await setHidden(page, true);
    await sleep(100);
    const whileHidden = await changedWithin(500);
    await setHidden(page, false);
    await sleep(100);
    const afterwards = await changedWithin(300);
    if (whileHidden !== 0) fail(`${whileHidden} pixels changed while the page was hidden`);
    if (afterwards < 50) fail(`only ${afterwards} pixels changed after the page came back: the game did not go on`);
    if (whileHidden === 0 && afterwards >= 50) console.log('  still while hidden, twinkling again once back');
  }

  console.log('shop: a buy shrinks the money bar and beeps at 1700 Hz, then 1000 Hz');
  {
    await press(page, ['KeyQ']);  // no shop key: only starts the page's sound
    await sleep(500);
    const before = moneyBarHeight(await readGamePixels(page));
    await page.evaluate(() => { window.__tarvenAudio.samples = []; });
    await press(page, ['KeyA']);
    await sleep(600);
    const after = moneyBarHeight(await readGamePixels(page));
    if (!(before === 51 && after === 41)) fail(`the money bar went from ${before} to ${after} rows, expected 51 to 41`);
    else console.log(`  the money bar went from ${before} to ${after} rows`);
    const audio = await page.evaluate(() => ({ rate: window.__tarvenAudio.rate, samples: window.__tarvenAudio.samples.flat() }));
    if (audio.rate !== 48000) {
      fail(`the page's audio runs at ${audio.rate} Hz, expected 48000`);
    } else {
      const raw = path.join(shots, 'buy.raw');
      writeRaw(audio.samples, raw);
      try {
        execFileSync('python3', [checkSound, raw, '1', '0', '0'], { encoding: 'utf8', stdio: 'pipe' });
        console.log(`  one buy beep in ${audio.samples.length} samples`);
      } catch (error) {
        fail(`the buy's sound: ${`${error.stdout}${error.stderr}`.trim()}`);
      }
    }
  }

  console.log('fullscreen: F11, Alt+Enter and the button; Escape in fullscreen only leaves it');
  {
    const fullscreen = () => page.evaluate(() => Boolean(document.fullscreenElement));
    const steps = [];
    await press(page, ['F11']);
    await sleep(300);
    steps.push(['F11', await fullscreen(), true]);
    await press(page, ['Escape']);
    await sleep(300);
    steps.push(['Escape', await fullscreen(), false]);
    const over = await page.$eval('#message', (m) => !m.hidden);
    if (over) fail('Escape in fullscreen ended the game');
    await page.click('#fullscreen');  // the mouse moving there shows it
    await sleep(300);
    steps.push(['the button', await fullscreen(), true]);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await sleep(300);
    steps.push(['Alt+Enter', await fullscreen(), false]);
    const wrong = steps.filter(([, got, want]) => got !== want);
    if (wrong.length) fail(`fullscreen after ${wrong.map(([what, got]) => `${what}: ${got}`).join(', ')}`);
    else if (!over) console.log(`  ${steps.map(([what, got]) => `${what} ${got ? 'in' : 'out'}`).join(', ')}; the game went on`);
  }

  // The shop as the game ended, for the same game watched again to end on.
  let playedEnd = null;
  console.log('Escape in the shop: the game is over, a key starts a new one');
  {
    await press(page, ['Escape']);
    if (!(await messageShown(page, 5000))) fail('no message after Escape in the shop');
    const text = await page.$eval('#message', (m) => m.textContent);
    if (!/game is over/i.test(text)) fail(`the message says "${text}"`);
    await sleep(200);  // the last picture onto the canvas
    playedEnd = await readGamePixels(page);
    await press(page, ['Space']);
    if (!(await messageGone(page, 5000))) fail('the message stayed after a key');
    await waitForScene(page, 'shop', 10000);  // a fresh game: money 50 again
  }

  console.log('recorded games: the game just played is saved, and watched again to the same end');
  {
    const link = await page.$eval('#save-game', (a) => ({ hidden: a.hidden, href: a.href, name: a.download }));
    if (link.hidden || !link.href.startsWith('blob:') || !/^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.tarven$/.test(link.name)) {
      fail(`the save link: ${JSON.stringify(link)}`);
    }
    await openMenu(page);
    await page.click('#save-game');
    const saved = link.name ? await savedFile(link.name, 10000) : null;
    const recording = saved ? fs.readFileSync(saved, 'utf8') : '';
    if (!recording.startsWith('tarven-recording 1\n') || !/\nend\n/.test(recording)) {
      fail(`the first game saved no whole recording: ${saved ? JSON.stringify(recording.slice(0, 80)) : 'no file'}`);
    } else {
      // The fresh game ends at once; the replay at the game's own pace, at its Escape, on
      // the shop as it was left: its frames, icons, bars and cursors (the mosaic and the
      // stock dots twinkle on).
      await watchFile(page, saved);
      // While it plays, its progress in the game's time: in the page's title, and over the
      // picture, drawn as the menu is.
      const titled = await page.waitForFunction(() => /^Tarven: replay \d+:\d\d of \d+:\d\d$/.test(document.title),
        { timeout: 10000 }).then(() => true, () => false);
      const title = await page.title();
      if (!titled) fail(`the watched game's title is "${title}"`);
      else if (!(await noticeWithin(page, true, 10000))) fail('the watched game shows no notice over the picture');
      else console.log(`  while it plays: "${title}", over the picture too`);
      if (!(await messageShown(page, 60000))) fail('the watched game did not end');
      await sleep(200);
      const watchedEnd = await readGamePixels(page);
      if (await page.title() !== 'Tarven' || noticeShown(watchedEnd)) {
        fail(`the notice stayed after the watched game: "${await page.title()}"`);
      }
      let shop = 0, differing = 0;
      for (let y = 0; y < 200; y++) {
        for (let x = 0; x < 320; x++) {
          if (!inBox(x, y) || inStockDots(x, y)) continue;
          shop += 1;
          if (!near(at(watchedEnd, x, y), at(playedEnd, x, y), 8)) differing += 1;
        }
      }
      const bar = moneyBarHeight(watchedEnd);
      if (differing > 0 || bar !== 41) {
        fail(`the watched game ended on another shop: ${differing} of its ${shop} pixels differ, Yellow's bar has ${bar} rows`);
      } else {
        console.log(`  ${recording.length} bytes saved as ${link.name}; watched again, it ended on the same shop, all ${shop} pixels`);
      }
    }
    // A kept game, recorded on the headless machine, ends on the page as it does there:
    // on the banner of Green's win, which Space closes.
    await watchFile(page, path.join(here, '..', 'replays', 'whole-game-banner.tarven'));
    if (!(await messageGone(page, 5000)) || !(await messageShown(page, 90000))) {
      fail('the kept game did not end');
    } else {
      await sleep(200);
      const wrong = bannerDifferences(await readGamePixels(page), bannerPixels([['IGRA TARVEN ZAVRSENA', 6, 11],
        [' Pobjedio je zeleni igrac', 9, 8], ['jer je zuti ostao bez para', 10, 8]]));
      if (wrong.length > 0) {
        fail(`the kept game's last picture is no Green-wins banner: ${wrong.length} pixels differ, ${wrong.slice(0, 4).join('; ')}`);
      } else {
        console.log("  the kept whole-game-banner ended on the banner of Green's win, as on the headless machine");
      }
    }
    // A file that is no recording: one line in the menu, and nothing is played.
    const bad = path.join(shots, 'not-a-game.tarven');
    fs.writeFileSync(bad, 'hello\n');
    await watchFile(page, bad);
    await page.waitForFunction(() => document.getElementById('menu-note').textContent !== '', { timeout: 5000 })
      .catch(() => {});
    const note = await page.$eval('#menu-note', (p) => p.textContent);
    if (note !== 'That file cannot be watched: not a Tarven recording.') fail(`a file that is no recording: "${note}"`);
    else console.log(`  "${note}"`);
  }

  console.log('against the computer: chosen on the page, it buys without a key pressed');
  {
    await newGameFromMenu(page, 'both', 'normal');
    const rows = await yellowBarAfterABuy(page);
    if (rows >= 51) fail('the computer playing Yellow bought nothing in 20 s');
    else console.log(`  Yellow's money bar went from 51 to ${rows} rows with no key pressed`);
    await newGameFromMenu(page, 'none', 'normal');
    await waitForScene(page, 'shop', 10000);

    // Chosen in the address, for the first game. Hard, since easy now and then buys
    // nothing at all, as a careless player might.
    const linked = await browser.newPage();
    await linked.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    await linked.goto(`${server.url}/?players=yellow&strength=hard&${chosen}`, { waitUntil: 'load' });
    if (!(await waitForPicture(linked, 10000))) fail('?players=yellow: no picture on the canvas in 10 s');
    else if (noticeShown(await readGamePixels(linked), kHintRow)) fail('a second visit shows the hint again');
    const linkedRows = await yellowBarAfterABuy(linked);
    if (linkedRows >= 51) fail('?players=yellow: the computer bought nothing in 20 s');
    else console.log(`  ?players=yellow&strength=hard: Yellow's money bar went from 51 to ${linkedRows} rows`);
    await linked.close();
  }

  console.log('a scripted game: both to OK, three units placed a side, the battle, a shell flies');
  {
    await press(page, [...times('KeyX', 6), ...times('Digit2', 6)]);
    await waitForScene(page, 'shop-ready', 10000);
    await press(page, ['KeyA', ...times('KeyW', 20), 'KeyS', ...times('KeyD', 20), 'KeyS', ...times('KeyX', 20), 'KeyS',
      ...times('Digit8', 20), 'Digit5', ...times('Digit4', 30), 'Digit5', ...times('Digit2', 25), 'Digit5']);
    const units = ['yellow,medium,60,65', 'yellow,large,80,85', 'yellow,large,60,105',
      'green,medium,260,65', 'green,large,230,85', 'green,large,260,110'];
    await waitForScene(page, 'battle', 20000, units);
    // The shell is light magenta; its column is read off the canvas at every frame.
    const watch = page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('screen');
      const copy = document.createElement('canvas');
      const context = copy.getContext('2d');
      const seen = [];
      const end = performance.now() + 4000;
      function look() {
        const { width, height } = canvas;
        let pw = width, ph = height;
        if (width * 3 > height * 4) pw = (height * 4) / 3; else ph = (width * 3) / 4;
        const ox = (width - pw) / 2, oy = (height - ph) / 2;
        const row = Math.floor(oy + (85.5 * ph) / 200);
        copy.width = width;
        copy.height = 1;
        context.drawImage(canvas, 0, row, width, 1, 0, 0, width, 1);
        const data = context.getImageData(0, 0, width, 1).data;
        for (let gx = 21; gx < 300; gx++) {
          const i = 4 * Math.floor(ox + ((gx + 0.5) * pw) / 320);
          if (data[i] > 200 && data[i + 1] < 140 && data[i + 2] > 200) { seen.push(gx); break; }
        }
        if (performance.now() < end) requestAnimationFrame(look); else resolve(seen);
      }
      requestAnimationFrame(look);
    }));
    await press(page, ['KeyD']);
    const columns = await watch;
    const distinct = [...new Set(columns)];
    const rising = distinct.length >= 10 && distinct.every((x, i) => i === 0 || x > distinct[i - 1]);
    if (!rising) fail(`the shell was seen at columns ${distinct.join(', ') || 'none'}: expected it to cross the field`);
    else console.log(`  the shell crossed the field, seen in ${distinct.length} frames from column ${distinct[0]} to ${distinct.at(-1)}`);
  }

  console.log('F1 in the battle: the keys and the menu over a still picture, the keys in the page\'s text');
  {
    // Green aims next: its marker, the units and the backdrop's twinkle are what could move.
    const field = (x, y) => x > 20 && x < 300 && y > 20 && y < 150;
    const differing = (a, b, where = () => true) => {
      let n = 0;
      for (let y = 0; y < 200; y++) for (let x = 0; x < 320; x++) if (where(x, y) && !near(at(a, x, y), at(b, x, y), 8)) n += 1;
      return n;
    };
    await sleep(3000);  // the shell has burst and Green's turn has come
    const before = await readGamePixels(page);
    await press(page, ['F1']);
    await sleep(300);
    const open = await readGamePixels(page);
    await press(page, [...times('Digit8', 5), 'KeyD']);  // Green's aim up, Yellow's fire
    await sleep(700);
    const later = await readGamePixels(page);
    const keys = await page.$eval('#keys-help', (k) => (k.hidden ? '' : k.textContent));
    const inText = await page.evaluate(() => document.body.innerText);
    if (differing(before, open) < 1000) fail('F1 showed nothing over the battle');
    else if (differing(open, later) > 0) fail(`${differing(open, later)} pixels moved while the overlay was open`);
    else console.log('  the overlay stood still for 0.7 s, through six of the players\' keys');
    const battleKeys = 'Battle. Yellow: up W, down X, fire D, centre A, up 10 Q, down 10 Z. ' +
      'Green: up 8, down 2, fire 4, centre 6, up 10 9, down 10 3.';
    if (keys !== battleKeys || !inText.includes('Green: up 8, down 2, fire 4')) fail(`the page's keys say "${keys}"`);
    else console.log(`  the page says "${keys}"`);
    await press(page, ['Escape']);
    await sleep(300);
    const closed = await readGamePixels(page);
    const stillThere = await page.$eval('#keys-help', (k) => k.hidden);
    await sleep(300);
    const goingOn = await readGamePixels(page);
    if (differing(before, closed, field) > 0) fail(`the field changed under the overlay: ${differing(before, closed, field)} pixels`);
    else if (!stillThere) fail('the keys stayed in the page after Escape');
    else if (differing(closed, goingOn) < 20) fail('the game did not go on after Escape');
    else console.log('  Escape: the field as it was, Green\'s aim where it was, the backdrop twinkling again');

    // The menu's new game, the computer playing Yellow at normal strength.
    await press(page, ['F1', 'ArrowDown', 'Enter', 'ArrowDown', 'ArrowDown', 'Enter', 'ArrowDown', 'Enter'], 80);
    const rows = await yellowBarAfterABuy(page);
    if (rows >= 51) fail('the computer chosen in the overlay\'s menu bought nothing as Yellow in 20 s');
    else console.log(`  the menu's new game: the computer as Yellow bought, its bar down to ${rows} rows`);

    // The battle before, cut off by that new game, watched from the menu to where it was cut.
    await press(page, ['F1']);
    await sleep(200);
    await page.mouse.click(200, Math.round((20.5 * 720) / 25));  // the menu's third item, row 20: watch
    await sleep(200);
    await press(page, ['Enter']);
    if (!(await messageShown(page, 60000))) {
      fail('the battle watched from the menu did not end');
    } else {
      await sleep(200);
      const watched = await readGamePixels(page);
      const wrong = differing(before, watched, field);
      if (wrong > 0) fail(`the battle watched from the menu ended on another field: ${wrong} pixels differ`);
      else console.log('  watched from the menu, the battle ended on its field as it was left');
    }
    await press(page, ['Space']);
    await messageGone(page, 5000);
  }

  console.log('a browser without WebAssembly: a sentence, not a blank page');
  {
    const bare = await browser.newPage();
    await bare.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await bare.goto(`${server.url}/`, { waitUntil: 'load' });
    const text = await bare.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
    if (!/needs a browser with WebAssembly/.test(text)) fail(`without WebAssembly the page says "${text}"`);
    else console.log(`  "${text}"`);
    await bare.close();
  }
}

const server = await serve(site);
const launch = (webgl) => puppeteer.launch({
  executablePath: findChromium(),
  headless: true,
  args: chromiumArgs({ webgl }),
  downloadBehavior: { policy: 'allow', downloadPath: downloads },
});

try {
  // WebGL here runs on the CPU, where the page takes its 2D canvas by itself: the graphics
  // card's path is chosen by hand.
  for (const [webgl, presenter, what, renderer] of [[true, 'the graphics card', 'with WebGL', 'webgl'],
    [false, 'a 2D canvas', 'with WebGL turned off', '']]) {
    console.log(`== chromium ${what}`);
    const browser = await launch(webgl);
    try {
      await playerChecks(browser, server, presenter, renderer);
      if (webgl) await graphicsCardChecks(browser, server);
      // After the first visit's checks: these are visits again.
      if (webgl) await defaultPresenterCheck(browser, server);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
}


if (failures > 0) {
  console.error(`browser_test: ${failures} check(s) failed; screenshots in ${shots}`);
  process.exit(1);
}
if (!process.env.BROWSER_TEST_KEEP) fs.rmSync(shots, { recursive: true, force: true });
console.log('browser_test: all checks passed');
