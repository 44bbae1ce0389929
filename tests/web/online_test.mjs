// Online play in a real browser: Debian's chromium, headless, driven by puppeteer-core,
// with pages served by a real relay (tarven-relay --web) on 127.0.0.1 and playing through
// it. A page makes a room and shows its invitation, a second page takes the link and
// plays Green, a third watches: each machine takes only its own side's keys, the watcher's
// none, all three show the same shop, Escape at the guest (asked first, then again) ends the game in the room, and
// all keep the same recording. Rooms that cannot be had are told in words. A guest's page
// reloaded takes its seat back and the game goes on, the maker's too (its game rebuilt from
// the room's stream), and a hidden maker's page keeps the game going. F1 at a guest shows
// its keys over a game that goes on. The desktop program
// joins a page's room. A relay that stops or dies mid-game: the pages say so.
//
// usage: node online_test.mjs SITE_DIR
// TARVEN_RELAY names the relay's program (else build/test/tarven-relay, or one built in
// build/relay); TARVEN_DESKTOP the desktop program (else build/test/tarven).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { chromiumArgs, findChromium, relayProgram, startRelay } from './harness.mjs';
import {
  at, barsMissing, inBox, inStockDots, kHintRow, messageShown, near, noticeShown, pictureOf, setHidden, sleep,
  waitForPicture,
} from './page-reading.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const top = path.join(here, '..', '..');
const site = process.argv[2];
if (!site) throw new Error('usage: node online_test.mjs SITE_DIR');
let failures = 0;

function fail(what) {
  console.error(`online_test: FAIL: ${what}`);
  failures += 1;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => fail(`${url}: the page threw: ${error.message}`));
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// The status of a plain request for `address`: an invitation is a page that serves the game.
async function answers(address) {
  try {
    return (await fetch(address)).status;
  } catch (error) {
    return error.message;
  }
}

// What the page shows of its online game, as a player reads it.
const online = (page) => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent.replace(/\s+/g, ' ').trim();
  const message = document.getElementById('message');
  return {
    title: document.title,
    address: location.search,
    shown: !document.getElementById('online').hidden,
    invited: !document.getElementById('invitation').hidden,
    code: text('room-code'),
    link: document.getElementById('room-link').getAttribute('href'),
    seat: text('online-seat'),
    status: text('online-status'),
    notice: message.hidden ? '' : message.textContent,
  };
});

// Until `test` holds of what the page shows, or `ms` have passed: what it showed last.
async function until(page, test, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const shows = await online(page);
    if (test(shows) || Date.now() > deadline) return shows;
    await sleep(50);
  }
}

async function keys(page, list) {
  await page.bringToFront();
  for (const key of list) {
    await page.keyboard.press(key);
    await sleep(60);
  }
}

// Until every page shows the bars `want`; false (after saying what each showed) after `ms`.
async function barsOnAll(pages, want, what, ms = 8000) {
  const shown = await barsMissing(pages, want, ms);
  if (!shown) return true;
  fail(`${what}: the money bars are ${shown.map((b) => b.join('/')).join(', ')}, expected ${want.join('/')} on every page`);
  return false;
}

// The shop's frames, icons, bars and cursors (the stock dots twinkle on): how many pixels
// differ between two pages.
async function shopDifference(a, b) {
  const pa = await pictureOf(a), pb = await pictureOf(b);
  let differing = 0;
  for (let y = 0; y < 200; y++) {
    for (let x = 0; x < 320; x++) {
      if (inBox(x, y) && !inStockDots(x, y) && !near(at(pa, x, y), at(pb, x, y), 8)) differing += 1;
    }
  }
  return differing;
}

// The game that ended last on the page, as its save link gives it: the seed and the polls,
// each key with the empty polls before it (the blocks and their sums go by each machine's
// own clock).
async function savedGame(page) {
  const text = await page.evaluate(async () => {
    const link = document.getElementById('save-game');
    return link.hidden ? '' : (await fetch(link.href)).text();
  });
  const lines = text.split('\n');
  if (lines[0] !== 'tarven-recording 1' || !lines.includes('end')) return `no whole recording: ${JSON.stringify(text)}`;
  const polls = [];
  let empty = 0;
  for (const line of lines.slice(3)) {
    const run = /^(\d+)(?: ([0-9a-f]+))?$/.exec(line);
    if (!run) continue;
    empty += Number(run[1]);
    if (run[2]) {
      polls.push(`${empty} ${run[2]}`);
      empty = 0;
    }
  }
  return `${lines[2]}: ${polls.join(', ')}, ${empty}`;
}

async function gameOver(page, what) {
  if (!(await messageShown(page, 10000))) {
    fail(`${what}: no message at the game's end`);
    return false;
  }
  const { notice } = await until(page, (s) => /game is over/i.test(s.notice), 5000);
  if (!/^The game is over\./.test(notice)) {
    fail(`${what}: the page says "${notice}" at the game's end`);
    return false;
  }
  return true;
}

// A maker's page with a room made: its code, once the page shows it.
async function madeRoom(page, what) {
  const shows = await until(page, (s) => s.code && /Yellow/.test(s.seat));
  if (!/^[23456789A-HJ-NP-Z]{7}$/.test(shows.code)) fail(`${what}: the room's code is "${shows.code}"`);
  return shows;
}

async function roomOfThree(browser, relay) {
  console.log('a room of three: the maker, its guest and a watcher, each with the keys it has');
  const maker = await openPage(browser, `${relay.http}/?online`);
  const made = await madeRoom(maker, '?online');
  const { code } = made;
  const link = `${relay.http}/?room=${code}`;
  const waiting = `waiting for a player in room ${code}`;
  const over = noticeShown(await pictureOf(maker));
  // The relay's first page in this browser: a hint of F1 at its foot, as on a first run.
  if (!noticeShown(await pictureOf(maker), kHintRow)) fail("the browser's first visit shows no hint of F1");
  if (made.link !== link || !made.invited || made.address !== `?room=${code}` || made.status !== waiting ||
      made.title !== `Tarven: ${waiting}` || !over) {
    fail(`the maker's page: ${JSON.stringify(made)}, ${over ? 'a' : 'no'} notice over the picture`);
  } else {
    console.log(`  room ${code}: the page shows ${made.link}, its address is ${made.address}, "${made.title}" over the picture too`);
  }
  const status = await answers(made.link);
  if (status !== 200) fail(`the invitation ${made.link} answers ${status}`);
  await browser.defaultBrowserContext().overridePermissions(relay.http,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await maker.bringToFront();
  await maker.click('#copy-link');
  await maker.waitForFunction(() => document.getElementById('copy-link').textContent !== 'Copy the link', { timeout: 5000 })
    .catch(() => {});
  const button = await maker.$eval('#copy-link', (b) => b.textContent);
  const copied = await maker.evaluate(() => navigator.clipboard.readText()).catch((error) => `(${error.message})`);
  if (copied !== link || button !== 'Copied') fail(`the copy button says "${button}" and put "${copied}" on the clipboard, not ${link}`);
  else console.log(`  the copy button put the link on the clipboard and says "${button}"`);

  const guest = await openPage(browser, link);
  const seated = await until(guest, (s) => /Green/.test(s.seat));
  const playing = await until(maker, (s) => /^playing with/.test(s.status) && /^Tarven: playing with/.test(s.title));
  const stillOver = noticeShown(await pictureOf(maker));
  if (seated.seat !== `Room ${code}. You play Green.` || seated.invited || seated.address !== `?room=${code}`) {
    fail(`the guest's page: ${JSON.stringify(seated)}`);
  } else if (!/^playing with/.test(playing.status) || !/^Tarven: playing with/.test(playing.title) || stillOver) {
    fail(`the maker's page once the guest came: ${JSON.stringify(playing)}${stillOver ? ', a notice over the picture' : ''}`);
  } else {
    console.log(`  the guest's page says "${seated.seat}"; the maker's "${playing.status}"`);
  }
  const watcher = await openPage(browser, `${link}&watch`);
  const watching = await until(watcher, (s) => /watching/.test(s.seat));
  if (watching.seat !== `Room ${code}. You are watching.`) fail(`the watcher's page: ${JSON.stringify(watching)}`);
  const all = [maker, guest, watcher];
  await barsOnAll(all, [51, 51], 'the shop on every page');

  // Buy is A for Yellow, 4 for Green: each page's keys of the other side, and the watcher's
  // of both, count for nothing; then each player's own.
  await keys(watcher, ['KeyA', 'Digit4']);
  await keys(guest, ['KeyA']);
  await keys(maker, ['Digit4']);
  await sleep(800);
  if (await barsOnAll(all, [51, 51], "the other side's keys and the watcher's")) {
    console.log("  the watcher's keys, the guest's A and the maker's 4 bought nothing");
  }
  await keys(maker, ['KeyA']);
  await keys(guest, ['Digit4']);
  if (await barsOnAll(all, [41, 41], "each player's buy")) console.log("  the maker's A and the guest's 4 bought on all three pages");
  const differing = [await shopDifference(maker, guest), await shopDifference(maker, watcher)];
  if (differing.some((n) => n > 0)) fail(`the shops differ from the maker's: ${differing.join(' and ')} pixels`);
  else console.log('  the three pages show the same shop');

  // F1 at the guest: Green's keys over the picture and in the page's text, the game going
  // on under them (its buy reaches the others); Escape closes them and ends no game.
  const keysText = (page) => page.evaluate(() => {
    const help = document.getElementById('keys-help');
    return help.hidden ? '' : help.textContent;
  });
  await keys(guest, ['F1']);
  const helpText = await keysText(guest);
  const helpOver = noticeShown(await pictureOf(guest));
  await keys(guest, ['Digit4']);
  const boughtUnder = await barsOnAll([maker, watcher], [41, 31], "the guest's buy under F1's keys");
  await keys(guest, ['Escape']);
  const closedText = await keysText(guest);
  const closedOver = noticeShown(await pictureOf(guest));
  const stillSeated = (await online(guest)).seat;
  if (helpText !== 'Shop. Green: up 8, down 2, buy 4. Either side: quit Esc.' || !helpOver) {
    fail(`F1 at the guest: the page says "${helpText}", ${helpOver ? 'keys' : 'nothing'} over the picture`);
  } else if (closedText !== '' || closedOver || stillSeated !== `Room ${code}. You play Green.`) {
    fail(`Escape over the guest's keys: the page says "${closedText}", seat "${stillSeated}"${closedOver ? ', keys still over the picture' : ''}`);
  } else if (boughtUnder) {
    console.log(`  F1 at the guest: "${helpText}" over a game that went on; Escape closed it`);
  }

  // Escape in the shop ends the room's game: the page asks first, over the picture, and
  // the game goes on meanwhile; Escape again leaves.
  await keys(guest, ['Escape']);
  const asking = await until(guest, (s) => /Leave the game\?/.test(s.title), 5000);
  const askedOver = noticeShown(await pictureOf(guest));
  const playingOn = (await online(maker)).status;
  if (!/^Tarven: Leave the game\? Esc again: leave, any other key: stay/.test(asking.title) || !askedOver ||
      asking.notice || !/^playing with/.test(playingOn)) {
    fail(`Escape at the guest: "${asking.title}", ${askedOver ? 'a' : 'no'} notice over the picture, the page's message "${asking.notice}", the maker "${playingOn}"`);
  } else {
    console.log(`  Escape at the guest asked first: "${asking.title}", over the picture too; the game went on`);
  }
  await keys(guest, ['Escape']);
  const ended = await Promise.all(all.map((page, i) => gameOver(page, ['the maker', 'the guest', 'the watcher'][i])));
  if (ended.every(Boolean)) {
    const games = await Promise.all(all.map(savedGame));
    if (!games[0].startsWith('seed') || games.some((g) => g !== games[0])) {
      fail(`the recordings differ:\n    ${games.join('\n    ')}`);
    } else {
      console.log(`  Escape at the guest ended the game on all three; they keep the same recording: ${games[0]}`);
    }
    const addresses = await Promise.all(all.map((page) => page.evaluate(() => location.search)));
    if (addresses.some((a) => a !== '')) fail(`the addresses after the end: ${addresses.join(', ')}`);
  }
  const late = await openPage(browser, link);
  const told = await until(late, (s) => /ended/.test(s.notice));
  if (!/ended/.test(told.notice)) fail(`a room whose game ended: the page says "${told.notice}"`);
  else console.log(`  the link after the end: "${told.notice}"`);
  for (const page of [...all, late]) await page.close();
}

async function roomsThatCannotBeHad(browser, relay) {
  console.log('rooms that cannot be had, in words; a seat the tab kept stays only while the relay is out of reach');
  const seat = (url) => ({ role: 'guest', token: 'a-token-of-no-seat', url });
  const cases = [
    ['/?room=ZZZZZZZ', /^There is no room with that code/],
    ['/?room=I0O1', /^'I0O1' is no room's code\./],
    ['/?online&server=ws://127.0.0.1:1', /^Cannot reach the relay at ws:\/\/127\.0\.0\.1:1\/play/],
    ['/?online&server=http://127.0.0.1:1', /^'http:\/\/127\.0\.0\.1:1' is no relay's address/],
    // A tab that kept a seat: in a room the relay does not have, and on a relay nobody runs.
    ['/?room=ZZZZZZZ', /^There is no room with that code/, seat(`${relay.ws}/play`), false],
    ['/?room=ZZZZZZZ', /^Cannot reach the relay at ws:\/\/127\.0\.0\.1:1\/play/, seat('ws://127.0.0.1:1/play'), true],
  ];
  for (const [address, words, kept, stays] of cases) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => fail(`${address}: the page threw: ${error.message}`));
    if (kept) await page.evaluateOnNewDocument((s) => sessionStorage.setItem('tarven-seat-ZZZZZZZ', JSON.stringify(s)), kept);
    await page.goto(`${relay.http}${address}`, { waitUntil: 'load' });
    const { notice } = await until(page, (s) => words.test(s.notice), 15000);
    const what = kept ? `${address} with a seat kept on ${kept.url}` : address;
    if (!words.test(notice) || !/Press a key or click for a new game\.$/.test(notice)) fail(`${what}: the page says "${notice}"`);
    else console.log(`  ${what}: "${notice}"`);
    if (kept) {
      const after = await page.evaluate(() => [location.search, sessionStorage.getItem('tarven-seat-ZZZZZZZ') !== null]);
      const want = stays ? ['?room=ZZZZZZZ', true] : ['', false];
      if (after[0] !== want[0] || after[1] !== want[1]) fail(`${what}: the address is "${after[0]}", the seat ${after[1] ? 'kept' : 'gone'}`);
      else console.log(`    the seat and the room in the address ${stays ? 'stay, for a reload to try again' : 'are gone'}`);
    }
    await page.close();
  }
}

async function reloads(browser, relay) {
  console.log('reloaded pages take their seats back; the game goes on');
  const maker = await openPage(browser, `${relay.http}/`);
  await maker.mouse.move(600, 450);
  await maker.click('#game-button');
  await maker.click('#play-online');
  const { code, link } = await madeRoom(maker, "the menu's Play online");
  const guest = await openPage(browser, link);
  await until(guest, (s) => /Green/.test(s.seat));
  await keys(maker, ['KeyA']);
  await barsOnAll([maker, guest], [41, 51], "the maker's buy");

  const third = await openPage(browser, link);
  const full = await until(third, (s) => s.notice, 10000);
  if (!/^That room is full\./.test(full.notice)) fail(`a second guest: the page says "${full.notice}"`);
  else console.log(`  a second guest: "${full.notice}"`);
  await third.close();

  for (const [who, page, other] of [['guest', guest, maker], ['maker', maker, guest]]) {
    const waited = other.waitForFunction(() => /^Tarven: waiting for the other player/.test(document.title),
      { timeout: 15000, polling: 20 }).then(() => true, () => false);
    await page.reload({ waitUntil: 'load' });
    const back = await until(page, (s) => /^playing with/.test(s.status), 20000);
    if (!(await waited)) fail(`the ${who}'s reload: the other page never said it waits for the other player`);
    if (!/^playing with/.test(back.status) || back.seat !== `Room ${code}. You play ${who === 'guest' ? 'Green' : 'Yellow'}.`) {
      fail(`the ${who}'s page after a reload: ${JSON.stringify(back)}`);
    }
    await until(other, (s) => /^Tarven: playing with/.test(s.title));
    console.log(`  the ${who}'s page reloaded: "${back.seat}", "${back.status}"; the other page waited meanwhile`);
  }
  // Both reloaded pages show the game as it stood, and their keys go on counting.
  await barsOnAll([maker, guest], [41, 51], 'after both reloads');
  await keys(guest, ['Digit4']);
  await keys(maker, ['KeyA']);
  if (await barsOnAll([maker, guest], [31, 41], 'buys after the reloads')) console.log('  each reloaded page bought, on both');

  // A maker's page in the background keeps its game going for the guest.
  await setHidden(maker, true);
  await sleep(3000);
  await keys(guest, ['Digit4']);
  if (await barsOnAll([guest], [31, 31], "the guest's buy while the maker's page is hidden")) {
    console.log("  the maker's page hidden for 3 s: the guest's buy went through it");
  }
  await setHidden(maker, false);
  await barsOnAll([maker], [31, 31], "the maker's page back in front");
  await keys(maker, ['Escape', 'Escape']);
  const ended = [await gameOver(maker, 'the maker, Escape'), await gameOver(guest, 'the guest, at the maker\'s Escape')];
  if (ended.every(Boolean)) {
    const [a, b] = [await savedGame(maker), await savedGame(guest)];
    if (!a.startsWith('seed') || a !== b) fail(`the recordings of the game reloaded differ:\n    ${a}\n    ${b}`);
    else console.log(`  Escape at the maker ended it on both; both recordings are whole and the same: ${a}`);
  }
  await maker.close();
  await guest.close();
}

async function newTabs(browser, relay) {
  console.log('a closed tab: the same link in a new tab takes the seat back; a player who leaves is told at once');
  const maker = await openPage(browser, `${relay.http}/?online`);
  const { code, link } = await madeRoom(maker, 'a room for new tabs');
  let guest = await openPage(browser, link);
  await until(guest, (s) => /Green/.test(s.seat));
  await keys(guest, ['Digit4']);
  await barsOnAll([maker, guest], [51, 41], "the guest's buy");
  const pages = { maker, guest };
  for (const [who, other, colour] of [['guest', 'maker', 'Green'], ['maker', 'guest', 'Yellow']]) {
    await pages[who].close();
    const waits = await until(pages[other], (s) => /^waiting for the other player/.test(s.status), 15000);
    if (!/^waiting for the other player/.test(waits.status)) fail(`the ${who}'s tab closed: the ${other}'s page says ${JSON.stringify(waits)}`);
    pages[who] = await openPage(browser, link);
    const back = await until(pages[who], (s) => /^playing with/.test(s.status), 20000);
    if (back.seat !== `Room ${code}. You play ${colour}.` || !/^playing with/.test(back.status)) {
      fail(`the ${who}'s link in a new tab: ${JSON.stringify(back)}`);
    } else {
      console.log(`  the ${who}'s tab closed, its link in a new tab: "${back.seat}", "${back.status}"`);
    }
    await until(pages[other], (s) => /^playing with/.test(s.status));
  }
  if (await barsOnAll([pages.maker, pages.guest], [51, 41], 'after both new tabs')) {
    await keys(pages.maker, ['KeyA']);
    if (await barsOnAll([pages.maker, pages.guest], [41, 41], "the maker's buy in its new tab")) {
      console.log('  the game went on as it stood: the guest\'s buy kept, the maker\'s new one on both');
    }
  }
  guest = pages.guest;
  // The maker leaves on purpose, for a new game of its own: asked first, over the picture;
  // once it said so, the guest is told at once.
  await pages.maker.bringToFront();
  await pages.maker.evaluate(() => { document.getElementById('game-menu').hidden = false; });
  await pages.maker.click('#new-game');
  const asking = await until(pages.maker, (s) => /Leave the game for a new one\?/.test(s.title), 5000);
  const askedOver = noticeShown(await pictureOf(pages.maker));
  const meanwhile = await online(guest);
  if (!/^Tarven: Leave the game for a new one\? Enter: leave, any other key: stay/.test(asking.title) || !askedOver ||
      !/^playing with/.test(meanwhile.status)) {
    fail(`the maker's New game: "${asking.title}", ${askedOver ? 'a' : 'no'} notice over the picture; the guest "${meanwhile.status}"`);
  } else {
    console.log(`  the maker's New game asked first: "${asking.title}", over the picture too`);
  }
  const leftAt = Date.now();
  await keys(pages.maker, ['Enter']);
  const told = await until(guest, (s) => /other player left/.test(s.notice), 10000);
  if (!/^The game is over: the other player left\. Press a key or click for a new game\.$/.test(told.notice)) {
    fail(`the maker left: the guest's page says "${told.notice}"`);
  } else {
    console.log(`  the maker chose a new game: the guest's page said "${told.notice}" ${Date.now() - leftAt} ms later`);
  }
  await pages.maker.close();
  await guest.close();
}

// A guest whose seat was kept nowhere (another browser): past a few seconds its empty seat
// goes to whoever comes with the room's link; the old browser's seat is then no seat, and
// its link finds the room full.
async function anotherBrowser(browser, relay) {
  console.log("a guest's seat empty for a few seconds goes to whoever comes with the link");
  const maker = await openPage(browser, `${relay.http}/?online`);
  const { code, link } = await madeRoom(maker, 'a room for another browser');
  let guest = await openPage(browser, link);
  await until(guest, (s) => /Green/.test(s.seat));
  await guest.close();
  await until(maker, (s) => /^waiting for the other player/.test(s.status), 15000);
  const other = await browser.createBrowserContext();
  try {
    // The seat is kept for 5 s for its guest; the new one tries until it is its.
    let seated = null;
    for (let i = 0; i < 10 && !seated; i++) {
      const page = await other.newPage();
      await page.goto(link, { waitUntil: 'load' });
      const shows = await until(page, (s) => /Green/.test(s.seat) || s.notice, 10000);
      if (/Green/.test(shows.seat)) seated = page;
      else await page.close();
      if (!seated) await sleep(1000);
    }
    const playing = await until(maker, (s) => /^playing with/.test(s.status));
    if (!seated || !/^playing with/.test(playing.status)) fail(`another browser with the link: ${JSON.stringify(playing)}`);
    else console.log(`  another browser with the link took the empty seat: "${(await online(seated)).seat}"`);
    guest = await openPage(browser, link);
    const full = await until(guest, (s) => s.notice, 10000);
    if (!/^That room is full\./.test(full.notice)) fail(`the first browser's link, its seat given away: "${full.notice}"`);
    else console.log(`  the first browser's link, its seat given away: "${full.notice}"`);
    await guest.close();
  } finally {
    await other.close();
    await maker.close();
  }
}

// The desktop program under a private X server (tests/e2e/xvfb-lib.sh), driven by lines.
function startDesktop(program, args) {
  const script = `. "${path.join(top, 'tests', 'e2e', 'xvfb-lib.sh')}"
xvfb_start >&2 || exit 1
game_start "$0" "$@" || exit 1
game_wait_window 20 || exit 1
echo ready
while read -r command rest; do
  case "$command" in
    keys) game_keys 80 $rest; echo pressed ;;
    end) game_wait_exit 20; echo "status $GAME_STATUS"; cat "$GAME_LOG" >&2; exit 0 ;;
  esac
done`;
  const child = spawn('bash', ['-c', script, program, ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (data) => { log += data; });
  const lines = readline.createInterface({ input: child.stdout });
  const next = (ms) => new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), ms);
    lines.once('line', (line) => { clearTimeout(timer); resolve(line); });
  });
  return {
    ask: (line, ms = 30000) => { child.stdin.write(`${line}\n`); return next(ms); },
    ready: () => next(30000),
    log: () => log,
    stop: () => { child.stdin.end(); child.kill('SIGTERM'); },
  };
}

async function desktopJoins(browser, relay) {
  console.log('the desktop program joins a page\'s room');
  const program = process.env.TARVEN_DESKTOP || path.join(top, 'build', 'test', 'tarven');
  let help = '';
  try {
    help = execFileSync(program, ['--help'], { encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    help = `${error.stdout || ''}`;
  }
  if (!/--online/.test(help)) {
    console.log(`  SKIPPED: ${fs.existsSync(program) ? `${program} has no --online` : `no desktop program at ${program}`}`);
    return;
  }
  const maker = await openPage(browser, `${relay.http}/?online`);
  const { code } = await madeRoom(maker, 'a room for the desktop');
  const desktop = startDesktop(program, ['--online', code, '--server', relay.ws]);
  try {
    if ((await desktop.ready()) !== 'ready') {
      fail(`the desktop program showed no window:\n${desktop.log()}`);
      return;
    }
    const playing = await until(maker, (s) => /^playing with/.test(s.status));
    if (!/^playing with/.test(playing.status)) fail(`the page with the desktop program in its room: ${JSON.stringify(playing)}`);
    await desktop.ask('keys 4 a');  // Green's buy, and Yellow's, which is not the desktop's to press
    await keys(maker, ['KeyA']);
    if (await barsOnAll([maker], [41, 41], "the desktop's 4 and the page's A")) {
      console.log(`  the desktop program plays Green in room ${code}: its 4 bought on the page, its A nothing`);
    }
    await keys(maker, ['Escape', 'Escape']);
    await gameOver(maker, 'the page, with the desktop program as its guest');
    const status = await desktop.ask('end');
    if (status !== 'status 0') fail(`the desktop program ended with "${status}":\n${desktop.log()}`);
    else console.log('  Escape at the page ended the desktop program too, status 0: the same game to its end');
  } finally {
    desktop.stop();
    await maker.close();
  }
}

async function relaysThatStop(browser, program, relay) {
  console.log('a relay named in the address, stopped mid-game and started again with its key: the pages keep their seats');
  const key = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-relay-key-')), 'seat.key');
  for (const signal of ['SIGTERM', 'SIGKILL']) {
    let other = await startRelay(program, ['--key', key]);
    const port = new URL(other.http).port;
    // Made from F1's menu: Play online is its fourth item.
    const maker = await openPage(browser, `${relay.http}/?server=${other.ws}`);
    // Its keys are the game's once the game draws.
    if (!(await waitForPicture(maker, 30000))) fail(`the page at ${relay.http}/?server=${other.ws} shows no game`);
    await keys(maker, ['F1', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
    const made = await madeRoom(maker, "F1's Play online");
    // The invitation is this page's address, which serves the game, naming the relay.
    const invitation = `${relay.http}/?room=${made.code}&server=${other.ws}`;
    if (made.link !== invitation) fail(`a room on the relay the address names has the link ${made.link}, not ${invitation}`);
    else if (signal === 'SIGTERM') console.log(`  the invitation names the relay: ${made.link}, ${await answers(made.link)}`);
    if (await answers(made.link) !== 200) fail(`the invitation ${made.link} answers ${await answers(made.link)}`);
    const guest = await openPage(browser, `${relay.http}/?room=${made.code}&server=${other.ws}`);
    await until(guest, (s) => /Green/.test(s.seat));
    await keys(maker, ['KeyA']);
    await barsOnAll([maker, guest], [41, 51], `a game on the relay to ${signal}`);
    await other.stop(signal);
    const trying = /cannot reach the relay, trying again/;
    const told = await Promise.all([maker, guest].map((page) => until(page, (s) => trying.test(s.title), 20000)));
    if (told.some((s) => !trying.test(s.title) || s.notice)) {
      fail(`the relay stopped by ${signal}: the pages say "${told.map((s) => s.title + s.notice).join('" and "')}"`);
    } else {
      console.log(`  ${signal}: both pages say "${told[0].title}"`);
    }
    other = await startRelay(program, ['--key', key, '--port', port]);
    await until(guest, (s) => /playing with/.test(s.title), 20000);
    await keys(guest, ['Digit4']);
    if (await barsOnAll([maker, guest], [41, 41], `the game after the relay's ${signal}, started again`, 20000)) {
      console.log("  started again: the room came back with its maker, and the guest's buy reached both pages");
    }
    await maker.close();
    await guest.close();
    await other.stop();
  }
}

// A proxy in front of the relay, as a site's would be: it passes the rooms' WebSocket on,
// and while `down` answers every request with 502 and cuts what it carries.
function frontProxy(relayPort) {
  const carried = new Set();
  let down = false;
  const server = http.createServer((request, response) => response.writeHead(502).end('bad gateway\n'));
  server.on('upgrade', (request, socket, head) => {
    if (down) {
      socket.end('HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n');
      return;
    }
    const upstream = net.connect(relayPort, '127.0.0.1', () => {
      const lines = [`${request.method} ${request.url} HTTP/1.1`];
      for (let i = 0; i < request.rawHeaders.length; i += 2) lines.push(`${request.rawHeaders[i]}: ${request.rawHeaders[i + 1]}`);
      upstream.write(`${lines.join('\r\n')}\r\n\r\n`);
      if (head.length) upstream.write(head);
      upstream.pipe(socket).pipe(upstream);
    });
    const pair = [socket, upstream];
    carried.add(pair);
    const drop = () => { carried.delete(pair); socket.destroy(); upstream.destroy(); };
    socket.on('error', drop).on('close', drop);
    upstream.on('error', drop).on('close', drop);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    ws: `ws://127.0.0.1:${server.address().port}`,
    // Down for a while: 502 for every new connection, and those carried cut.
    fail: (ms) => {
      down = true;
      for (const [a, b] of carried) { a.destroy(); b.destroy(); }
      carried.clear();
      setTimeout(() => { down = false; }, ms);
    },
    close: () => server.close(),
  })));
}

// A room whose relay is out of reach for a while, its relay as it was all along: a page
// offline for 10 s, and a proxy in front that answers 502 for 5 s. Each page says it tries
// again, keeps its seat, and the game goes on when the relay is in reach again.
async function relayOutOfReach(browser, program, relay) {
  console.log('a relay out of reach for a while: a page offline for 10 s, a proxy answering 502 for 5 s');
  const other = await startRelay(program);
  const proxy = await frontProxy(Number(new URL(other.http).port));
  try {
    const maker = await openPage(browser, `${relay.http}/?online&server=${proxy.ws}`);
    const made = await madeRoom(maker, '?online through a proxy');
    const guest = await openPage(browser, `${relay.http}/?room=${made.code}&server=${proxy.ws}`);
    await until(guest, (s) => /playing with/.test(s.title));
    const trying = /cannot reach the relay, trying again/;
    const cases = [
      ['the guest offline for 10 s', [guest], async () => {
        const session = await guest.createCDPSession();
        await session.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
        return async () => session.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      }, 10000, 'Digit4', [41, 41]],
      ['the proxy answering 502 for 5 s', [maker, guest], async () => { proxy.fail(5000); return async () => {}; }, 5000, 'KeyA', [31, 41]],
    ];
    await keys(maker, ['KeyA']);
    await barsOnAll([maker, guest], [41, 51], 'the game before the relay is out of reach');
    for (const [what, cut, start, ms, key, bars] of cases) {
      const end = await start();
      const told = await Promise.all(cut.map((page) => until(page, (s) => trying.test(s.title), 10000)));
      if (told.some((s) => !trying.test(s.title))) fail(`${what}: the pages say "${told.map((s) => s.title).join('" and "')}"`);
      await sleep(ms);
      await end();
      const back = await Promise.all([maker, guest].map((page) => until(page, (s) => /playing with/.test(s.title), 20000)));
      if (back.some((s) => !/playing with/.test(s.title) || s.notice)) {
        fail(`${what}: after it the pages say "${back.map((s) => s.title + s.notice).join('" and "')}"`);
      }
      await keys(key === 'KeyA' ? maker : guest, [key]);
      if (await barsOnAll([maker, guest], bars, `the game after ${what}`, 20000)) {
        console.log(`  ${what}: "${told[0].title}", then the seat back and a buy on both pages`);
      }
    }
    await maker.close();
    await guest.close();
  } finally {
    proxy.close();
    await other.stop();
  }
}

// Debian's HAProxy in front of `relays` (by fleet id), as deploy/haproxy.cfg says, on a
// free port of 127.0.0.1; none where HAProxy is not installed.
async function haproxyFor(relays) {
  try {
    execFileSync('sh', ['-c', 'command -v haproxy'], { stdio: 'ignore' });
  } catch {
    return null;
  }
  let config = fs.readFileSync(path.join(top, 'deploy', 'haproxy.cfg'), 'utf8');
  const example = { A: '10.0.0.11:7437', B: '10.0.0.12:7437', C: '10.0.0.13:7437' };
  for (const [id, address] of Object.entries(example)) config = config.split(address).join(new URL(relays[id].http).host);
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => { const { port: p } = probe.address(); probe.close(() => resolve(p)); });
  });
  config = config.replace('bind :80', `bind 127.0.0.1:${port}`);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tarven-haproxy-')), 'haproxy.cfg');
  fs.writeFileSync(file, config);
  const child = spawn('haproxy', ['-db', '-q', '-f', file], { stdio: 'ignore' });
  const http = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100 && await answers(`${http}/health`) !== 200; i++) await sleep(100);
  return { http, stop: () => child.kill('SIGKILL') };
}

// Three relays behind HAProxy, each with its fleet id and the page: pages opened at the
// proxy's address make rooms on all three, and a friend's page joins each by its link.
async function fleetOfRelays(browser, program) {
  console.log('a fleet of three relays behind HAProxy: pages make rooms on each, and friends join them by the link');
  const relays = {};
  for (const id of ['A', 'B', 'C']) relays[id] = await startRelay(program, ['--web', site, '--fleet-id', id, '--rooms-per-address', '100']);
  const proxy = await haproxyFor(relays);
  if (!proxy) {
    console.log('  skipped: no haproxy (Debian package haproxy)');
    for (const relay of Object.values(relays)) await relay.stop();
    return;
  }
  try {
    const seen = new Set();
    for (let i = 0; i < 9 && seen.size < 3; i++) {
      const maker = await openPage(browser, `${proxy.http}/?online`);
      const made = await madeRoom(maker, `?online through HAProxy, room ${i + 1}`);
      const relay = made.code[0];
      if (!seen.has(relay)) {
        seen.add(relay);
        const guest = await openPage(browser, made.link);
        await until(guest, (st) => /Green/.test(st.seat) && /playing with/.test(st.title));
        await keys(guest, ['Digit4']);
        if (await barsOnAll([maker, guest], [51, 41], `a room on relay ${relay} through HAProxy`)) {
          console.log(`  room ${made.code} on relay ${relay}: its link ${made.link} joined, the guest's buy on both pages`);
        }
        await guest.close();
      }
      await maker.close();
    }
    if (seen.size !== 3) fail(`rooms made through HAProxy landed on ${[...seen].join(', ')} alone`);
  } finally {
    proxy.stop();
    for (const relay of Object.values(relays)) await relay.stop();
  }
}

const program = relayProgram();
const relay = await startRelay(program, ['--web', site]);
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args: chromiumArgs({ webgl: false }) });
try {
  await roomOfThree(browser, relay);
  await roomsThatCannotBeHad(browser, relay);
  await reloads(browser, relay);
  await newTabs(browser, relay);
  await anotherBrowser(browser, relay);
  await desktopJoins(browser, relay);
  await relaysThatStop(browser, program, relay);
  await relayOutOfReach(browser, program, relay);
  await fleetOfRelays(browser, program);
} finally {
  await browser.close();
  await relay.stop();
}

if (failures > 0) {
  console.error(`online_test: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('online_test: all checks passed');
