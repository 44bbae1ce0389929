// What the browser tests and the web benchmarks share: a static server for the built
// folder on 127.0.0.1, Debian's chromium found and started headless, and a real relay.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const top = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

// Serves the files of `root` (no listing, nothing outside it) on a free port.
export function serve(root) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.resolve(base, `.${name.endsWith('/') ? `${name}index.html` : name}`);
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: `http://127.0.0.1:${server.address().port}`, close: () => { server.close(); server.closeAllConnections(); } });
    });
  });
}

// The browser: $CHROMIUM, else chromium on PATH.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // the next name
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium), nor in $CHROMIUM');
}

// With `webgl` false, chromium as a browser without WebGL; else WebGL on the CPU
// (SwiftShader), since the machines that run the tests have no graphics card to use.
export function chromiumArgs({ webgl = true } = {}) {
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    webgl ? '--enable-unsafe-swiftshader' : '--disable-webgl',
  ];
  // Chromium will not start as root with its sandbox; users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// The relay's program: named, built by the test script, or built here as ./web.sh builds it.
export function relayProgram() {
  if (process.env.TARVEN_RELAY) return process.env.TARVEN_RELAY;
  const built = path.join(top, 'build', 'test', 'tarven-relay');
  if (fs.existsSync(built)) return built;
  const folder = path.join(top, 'build', 'relay');
  console.log('building tarven-relay in build/relay');
  execFileSync('cmake', ['-S', top, '-B', folder, '-DCMAKE_BUILD_TYPE=Release', '-DTARVEN_BUILD_GAME=OFF', '-DTARVEN_BUILD_TESTS=OFF'],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  execFileSync('cmake', ['--build', folder, '--target', 'tarven-relay', '-j', '6'], { stdio: ['ignore', 'ignore', 'inherit'] });
  return path.join(folder, 'tarven-relay');
}

// A relay on a free port of 127.0.0.1, once it says where it listens.
export function startRelay(program, args = []) {
  const child = spawn(program, ['--port', '0', '--bind', '127.0.0.1', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (data) => { log += data; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the relay said nothing for 10 s: ${log}`)), 10000);
    child.on('error', reject);
    exited.then(({ code, signal }) => reject(new Error(`the relay ended (${code ?? signal}) before it listened: ${log}`)));
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const port = /^listening on .*:(\d+)$/.exec(line.trim());
      if (!port) return;
      clearTimeout(timer);
      resolve({
        http: `http://127.0.0.1:${port[1]}`,
        ws: `ws://127.0.0.1:${port[1]}`,
        stop: (signal = 'SIGTERM') => { if (child.exitCode === null) child.kill(signal); return exited; },
        log: () => log,
      });
    });
  });
}
