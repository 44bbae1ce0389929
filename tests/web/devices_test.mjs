// The page on a phone and a tablet, in Debian's chromium, headless, with puppeteer's
// device emulation (their viewports, pixel ratios and touch): the picture at 4:3 between
// the sides' controls in landscape and portrait, the buttons inside the screen and large
// enough for a thumb, nothing that scrolls; both sides' buttons buying, a held button
// repeating, a game played by touch from the shop through the placement to shells fired;
// only the player's own side's buttons against the computer and in an online room. Pads
// through the Gamepad API (fakes the test plugs in): their slots and buttons. Offline after
// one visit, from what the service worker keeps, and a new build taken when served.
//
// usage: node devices_test.mjs SITE_DIR
// DEVICES_TEST_SHOTS=DIR keeps the screenshots of a phone in landscape and portrait and of a
// tablet there (the README's, in docs/); BROWSER_TEST_KEEP=DIR keeps every screenshot.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import puppeteer, { KnownDevices } from 'puppeteer-core';

import { chromiumArgs, findChromium, relayProgram, serve, startRelay } from './harness.mjs';
import { captureAudio, inStockDots, moneyBarHeight, readGamePixels, sleep, waitForPicture } from './page-reading.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const checkPicture = path.join(here, '..', 'e2e', 'check_picture.py');
const site = process.argv[2];
if (!site) throw new Error('usage: node devices_test.mjs SITE_DIR');
const shots = process.env.BROWSER_TEST_KEEP || fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-devices-'));
fs.mkdirSync(shots, { recursive: true });
let failures = 0;

function fail(what) {
  console.error(`devices_test: FAIL: ${what}`);
  failures += 1;
}

const kPhone = 'Pixel 5', kTablet = 'Galaxy Tab S4';
const button = (side, action) => `button[data-side="${side}"][data-action="${action}"]`;

async function openOn(browser, device, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`${device}: the page threw: ${error.message}`));
  await page.emulate(KnownDevices[device]);
  // A browser that has been here: no first visit's hint over the picture.
  await page.evaluateOnNewDocument(() => localStorage.setItem('tarven-visited', '1'));
  await page.goto(url, { waitUntil: 'load' });
  if (!(await waitForPicture(page, 20000))) fail(`${device}: no picture at ${url}`);
  return page;
}

// A finger on the middle of a side's button: a tap, or held until `done` says so (or 10 s).
async function centreOf(page, side, action) {
  const handle = await page.waitForSelector(button(side, action), { visible: true, timeout: 10000 });
  const box = await handle.boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
}
async function tap(page, side, action, times = 1) {
  const [x, y] = await centreOf(page, side, action);
  for (let i = 0; i < times; i++) {
    await page.touchscreen.tap(x, y);
    await sleep(40);
  }
}
async function hold(page, side, action, done) {
  const [x, y] = await centreOf(page, side, action);
  await page.touchscreen.touchStart(x, y);
  const deadline = Date.now() + 10000;
  let held = false;
  while (!held && Date.now() < deadline) {
    await sleep(100);
    held = await done();
  }
  await page.touchscreen.touchEnd();
  return held;
}

// The canvas alone, as check_picture.py takes a window: true once it shows the scene.
async function sceneOnCanvas(page, scene, name, units = [], timeoutMs = 10000) {
  const file = path.join(shots, `${name}.png`);
  const deadline = Date.now() + timeoutMs;
  let report = '';
  for (;;) {
    await (await page.$('#screen')).screenshot({ path: file });
    try {
      execFileSync('python3', [checkPicture, scene, file, ...units], { encoding: 'utf8', stdio: 'pipe' });
      return true;
    } catch (error) {
      report = `${error.stdout}${error.stderr}`;
    }
    if (Date.now() > deadline) break;
    await sleep(250);
  }
  fail(`${name}: not the ${scene} screen:\n    ${report.trim().replace(/\n/g, '\n    ')}`);
  return false;
}

// Where the page's parts are, as a player's eye finds them: the 4:3 picture in its canvas,
// each button, and whether anything scrolls.
const layoutOf = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen').getBoundingClientRect();
  let pw = canvas.width, ph = canvas.height;
  if (pw * 3 > ph * 4) pw = (ph * 4) / 3; else ph = (pw * 3) / 4;
  const picture = { x: canvas.x + (canvas.width - pw) / 2, y: canvas.y + (canvas.height - ph) / 2, width: pw, height: ph };
  const buttons = [...document.querySelectorAll('.controls button, .corner')]
    .filter((b) => b.getClientRects().length > 0)
    .map((b) => {
      const r = b.getBoundingClientRect();
      return { name: b.dataset.action ? `${b.dataset.side} ${b.dataset.action}` : b.id, x: r.x, y: r.y, width: r.width, height: r.height };
    });
  window.scrollTo(0, 200);
  const scrolled = window.scrollY !== 0 || window.scrollX !== 0;
  const style = getComputedStyle(document.body);
  return {
    viewport: { width: innerWidth, height: innerHeight },
    picture,
    buttons,
    scrolls: scrolled || document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    touchAction: style.touchAction,
    userSelect: style.userSelect || style.webkitUserSelect,
  };
});

const overlaps = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 && a.y < b.y + b.height - 0.5 &&
  b.y < a.y + a.height - 0.5;

async function layoutChecks(browser, server) {
  console.log('the layout: the picture at 4:3 between the controls, the buttons inside the screen, no scroll');
  const docs = process.env.DEVICES_TEST_SHOTS;
  for (const [device, shot] of [[`${kPhone} landscape`, 'phone-landscape'], [kPhone, 'phone-portrait'],
    [`${kTablet} landscape`, 'tablet'], [kTablet, 'tablet-portrait']]) {
    const page = await openOn(browser, device, `${server.url}/`);
    await sceneOnCanvas(page, 'shop', `shop-${shot}`);
    const layout = await layoutOf(page);
    const { viewport, picture } = layout;
    const problems = [];
    const controls = layout.buttons.filter((b) => b.name.includes(' '));
    if (controls.length !== 6) problems.push(`${controls.length} buttons of the sides in the shop, not 6`);
    for (const b of layout.buttons) {
      if (b.width < 44 || b.height < 44) problems.push(`${b.name} is ${b.width}x${b.height}`);
      if (b.x < 0 || b.y < 0 || b.x + b.width > viewport.width + 0.5 || b.y + b.height > viewport.height + 0.5) {
        problems.push(`${b.name} at ${b.x},${b.y} is outside the ${viewport.width}x${viewport.height} screen`);
      }
      if (overlaps(b, picture)) problems.push(`${b.name} lies over the picture`);
    }
    // Yellow's at the left edge or the left half, Green's at the right.
    for (const b of controls) {
      const centre = b.x + b.width / 2;
      if (b.name.startsWith('yellow') ? centre > viewport.width / 2 : centre < viewport.width / 2) problems.push(`${b.name} is on the other side`);
    }
    const portrait = viewport.height > viewport.width;
    if (portrait && !controls.every((b) => b.y >= picture.y + picture.height)) problems.push('in portrait the controls are not below the picture');
    if (picture.width < 0.6 * Math.min(viewport.width, (viewport.height * 4) / 3)) problems.push(`the picture is only ${picture.width} wide`);
    if (layout.scrolls) problems.push('the page scrolls');
    if (layout.touchAction !== 'none' || layout.userSelect !== 'none') {
      problems.push(`touch-action ${layout.touchAction}, user-select ${layout.userSelect}: the page zooms or selects`);
    }
    if (problems.length) fail(`${device}: ${problems.join('; ')}`);
    else console.log(`  ${device} (${viewport.width}x${viewport.height}): a ${picture.width.toFixed(0)}x${picture.height.toFixed(0)} picture, ${controls.length} buttons round it`);
    if (docs && shot !== 'tablet-portrait') {
      // At one device pixel a CSS pixel: the README's pictures stay small.
      await page.setViewport({ ...page.viewport(), deviceScaleFactor: 1 });
      await sleep(500);
      await page.screenshot({ path: path.join(docs, `${shot}.png`) });
    }
    await page.close();
  }
}

async function playByTouch(browser, server) {
  console.log(`${kPhone} landscape: a game by touch: both sides buy, a held button repeats, the placement, shells fired`);
  const page = await openOn(browser, `${kPhone} landscape`, `${server.url}/`);
  const bar = async (side) => moneyBarHeight(await readGamePixels(page), side);
  const barBelow = async (side, rows) => {
    const deadline = Date.now() + 5000;
    let now = await bar(side);
    while (now >= rows && Date.now() < deadline) {
      await sleep(100);
      now = await bar(side);
    }
    return now;
  };
  await tap(page, 'yellow', 'buy');
  const yellow = await barBelow('yellow', 51);
  await tap(page, 'green', 'buy');
  const green = await barBelow('green', 51);
  if (yellow !== 41 || green !== 41) fail(`a tap on each side's buy left their money bars at ${yellow} and ${green} rows, not 41`);
  else console.log('  a buy tapped on each side: both money bars from 51 to 41 rows');
  // Yellow's cursor to OK by taps, Green's by one held touch.
  await tap(page, 'yellow', 'down', 6);
  const held = await hold(page, 'green', 'down', async () => {
    const pixels = await readGamePixels(page);
    const [r, g, b] = pixels[165 * 320 + 295];  // Green's arrow on OK
    return r > 200 && g > 200 && b > 200;
  });
  if (!held) fail('a held down on Green\'s side did not take its cursor to OK');
  if (await sceneOnCanvas(page, 'shop-ready', 'touch-shop-ready') && held) console.log('  one held touch took Green\'s cursor down six rows');
  await tap(page, 'yellow', 'buy');
  // Placed as the browser test places them with keys, and the units bought where they start.
  await tap(page, 'yellow', 'up', 20);
  await tap(page, 'yellow', 'drop');
  await tap(page, 'yellow', 'right', 20);
  await tap(page, 'yellow', 'drop');
  await tap(page, 'yellow', 'down', 20);
  await tap(page, 'yellow', 'drop');
  await tap(page, 'yellow', 'drop');  // the unit bought, where it starts
  await page.waitForSelector(`${button('green', 'drop')}:not(.waiting)`, { timeout: 5000 }).catch(() => fail('Green\'s buttons still wait after Yellow placed'));
  await tap(page, 'green', 'up', 20);
  await tap(page, 'green', 'drop');
  await tap(page, 'green', 'left', 30);
  await tap(page, 'green', 'drop');
  await tap(page, 'green', 'down', 25);
  await tap(page, 'green', 'drop');
  await tap(page, 'green', 'drop');
  const units = ['yellow,medium,60,65', 'yellow,large,80,85', 'yellow,large,60,105',
    'yellow,large,60,85', 'green,medium,260,65', 'green,large,230,85', 'green,large,260,110', 'green,large,260,85'];
  if (await sceneOnCanvas(page, 'battle', 'touch-battle', units, 20000)) console.log('  every unit placed by taps where the taps put it');
  // Each side fires in turn, its shell crossing the middle row.
  for (const side of ['yellow', 'green']) {
    await page.waitForSelector(`${button(side, 'fire')}:not(.waiting)`, { timeout: 15000 }).catch(() => {});
    await tap(page, side, 'fire');
    const deadline = Date.now() + 5000;
    let seen = false;
    while (!seen && Date.now() < deadline) {
      const pixels = await readGamePixels(page);
      for (let x = 25; x < 296 && !seen; x++) {
        const [r, g, b] = pixels[85 * 320 + x];
        seen = r > 200 && g < 140 && b > 200;
      }
    }
    if (!seen) fail(`${side}'s fire sent no shell across the field`);
    else console.log(`  ${side}'s fire: a shell in flight`);
  }
  await page.close();
}

// Only the people's sides have buttons: against the computer, and in a relay's room each
// page its own seat's.
async function ownSideChecks(browser, server) {
  console.log('only the player\'s own side\'s buttons: against the computer, in an online room');
  const sidesShown = (page) => page.evaluate(() => [...new Set([...document.querySelectorAll('.controls button')]
    .filter((b) => b.getClientRects().length > 0).map((b) => b.dataset.side))].sort().join(' '));
  const untilSides = async (page, want) => {
    const deadline = Date.now() + 10000;
    let shown = await sidesShown(page);
    while (shown !== want && Date.now() < deadline) {
      await sleep(100);
      shown = await sidesShown(page);
    }
    return shown;
  };
  {
    const page = await openOn(browser, kPhone, `${server.url}/?players=green`);
    const shown = await untilSides(page, 'yellow');
    if (shown !== 'yellow') fail(`against the computer playing Green the buttons are "${shown}"`);
    else console.log('  against the computer playing Green: Yellow\'s buttons alone');
    await page.close();
  }
  // The page on a static host of its own, built to play through a relay elsewhere
  // (TARVEN_WEB_RELAY, which the build writes into index.html).
  const relay = await startRelay(relayProgram());
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-static-'));
  fs.cpSync(site, folder, { recursive: true });
  const index = path.join(folder, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('name="tarven-relay" content=""', `name="tarven-relay" content="${relay.ws}"`));
  const host = await serve(folder);
  try {
    const maker = await openOn(browser, kPhone, `${host.url}/?online`);
    await maker.waitForFunction(() => document.getElementById('room-link').href.includes('room='), { timeout: 10000 });
    const link = await maker.$eval('#room-link', (a) => a.href);
    const guest = await openOn(browser, kTablet, link);
    const [makerShows, guestShows] = [await untilSides(maker, 'yellow'), await untilSides(guest, 'green')];
    if (makerShows !== 'yellow' || guestShows !== 'green') fail(`in a room the maker shows "${makerShows}" and the guest "${guestShows}"`);
    else console.log('  in a room, the page on a static host, the relay the build names: the maker Yellow\'s buttons alone, the guest Green\'s');
    await guest.close();
    await maker.close();
  } finally {
    host.close();
    await relay.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Before the page's own script: pads the test plugs in and out and presses, through the
// Gamepad API as a browser shows them (the standard mapping).
function fakePads() {
  const pads = [null, null, null, null];
  navigator.getGamepads = () => pads.slice();
  window.__pads = {
    plug(index) {
      pads[index] = { index, id: `test pad ${index}`, connected: true, mapping: 'standard', timestamp: 0,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })) };
      const event = new Event('gamepadconnected');
      event.gamepad = pads[index];
      window.dispatchEvent(event);
    },
    unplug(index) {
      const event = new Event('gamepaddisconnected');
      event.gamepad = pads[index];
      pads[index] = null;
      window.dispatchEvent(event);
    },
    set(index, button, down) {
      pads[index].buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
    },
  };
}

// A button pressed for a few frames and let go.
async function padPress(page, index, button) {
  await page.evaluate((i, b) => window.__pads.set(i, b, true), index, button);
  await sleep(120);
  await page.evaluate((i, b) => window.__pads.set(i, b, false), index, button);
  await sleep(120);
}

async function padChecks(browser, server) {
  console.log('gamepads: the first plays Yellow, the second Green, one plugged in later takes the first free side');
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`pads: the page threw: ${error.message}`));
  await page.evaluateOnNewDocument(fakePads);
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.goto(`${server.url}/`, { waitUntil: 'load' });
  if (!(await waitForPicture(page, 20000))) fail('pads: no picture');
  const kSouth = 0, kStart = 9;
  const bars = async () => {
    const pixels = await readGamePixels(page);
    return [moneyBarHeight(pixels, 'yellow'), moneyBarHeight(pixels, 'green')];
  };
  const untilBars = async (want) => {
    const deadline = Date.now() + 5000;
    let now = await bars();
    while (now.join() !== want.join() && Date.now() < deadline) {
      await sleep(100);
      now = await bars();
    }
    return now;
  };
  await page.evaluate(() => { window.__pads.plug(0); window.__pads.plug(1); });
  await padPress(page, 0, kSouth);
  const first = await untilBars([41, 51]);
  await padPress(page, 1, kSouth);
  const second = await untilBars([41, 41]);
  // The first pulled out and another plugged in: it plays Yellow, the free side.
  await page.evaluate(() => { window.__pads.unplug(0); window.__pads.plug(2); });
  await padPress(page, 2, kSouth);
  const third = await untilBars([31, 41]);
  if (first.join() !== '41,51' || second.join() !== '41,41' || third.join() !== '31,41') {
    fail(`the money bars after each pad's buy: ${first}, then ${second}, then ${third}; expected 41,51 then 41,41 then 31,41`);
  } else {
    console.log('  South bought for Yellow on the first pad, for Green on the second, for Yellow on one plugged in after the first left');
  }
  await padPress(page, 2, kStart);
  const keys = await page.waitForFunction(() => !document.getElementById('keys-help').hidden, { timeout: 5000 })
    .then(() => true, () => false);
  if (!keys) fail('a pad\'s Start did not open the keys and the menu');
  else console.log('  Start opened the keys and the menu');
  await page.close();
}

// Once visited, the page plays without the network: the worker keeps the build's files,
// and takes a new build's whole when one is served, dropping the old one's.
async function offlineChecks(browser) {
  console.log('offline after one visit: the shop twinkles and a buy beeps; a new build served is taken');
  // A copy of the build, served from a folder the test changes under the server.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-site-'));
  fs.cpSync(site, folder, { recursive: true });
  const origin = await serve(folder);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.on('pageerror', (error) => fail(`offline: the page threw: ${error.message}`));
    await page.evaluateOnNewDocument(captureAudio);
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    const kept = () => page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      const names = (await caches.keys()).filter((name) => name.startsWith('tarven-'));
      const style = names.length === 1 ? await (await caches.open(names[0])).match('style.css') : null;
      return { names, style: style ? await style.text() : '' };
    });
    const until = async (test) => {
      const deadline = Date.now() + 15000;
      let now = await kept();
      while (!test(now) && Date.now() < deadline) {
        await sleep(200);
        now = await kept();
      }
      return now;
    };
    await page.goto(`${origin.url}/`, { waitUntil: 'load' });
    if (!(await waitForPicture(page, 20000))) fail('offline: no picture on the first visit');
    const first = await until((k) => k.names.length === 1);
    // A new build: another worker (its digest) and another stylesheet.
    const worker = path.join(folder, 'tarven-worker.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const kBuild = '[^']*'/, "const kBuild = 'next-build'"));
    fs.appendFileSync(path.join(folder, 'style.css'), '/* the next build */\n');
    await page.reload({ waitUntil: 'load' });
    const second = await until((k) => k.names.join() === 'tarven-next-build' && k.style.includes('the next build'));
    if (second.names.join() !== 'tarven-next-build' || !second.style.includes('the next build')) {
      fail(`a new build served: the page keeps ${second.names.join(', ') || 'nothing'} (first ${first.names.join(', ')})`);
    } else {
      console.log(`  a new build served replaced the kept one (${first.names} for tarven-next-build), its new files in it`);
    }
    // No server, no network.
    origin.close();
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: 'load' });
    if (!(await waitForPicture(page, 20000))) {
      fail('offline: the page did not start');
      return;
    }
    const dots = async () => (await readGamePixels(page)).filter((_, i) => inStockDots(i % 320, Math.floor(i / 320))).join();
    const before = await dots();
    await sleep(300);
    if ((await dots()) === before) fail('offline: the shop stands still');
    await page.keyboard.press('KeyQ');  // no shop key: the page's sound starts
    await sleep(300);
    await page.evaluate(() => { window.__tarvenAudio.samples = []; });
    await page.keyboard.press('KeyA');
    const deadline = Date.now() + 5000;
    let loudest = 0, rows = 51;
    while ((loudest < 0.05 || rows >= 51) && Date.now() < deadline) {
      await sleep(100);
      loudest = await page.evaluate(() => Math.max(0, ...window.__tarvenAudio.samples.flat().map(Math.abs)));
      rows = moneyBarHeight(await readGamePixels(page));
    }
    if (rows !== 41 || loudest < 0.05) fail(`offline: a buy left the money bar at ${rows} rows, the loudest sample ${loudest}`);
    else console.log('  offline, reloaded: the shop twinkles, a buy shrinks the money bar and beeps');
    // Online play says it needs the network.
    await page.mouse.move(600, 450);
    await page.click('#game-button');
    await page.click('#play-online');
    const note = await page.$eval('#menu-note', (n) => n.textContent);
    if (!/needs the network/.test(note)) fail(`offline, Play online says "${note}"`);
    else console.log(`  Play online: "${note}"`);
  } finally {
    await context.close();
    origin.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

const server = await serve(site);
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs() });
try {
  await layoutChecks(browser, server);
  await playByTouch(browser, server);
  await ownSideChecks(browser, server);
  await padChecks(browser, server);
  await offlineChecks(browser);
} finally {
  await browser.close();
  server.close();
}

if (failures > 0) {
  console.error(`devices_test: ${failures} check(s) failed; screenshots in ${shots}`);
  process.exit(1);
}
if (!process.env.BROWSER_TEST_KEEP) fs.rmSync(shots, { recursive: true, force: true });
console.log('devices_test: all checks passed');
