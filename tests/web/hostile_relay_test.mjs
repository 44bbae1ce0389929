// The page against a hostile relay of this test's own (a few lines of WebSocket over
// node's http): a seat that cannot be, a stream no game can have made, a flood of small
// messages. The page leaves the room with a line it shows (or, where nothing it is sent
// is new, plays on), its memory stays bounded, and it keeps answering: no frozen picture.
// Usage: node tests/web/hostile_relay_test.mjs SITE_DIR (the web build); the page is served
// by a real relay (TARVEN_RELAY, else build/test/tarven-relay).
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { chromiumArgs, findChromium } from './harness.mjs';
import { sleep } from './page-reading.mjs';

const top = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = process.argv[2];
if (!site) throw new Error('usage: node hostile_relay_test.mjs SITE_DIR');
let failures = 0;
const fail = (what) => { console.error(`hostile_relay_test: FAIL: ${what}`); failures += 1; };

// The wire: a kind, numbers little-endian, counts as LEB128, texts a byte of length.
const varint = (n) => {
  const out = [];
  let v = BigInt(n);
  do {
    let low = Number(v & 0x7fn);
    v >>= 7n;
    if (v !== 0n) low |= 0x80;
    out.push(low);
  } while (v !== 0n);
  return out;
};
const text = (s) => [s.length, ...Buffer.from(s, 'latin1')];
const seated = (role, code, polls) => Buffer.from([0x43, role, ...text(code), ...text(''), 1, 0, 0, 0, 0, 0, 0, 0,
  ...varint(0), ...varint(polls), 0]);
const presence = Buffer.from([0x44, 1]);
const polls = (from, each) => Buffer.from([0x04, ...varint(from), ...varint(BigInt(each) - 1n), ...text('a')]);
const frame = (payload) => {
  const head = payload.length < 126 ? [0x82, payload.length]
    : payload.length < 65536 ? [0x82, 126, payload.length >> 8, payload.length & 0xff] : null;
  return Buffer.concat([Buffer.from(head), payload]);
};

// A relay that seats whoever comes with `seat`, then runs `more(write)` on its socket.
function fakeRelay(seat, more) {
  const server = http.createServer((request, response) => response.writeHead(404).end());
  server.on('upgrade', (request, socket) => {
    const accept = crypto.createHash('sha1')
      .update(`${request.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.on('error', () => {});
    socket.once('data', () => {
      socket.write(frame(seat));
      socket.write(frame(presence));
      if (more) more((bytes) => !socket.destroyed && socket.write(frame(bytes)), socket);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Polls, 7 at a time, written as fast as the page's socket takes them: a thousand messages
// a write, with this test's own turn between writes (its looks at the page). The game's
// next polls each time (`next`), or the first ones again and again. Past the page's close
// the browser, not the page, reads what comes, on the thread that answers this test too:
// the flood stops there.
const flood = (next) => (write, socket) => {
  let from = 0;
  let closed = false;
  socket.on('data', (bytes) => {
    // The page's frames: a kind, a masked length, a mask, the payload.
    for (let at = 0; at + 1 < bytes.length; at += 6 + (bytes[at + 1] & 0x7f)) {
      if ((bytes[at] & 0x0f) === 0x8) closed = true;
    }
  });
  const more = () => {
    if (socket.destroyed || closed) return;
    const batch = [];
    for (let i = 0; i < 1000; i += 1, from += next ? 7 : 0) batch.push(frame(polls(from, 7)));
    if (socket.write(Buffer.concat(batch))) setImmediate(more);
    else socket.once('drain', more);
  };
  more();
};

function startRelay(program) {
  const child = spawn(program, ['--port', '0', '--bind', '127.0.0.1', '--web', site, '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const port = /^listening on .*:(\d+)$/.exec(line.trim());
      if (port) resolve({ http: `http://127.0.0.1:${port[1]}`, stop: () => child.kill('SIGTERM') });
    });
    process.on('exit', () => { if (child.exitCode === null) child.kill('SIGKILL'); });
  });
}

const relay = await startRelay(process.env.TARVEN_RELAY || path.join(top, 'build', 'test', 'tarven-relay'));
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs({ webgl: false }) });
const code = 'K7M3PQX';
// Each case ends when `ends` holds for a look at the page: its line, or its seat shown
// through a run of looks in a row (a page that plays on).
const leaves = (says) => (look) => says.test(look.notice);
const playsOn = (look) => /You are watching/.test(look.seat) && look.answered >= 8;
const cases = [
  { what: 'a code that clears the screen', seat: seated(3, '\x1b[2J', 0), ends: leaves(/left the room/) },
  { what: 'a billion billion polls kept', seat: seated(3, code, 999999999999999n), ends: leaves(/left the room/) },
  { what: 'a trillion polls at once', seat: seated(3, code, 0),
    more: (write) => write(polls(0, 1000000000000n)), ends: leaves(/more of the game than has been played/) },
  { what: "the game's polls, 7 at a time, as fast as the socket takes them", seat: seated(3, code, 0),
    more: flood(true), ends: leaves(/more of the game than has been played|more than this machine takes in/) },
  { what: 'the same 7 polls again and again, as fast as the socket takes them', seat: seated(3, code, 0),
    more: flood(false), ends: playsOn },
];
for (const c of cases) {
  const fake = await fakeRelay(c.seat, c.more);
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`${c.what}: the page threw: ${error.message}`));
  await page.goto(`${relay.http}/?room=${code}&watch&server=ws://127.0.0.1:${fake.address().port}`, { waitUntil: 'load' });
  const loaded = Date.now();
  const deadline = loaded + 15000;
  let look = { notice: '', seat: '', answered: 0 };
  let mostHeap = 0;
  let mostWasm = 0;
  while (Date.now() < deadline) {
    // Each look must come back soon: a page that stopped answering is a frozen picture.
    const seen = await Promise.race([
      page.evaluate(() => {
        const m = document.getElementById('message');
        return { notice: m.hidden ? '' : m.textContent, seat: document.getElementById('online-seat').textContent,
          wasm: globalThis.Module?.HEAP8?.length ?? 0 };
      }),
      sleep(3000).then(() => null),
    ]);
    if (seen === null) { fail(`${c.what}: the page stopped answering`); break; }
    const metrics = await page.metrics();
    mostHeap = Math.max(mostHeap, metrics.JSHeapUsedSize);
    mostWasm = Math.max(mostWasm, seen.wasm);
    look = { ...seen, answered: look.answered + 1 };
    if (c.ends(look)) break;
    await sleep(100);
  }
  const memory = `at most ${Math.round(mostHeap / 1e6)} MB of script heap and ${Math.round(mostWasm / 1e6)} MB of game memory`;
  if (!c.ends(look)) fail(`${c.what}: the page says "${look.notice}", its seat "${look.seat}", its status "${await page.evaluate(() => document.getElementById('online-status').textContent + ' / ' + document.title)}"`);
  else console.log(`  ${c.what}: "${look.notice || look.seat}" ${((Date.now() - loaded) / 1000).toFixed(1)} s after the page loaded, ${memory}`);
  if (mostHeap > 200e6 || mostWasm > 200e6) fail(`${c.what}: the page grew to ${memory}`);
  await page.close();
  fake.close();
}
await browser.close();
relay.stop();
if (failures) { console.error(`hostile_relay_test: ${failures} check(s) failed`); process.exit(1); }
console.log('hostile_relay_test: all checks passed');
