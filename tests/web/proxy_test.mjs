// The page through nginx with TLS, as docs/hosting.md sets it up: Debian's nginx with the
// site deploy/nginx-tarven-relay.conf (its names, ports and certificate put to the test's
// own: a certificate made here, the only one chromium is told to take) in front of a real
// tarven-relay on 127.0.0.1 that trusts it. A page at https:// makes a room over wss://,
// its link brings a second page in, and each player's buy shows on both pages; the relay
// counts the players by the address nginx names (the pages come from ::1, nginx from
// 127.0.0.1), and plain http:// is sent to https://.
//
// usage: node proxy_test.mjs SITE_DIR
// TARVEN_RELAY names the relay's program (else build/test/tarven-relay, or build/relay's).
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { chromiumArgs, findChromium, relayProgram } from './harness.mjs';
import { barsMissing, sleep } from './page-reading.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.join(here, '..', '..');
const site = process.argv[2];
if (!site) throw new Error('usage: node proxy_test.mjs SITE_DIR');
let failures = 0;
function fail(what) {
  console.error(`proxy_test: FAIL: ${what}`);
  failures += 1;
}

const freePort = (host) => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on('error', reject);
  server.listen(0, host, () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});

// Lines of a child's output, until one matches `pattern` within `ms`.
function lineMatching(stream, pattern, ms, what) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: nothing like ${pattern} within ${ms} ms`)), ms);
    readline.createInterface({ input: stream }).on('line', (line) => {
      const found = pattern.exec(line);
      if (found) {
        clearTimeout(timer);
        resolve(found);
      }
    });
  });
}

// Until `connect` succeeds or `ms` passed.
async function listening(port, host, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, host, () => { socket.destroy(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up || Date.now() > deadline) return up;
    await sleep(50);
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-proxy-'));
// nginx's workers (nobody, when it runs as root) write their temporary files here.
fs.chmodSync(work, 0o755);

// A certificate of our own for ::1, and the hash of its key, which chromium is told to take.
const certificate = path.join(work, 'relay.pem');
const key = path.join(work, 'relay.key');
execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=tarven-test',
  '-addext', 'subjectAltName=IP:::1,DNS:localhost', '-keyout', key, '-out', certificate], { stdio: 'ignore' });
const publicKey = crypto.createPublicKey(fs.readFileSync(certificate)).export({ type: 'spki', format: 'der' });
const spki = crypto.createHash('sha256').update(publicKey).digest('base64');

const relayPort = await freePort('127.0.0.1');
const httpsPort = await freePort('::1');
const httpPort = await freePort('::1');

// The documented site, with the test's names in place of the host's: each replacement
// must find its line, so that the site tested is the one documented.
let siteText = fs.readFileSync(path.join(top, 'deploy', 'nginx-tarven-relay.conf'), 'utf8');
const replacements = [
  ['server 127.0.0.1:7437;', `server 127.0.0.1:${relayPort};`],
  ['listen 80;', `listen [::1]:${httpPort};`],
  ['listen [::]:80;', ''],
  ['listen 443 ssl http2;', `listen [::1]:${httpsPort} ssl http2;`],
  ['listen [::]:443 ssl http2;', ''],
  ['/etc/letsencrypt/live/relay.example/fullchain.pem', certificate],
  ['/etc/letsencrypt/live/relay.example/privkey.pem', key],
];
for (const [from, to] of replacements) {
  if (!siteText.includes(from)) throw new Error(`deploy/nginx-tarven-relay.conf has no '${from}' any more`);
  siteText = siteText.replace(from, to);
}
fs.writeFileSync(path.join(work, 'site.conf'), siteText);
// Debian's nginx.conf in short: the http block that includes the sites.
const temp = (name) => `${name}_temp_path ${path.join(work, name)};`;
fs.writeFileSync(path.join(work, 'nginx.conf'), `
pid ${path.join(work, 'nginx.pid')};
error_log ${path.join(work, 'error.log')};
events { worker_connections 256; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  ${['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(temp).join('\n  ')}
  include ${path.join(work, 'site.conf')};
}
`);

const relay = spawn(relayProgram(), ['--bind', '127.0.0.1', '--port', String(relayPort), '--web', site,
  '--trust-proxy', '127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'] });
let relayLog = '';
relay.stderr.on('data', (data) => { relayLog += data; });
let nginx = null;
let browser = null;
const origin = `https://[::1]:${httpsPort}`;

const online = (page) => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent.replace(/\s+/g, ' ').trim();
  return {
    code: text('room-code'),
    link: document.getElementById('room-link').getAttribute('href'),
    seat: text('online-seat'),
    status: text('online-status'),
  };
});
async function until(page, test, ms = 15000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const shows = await online(page);
    if (test(shows) || Date.now() > deadline) return shows;
    await sleep(50);
  }
}
async function openPage(url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`${url}: the page threw: ${error.message}`));
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}
async function barsOnBoth(pages, want, what, ms = 10000) {
  const shown = await barsMissing(pages, want, ms);
  if (!shown) return true;
  fail(`${what}: the money bars are ${shown.map((b) => b.join('/')).join(', ')}, expected ${want.join('/')}`);
  return false;
}

try {
  await lineMatching(relay.stdout, /^listening on/, 10000, 'the relay');
  const nginxArgs = ['-p', work, '-c', path.join(work, 'nginx.conf'), '-e', path.join(work, 'error.log')];
  execFileSync('nginx', [...nginxArgs, '-t', '-q'], { stdio: ['ignore', 'ignore', 'inherit'] });
  nginx = spawn('nginx', [...nginxArgs, '-g', 'daemon off;'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (!(await listening(httpsPort, '::1', 10000))) {
    throw new Error(`nginx does not listen: ${fs.readFileSync(path.join(work, 'error.log'), 'utf8')}`);
  }
  browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args: [...chromiumArgs({ webgl: false }), `--ignore-certificate-errors-spki-list=${spki}`],
  });

  const maker = await openPage(`${origin}/?online`);
  const made = await until(maker, (s) => s.code && /Yellow/.test(s.seat));
  const link = `${origin}/?room=${made.code}`;
  if (!/^[23456789A-HJ-NP-Z]{7}$/.test(made.code) || made.link !== link) {
    fail(`the maker's page at ${origin}: ${JSON.stringify(made)}`);
  } else {
    console.log(`proxy_test: the page at ${origin} made room ${made.code} over wss:// and shows the link ${made.link}`);
  }
  const guest = await openPage(made.link || link);
  const seated = await until(guest, (s) => /Green/.test(s.seat));
  const playing = await until(maker, (s) => /^playing with/.test(s.status));
  if (!/Green/.test(seated.seat) || !/^playing with/.test(playing.status)) {
    fail(`the guest through the link: ${JSON.stringify(seated)}; the maker: ${JSON.stringify(playing)}`);
  }
  await barsOnBoth([maker, guest], [51, 51], 'the shop on both pages');
  // Buy: A for Yellow on the maker's page, 4 for Green on the guest's.
  for (const [page, key] of [[maker, 'KeyA'], [guest, 'Digit4']]) {
    await page.bringToFront();
    await page.keyboard.press(key);
  }
  if (await barsOnBoth([maker, guest], [41, 41], "each player's buy")) {
    console.log("proxy_test: the guest came by the link, and each player's buy shows on both pages");
  }
  const madeBy = /room \S+ made by (\S+)/.exec(relayLog);
  if (!madeBy || madeBy[1] !== '::/64') fail(`the relay counted the maker as ${madeBy ? madeBy[1] : 'nobody'}: ${relayLog}`);
  else console.log('proxy_test: the relay counts the players by the address nginx names (::1), not by nginx\'s');

  // Plain http:// is sent to the https:// address.
  const redirect = await new Promise((resolve, reject) => {
    http.get({ host: '::1', port: httpPort, path: '/?room=ABCDEFG' }, (answer) => {
      answer.resume();
      resolve([answer.statusCode, answer.headers.location]);
    }).on('error', reject);
  });
  if (redirect[0] !== 301 || !redirect[1]?.startsWith('https://') || !redirect[1].endsWith('/?room=ABCDEFG')) {
    fail(`http:// answers ${redirect.join(' ')}`);
  }
} finally {
  await browser?.close();
  nginx?.kill('SIGQUIT');
  relay.kill('SIGTERM');
  await Promise.all([nginx, relay].filter(Boolean).map((child) => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.on('exit', resolve);
  })));
  fs.rmSync(work, { recursive: true, force: true });
}

if (failures > 0) {
  console.error(`proxy_test: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('proxy_test: all checks passed');
