// The web build in headless chromium, with WebGL (on the CPU, SwiftShader, where there is no
// graphics card; the page composited in software, then on SwiftShader too) and with WebGL
// turned off, which draws on a 2D canvas: the time from loading the page to its first
// frame, the share of the time the page's main thread is busy while the shop idles
// (chromium's own TaskDuration) and the CPU that all of chromium's processes spend
// meanwhile, what a step in F1's menu costs (the picture drawn again and the overlay blended
// over it), and how long a shell takes to cross an empty field (the desktop's flight time
// is 1.10 s). Then, in one chromium with WebGL on the CPU, the main thread while the shop
// idles with the page's own choice of presenter beside each chosen by hand (?renderer=),
// turn about: the page's choice is to cost no more than 1.25 times the cheaper.
//
// usage: node benchmarks/web_bench.mjs SITE_DIR [LOADS] [IDLE_SECONDS]
// (puppeteer-core comes from tests/web: run `npm ci` there first)
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const webTests = path.join(here, '..', 'tests', 'web');
const require = createRequire(path.join(webTests, 'package.json'));
const { default: puppeteer } = await import(require.resolve('puppeteer-core'));
const { findChromium, chromiumArgs, serve } = await import(path.join(webTests, 'harness.mjs'));

const [site, loadsArg = '11', idleArg = '10'] = process.argv.slice(2);
if (!site) throw new Error('usage: node benchmarks/web_bench.mjs SITE_DIR [LOADS] [IDLE_SECONDS]');
const loads = Number(loadsArg), idleSeconds = Number(idleArg);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Nanoseconds run by a process and every process below it, from the scheduler's counts.
function treeNs(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch {
      // gone meanwhile
    }
    todo.push(...(children.get(pid) || []));
  }
  return total;
}

// Before the page's own script: the moment the page first puts a picture on its canvas,
// by either path.
function watchFirstFrame() {
  window.__tarvenFirstFrame = null;
  const first = (type, name) => {
    const call = type.prototype[name];
    type.prototype[name] = function (...args) {
      if (window.__tarvenFirstFrame === null) window.__tarvenFirstFrame = performance.now();
      return call.apply(this, args);
    };
  };
  first(CanvasRenderingContext2D, 'putImageData');
  if (window.WebGL2RenderingContext) first(WebGL2RenderingContext, 'drawArrays');
}
const firstFrame = (page) => page.waitForFunction(() => window.__tarvenFirstFrame !== null, { timeout: 20000 });

// Seconds the page's main thread has spent on its tasks, by chromium's count.
async function mainThreadSeconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// The shop idling on `page` for idleSeconds, after 2 s to settle: the per cent of the time
// the page's main thread is busy, and of one core all of chromium's processes use.
async function idle(browser, page) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  await sleep(2000);
  const pid = browser.process().pid;
  const before = treeNs(pid), mainBefore = await mainThreadSeconds(session), wallBefore = performance.now();
  await sleep(idleSeconds * 1000);
  const after = treeNs(pid), mainAfter = await mainThreadSeconds(session), wall = (performance.now() - wallBefore) / 1000;
  await session.detach();
  return { main: (100 * (mainAfter - mainBefore)) / wall, all: (after - before) / 1e7 / wall };
}

// The page's own presenter beside the two chosen by hand, in one browser, three turns each,
// each turn in another order, so that the machine's load falls on all alike: the median of each.
async function presenters(browser, server, what) {
  const ways = [['the page\'s choice', ''], ['the graphics card', '?renderer=webgl'], ['a 2D canvas', '?renderer=canvas']];
  const busy = new Map(ways.map(([name]) => [name, []]));
  let chosen = '';
  for (let turn = 0; turn < 3; turn++) {
    for (const [name, query] of [...ways.slice(turn), ...ways.slice(0, turn)]) {
      const page = await browser.newPage();
      await page.setViewport({ width: 960, height: 720 });
      await page.evaluateOnNewDocument(watchFirstFrame);
      await page.goto(`${server.url}/${query}`);
      await firstFrame(page);
      if (!query) {
        chosen = await page.evaluate(() =>
          (document.getElementById('screen').getContext('webgl2') ? 'the graphics card' : 'a 2D canvas'));
      }
      busy.get(name).push((await idle(browser, page)).main);
      await page.close();
    }
  }
  const [own, card, canvas] = ways.map(([name]) => median(busy.get(name)));
  console.log(`${what}: the main thread while the shop idles, ${idleSeconds} s, median of 3: ` +
    `the page's choice (${chosen}) ${own.toFixed(1)} %, the graphics card ${card.toFixed(1)} %, ` +
    `a 2D canvas ${canvas.toFixed(1)} %: ${(own / Math.min(card, canvas)).toFixed(2)} times the cheaper`);
}

async function measure(browser, server, what, query) {
  const firstFrames = [];
  for (let i = 0; i < loads; i++) {
    const context = await browser.createBrowserContext();  // nothing cached from the last load
    const page = await context.newPage();
    await page.setViewport({ width: 960, height: 720 });
    await page.evaluateOnNewDocument(watchFirstFrame);
    await page.goto(`${server.url}/${query}`);
    await firstFrame(page);
    firstFrames.push(await page.evaluate(() => window.__tarvenFirstFrame));
    await context.close();
  }
  console.log(`${what}: page load to first frame: ${median(firstFrames).toFixed(0)} ms median ` +
    `(${Math.min(...firstFrames).toFixed(0)}-${Math.max(...firstFrames).toFixed(0)} ms over ${loads} loads)`);

  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.evaluateOnNewDocument(watchFirstFrame);
  await page.goto(`${server.url}/${query}`);
  await firstFrame(page);
  const drawnBy = await page.evaluate(() =>
    (document.getElementById('screen').getContext('webgl2') ? 'the graphics card' : 'a 2D canvas'));
  const { main, all } = await idle(browser, page);
  console.log(`${what}: idling in the shop, drawn by ${drawnBy}, 960x720 page, ${idleSeconds} s: ` +
    `main thread busy ${main.toFixed(1)} % of the time; all of chromium's processes ${all.toFixed(1)} % of one core`);

  // F1's menu, a step down at a time: each redraws the picture and blends the overlay in
  // the key's own handler, which the keydown event is timed round.
  for (const [width, height] of [[960, 720], [1920, 1080]]) {
    const menu = await browser.newPage();
    await menu.setViewport({ width, height });
    await menu.evaluateOnNewDocument(watchFirstFrame);
    await menu.goto(`${server.url}/${query}`);
    await firstFrame(menu);
    await menu.keyboard.press('F1');
    await sleep(300);
    const steps = await menu.evaluate(() => {
      const ms = [];
      for (let i = 0; i < 60; i++) {
        const start = performance.now();
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowDown', key: 'ArrowDown' }));
        ms.push(performance.now() - start);
      }
      return ms;
    });
    console.log(`a step in F1's menu, ${width}x${height} page: ${median(steps).toFixed(2)} ms median ` +
      `(${Math.min(...steps).toFixed(2)}-${Math.max(...steps).toFixed(2)} ms over ${steps.length} steps)`);
    await menu.close();
  }

  // Both to OK; every unit placed off the middle row; Yellow fires level along it.
  const press = async (keys) => { for (const key of keys) { await page.keyboard.press(key); await sleep(40); } };
  const times = (key, n) => Array(n).fill(key);
  await press([...times('KeyX', 6), ...times('Digit2', 6), 'KeyA']);
  await sleep(500);
  await press([...times('KeyW', 20), 'KeyS', ...times('KeyW', 20), ...times('KeyD', 20), 'KeyS', ...times('KeyX', 20), 'KeyS',
    ...times('Digit8', 20), 'Digit5', ...times('Digit8', 20), ...times('Digit4', 30), 'Digit5', ...times('Digit2', 25), 'Digit5']);
  await sleep(1000);
  const watch = page.evaluate(() => new Promise((resolve) => {
    const canvas = document.getElementById('screen');
    // Copied as the browser copies a canvas, whichever path drew it.
    const copy = document.createElement('canvas');
    const context = copy.getContext('2d');
    const seen = [];
    const end = performance.now() + 3000;
    function look(now) {
      const { width, height } = canvas;
      const ph = Math.min(height, (width * 3) / 4), pw = (ph * 4) / 3;
      const ox = (width - pw) / 2, oy = (height - ph) / 2;
      copy.width = width;
      copy.height = 1;
      context.drawImage(canvas, 0, Math.floor(oy + (85.5 * ph) / 200), width, 1, 0, 0, width, 1);
      const data = context.getImageData(0, 0, width, 1).data;
      for (let gx = 21; gx < 300; gx++) {
        const i = 4 * Math.floor(ox + ((gx + 0.5) * pw) / 320);
        if (data[i] > 200 && data[i + 1] < 140 && data[i + 2] > 200) { seen.push([now, gx]); break; }
      }
      if (performance.now() < end) requestAnimationFrame(look); else resolve(seen);
    }
    requestAnimationFrame(look);
  }));
  await press(['KeyD']);
  const seen = await watch;
  if (seen.length > 1) {
    const [t0, x0] = seen[0], [t1, x1] = seen.at(-1);
    // Scaled to the whole flight: 275 columns (the shell moves one a pass).
    const flight = ((t1 - t0) / (x1 - x0)) * 275 / 1000;
    console.log(`${what}: a shell across the empty field: ${flight.toFixed(2)} s for 275 columns ` +
      `(seen in ${seen.length} frames, columns ${x0} to ${x1} in ${(t1 - t0).toFixed(0)} ms)`);
  } else {
    console.log(`${what}: a shell across the empty field: not seen`);
  }
}

const server = await serve(site);
try {
  // Headless chromium composites the page in software, so the canvas of a WebGL context is
  // read back from SwiftShader at every frame it changes; with the compositor on
  // SwiftShader too (as on a machine whose GPU draws both) it is not.
  const onSwiftShader = chromiumArgs().filter((arg) => arg !== '--disable-gpu').concat('--use-angle=swiftshader');
  // The page takes a 2D canvas over WebGL on the CPU by itself: the graphics card's path is
  // chosen by hand to measure it.
  for (const [args, what, query] of [[chromiumArgs(), 'WebGL', '?renderer=webgl'],
    [onSwiftShader, 'WebGL, compositing on SwiftShader', '?renderer=webgl'], [chromiumArgs({ webgl: false }), 'WebGL off', '']]) {
    const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
    try {
      await measure(browser, server, what, query);
      if (what === 'WebGL') await presenters(browser, server, what);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
}
