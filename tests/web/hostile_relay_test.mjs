// The page against a hostile relay of this test's own (a few lines of WebSocket over
// node's http): a seat that cannot be, a stream no game can have made. The page leaves the
// room with a line it shows, its memory stays bounded, and it keeps answering: no frozen
// picture.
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
const cases = [
  { what: 'a code that clears the screen', seat: seated(3, '\x1b[2J', 0), says: /left the room/ },
  { what: 'a billion billion polls kept', seat: seated(3, code, 999999999999999n), says: /left the room/ },
  { what: 'a trillion polls at once', seat: seated(3, code, 0),
    more: (write) => write(polls(0, 1000000000000n)), says: /more of the game than has been played/ },
];
for (const c of cases) {
  const fake = await fakeRelay(c.seat, c.more);
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`${c.what}: the page threw: ${error.message}`));
  await page.goto(`${relay.http}/?room=${code}&watch&server=ws://127.0.0.1:${fake.address().port}`, { waitUntil: 'load' });
  const deadline = Date.now() + 15000;
  let notice = '';
  let mostHeap = 0;
  while (Date.now() < deadline) {
    // Each look must come back soon: a page that stopped answering is a frozen picture.
    const look = await Promise.race([
      page.evaluate(() => { const m = document.getElementById('message'); return m.hidden ? '' : m.textContent; }),
      sleep(3000).then(() => null),
    ]);
    if (look === null) { fail(`${c.what}: the page stopped answering`); break; }
    const metrics = await page.metrics();
    mostHeap = Math.max(mostHeap, metrics.JSHeapUsedSize);
    notice = look;
    if (c.says.test(notice)) break;
    await sleep(100);
  }
  if (!c.says.test(notice)) fail(`${c.what}: the page says "${notice}", its status "${await page.evaluate(() => document.getElementById('online-status').textContent + ' / ' + document.getElementById('online-seat').textContent + ' / ' + document.title)}"`);
  else console.log(`  ${c.what}: "${notice}", at most ${Math.round(mostHeap / 1e6)} MB of script heap`);
  if (mostHeap > 200e6) fail(`${c.what}: the page's heap grew to ${Math.round(mostHeap / 1e6)} MB`);
  await page.close();
  fake.close();
}
await browser.close();
relay.stop();
if (failures) { console.error(`hostile_relay_test: ${failures} check(s) failed`); process.exit(1); }
console.log('hostile_relay_test: all checks passed');
