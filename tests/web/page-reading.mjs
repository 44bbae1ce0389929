// What the browser tests read off a page as a player sees it: the game's picture on the
// canvas, the shop's parts in it, the page's message, what it plays; and the page made to
// believe it is hidden.

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The game's 320 x 200 picture as the canvas shows it: each game pixel read under its
// centre, as [r, g, b].
export function readGamePixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const { width, height } = canvas;
    // Copied as the browser copies a canvas, whether the graphics card or a 2D context drew it,
    // with the overlay's own canvas over the card's where it is shown: what the player sees.
    const copy = document.createElement('canvas');
    copy.width = width;
    copy.height = height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const cover = document.getElementById('overlay');
    if (cover && !cover.hidden) context.drawImage(cover, 0, 0);
    const data = context.getImageData(0, 0, width, height).data;
    let pw = width, ph = height;
    if (width * 3 > height * 4) pw = (height * 4) / 3; else ph = (width * 3) / 4;
    const ox = (width - pw) / 2, oy = (height - ph) / 2;
    const out = [];
    for (let gy = 0; gy < 200; gy++) {
      for (let gx = 0; gx < 320; gx++) {
        const wx = Math.floor(ox + ((gx + 0.5) * pw) / 320), wy = Math.floor(oy + ((gy + 0.5) * ph) / 200);
        const i = 4 * (wy * width + wx);
        out.push([data[i], data[i + 1], data[i + 2]]);
      }
    }
    return out;
  });
}
export const at = (pixels, x, y) => pixels[y * 320 + x];
export const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

// Until the canvas shows a picture of the game: the top left corner of the shop's Yellow
// panel, white.
export async function waitForPicture(page, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (near(at(await readGamePixels(page), 20, 20), [255, 255, 255], 48)) return true;
    await sleep(100);
  }
  return false;
}

// The shop's white frames, and what they enclose.
export const kShopBoxes = [[20, 20, 100, 150], [20, 160, 100, 180], [110, 20, 120, 180],
  [200, 20, 210, 180], [220, 20, 300, 150], [220, 160, 300, 180]];
export const onFrame = (x, y) => kShopBoxes.some(([x0, y0, x1, y1]) =>
  ((x === x0 || x === x1) && y >= y0 && y <= y1) || ((y === y0 || y === y1) && x >= x0 && x <= x1));
export const inBox = (x, y) => kShopBoxes.some(([x0, y0, x1, y1]) => x >= x0 && x <= x1 && y >= y0 && y <= y1);
// The strips of the stock dots, rows 1 to 6 of each panel, which take a new grey at every pass.
export const kStockRows = [35, 55, 75, 95, 115, 130];
export const inStockDots = (x, y) => kStockRows.some((row) => Math.abs(y - row) <= 1) &&
  ((x >= 54 && x < 90) || (x >= 254 && x < 290));

// Whether the top row of cells (or row `row` of the 25) holds a notice over the picture:
// white letters on black, nothing of the backdrop's red. A hint goes on the last row.
export const kHintRow = 24;
export function noticeShown(pixels, row = 0) {
  let white = 0;
  for (let y = 8 * row; y < 8 * row + 8; y++) {
    for (let x = 0; x < 320; x++) {
      const pixel = at(pixels, x, y);
      if (near(pixel, [255, 255, 255], 48)) white += 1;
      else if (!near(pixel, [0, 0, 0], 48)) return false;
    }
  }
  return white >= 40;
}

// Until the picture shows a notice over its top row, or no longer does: the canvas takes
// what the game drew at the display's next frame, not at once.
export async function noticeWithin(page, shown, timeoutMs, row = 0) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const pixels = await readGamePixels(page);
    if (noticeShown(pixels, row) === shown) return pixels;
    if (Date.now() >= deadline) return null;
    await sleep(50);
  }
}

// What the page shows now: in front, since a browser draws no frames of a page behind
// others (the game goes on there all the same).
export async function pictureOf(page) {
  await page.bringToFront();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return readGamePixels(page);
}

// The money bars a page shows now, as [Yellow's rows, Green's rows].
export async function moneyBars(page) {
  const pixels = await pictureOf(page);
  return [moneyBarHeight(pixels, 'yellow'), moneyBarHeight(pixels, 'green')];
}

// Until every page shows the bars `want`: null then, or after `ms` what each showed last.
export async function barsMissing(pages, want, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const shown = [];
    for (const page of pages) shown.push(await moneyBars(page));
    if (shown.every(([y, g]) => y === want[0] && g === want[1])) return null;
    if (Date.now() > deadline) return shown;
    await sleep(100);
  }
}

// Rows of a side's money bar (column 113 for Yellow, 207 for Green) that show its colour.
export function moneyBarHeight(pixels, side = 'yellow') {
  const column = side === 'yellow' ? 113 : 207;
  let rows = 0;
  for (let y = 20; y <= 178; y++) {
    const [r, g, b] = at(pixels, column, y);
    if ((side === 'yellow' ? r > 200 : r < 140) && g > 200 && b < 140) rows += 1;
  }
  return rows;
}

// Whether the page's message shows, or has gone, within `timeout` ms.
export const messageShown = (page, timeout) =>
  page.waitForFunction(() => !document.getElementById('message').hidden, { timeout }).then(() => true, () => false);
export const messageGone = (page, timeout) =>
  page.waitForFunction(() => document.getElementById('message').hidden, { timeout }).then(() => true, () => false);

// The page made to believe it is hidden, or back in front: the game stands still meanwhile.
export const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Before the page's own script: every buffer the page's audio node fills is kept.
export function captureAudio() {
  window.__tarvenAudio = { rate: 0, samples: [] };
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = make.apply(this, args);
    window.__tarvenAudio.rate = this.sampleRate;
    Object.defineProperty(node, 'onaudioprocess', {
      set(handler) {
        node.addEventListener('audioprocess', (event) => {
          handler(event);
          window.__tarvenAudio.samples.push(Array.from(event.outputBuffer.getChannelData(0)));
        });
      },
    });
    return node;
  };
}
