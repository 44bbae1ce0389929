// The page's side of the web build: the canvas, fullscreen, the audio node and the
// messages. The game (tarven.js and tarven.wasm) decides what they show and play and calls
// in through the TarvenPage object; this script loads it once the browser is found able.
'use strict';

(function () {
  let canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const fullscreenButton = document.getElementById('fullscreen');
  const gameButton = document.getElementById('game-button');
  const menu = document.getElementById('game-menu');
  const saveLink = document.getElementById('save-game');
  const menuNote = document.getElementById('menu-note');
  const keysHelp = document.getElementById('keys-help');
  const onlinePanel = document.getElementById('online');
  const invitation = document.getElementById('invitation');
  const roomLink = document.getElementById('room-link');
  const roomCode = document.getElementById('room-code');
  const copyButton = document.getElementById('copy-link');
  const onlineSeat = document.getElementById('online-seat');
  const statusLine = document.getElementById('online-status');
  const keysButton = document.getElementById('keys-button');
  const shareButton = document.getElementById('share-game');
  const sharePanel = document.getElementById('share');
  const shareLink = document.getElementById('share-link');
  const copyShare = document.getElementById('copy-share');
  const gifButton = document.getElementById('save-gif');
  const gifPanel = document.getElementById('gif');
  const gifLink = document.getElementById('gif-link');

  function say(text) {
    message.textContent = text;
    message.hidden = false;
  }

  const hasCanvas = typeof canvas.getContext === 'function';
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function' || !hasCanvas) {
    canvas.hidden = true;
    fullscreenButton.hidden = true;
    gameButton.hidden = true;
    keysButton.hidden = true;
    say('Tarven needs a browser with WebAssembly and the canvas; this one has ' +
        (hasCanvas ? 'no WebAssembly' : 'no canvas') + '.');
    return;
  }

  const asked = new URLSearchParams(location.search);
  // The picture goes on the canvas through the graphics card, or drawn by the game on a
  // 2D canvas (tarven-screen.js), as the browser's card makes cheaper or ?renderer=webgl
  // or ?renderer=canvas chooses; a lost graphics context given up puts a new canvas
  // element in the old one's place.
  const screen = TarvenScreen.open(canvas, (fresh) => {
    canvas = fresh;
    Module.canvas = fresh;
    canvas.addEventListener('pointerdown', () => canvas.focus());
  }, asked.get('renderer') || '');
  let changed = false;  // the game showed something new since the last frame

  // The gamepads, read at each frame.
  const pads = TarvenPads.create({
    button: (slot, button, down) => Module._tarven_pad_button(slot, button, down ? 1 : 0),
    stick: (slot, x, y) => Module._tarven_pad_stick(slot, x, y),
    tick: () => Module._tarven_pad_tick(),
  });

  // Frames follow the display: what changed since the last one goes on the canvas.
  function frame() {
    requestAnimationFrame(frame);
    if (!Module.calledRun) return;
    pads.poll();
    const now = changed;
    changed = false;
    screen.frame(now);
  }

  function isFullscreen() { return Boolean(document.fullscreenElement || document.webkitFullscreenElement); }

  function leaveFullscreen() {
    if (document.exitFullscreen) document.exitFullscreen().catch(() => {});
    else if (document.webkitExitFullscreen) document.webkitExitFullscreen();
  }

  function toggleFullscreen() {
    if (isFullscreen()) {
      leaveFullscreen();
      return;
    }
    const page = document.documentElement;
    if (page.requestFullscreen) page.requestFullscreen().catch(() => {});
    else if (page.webkitRequestFullscreen) page.webkitRequestFullscreen();
    canvas.focus();
  }

  // Sound: browsers start it only after a press or a click, so the first one makes the
  // audio node; until then the game plays silent at the same pace.
  const kAudioFrames = 1024;
  let audio = null;

  function startSound() {
    if (audio) {
      if (audio.state === 'suspended' && !document.hidden) audio.resume().catch(() => {});
      return;
    }
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType || !Module.calledRun) return;
    try {
      try {
        audio = new AudioContextType({ latencyHint: 'interactive', sampleRate: 48000 });
      } catch (e) {
        audio = new AudioContextType();
      }
      const node = audio.createScriptProcessor(kAudioFrames, 0, 1);
      if (!Module._tarven_speaker_start(audio.sampleRate, kAudioFrames)) throw new Error('no speaker');
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer.getChannelData(0);
        const at = Module._tarven_speaker_render(out.length) >> 2;
        if (at) out.set(Module.HEAPF32.subarray(at, at + out.length));
        else out.fill(0);
      };
      node.connect(audio.destination);
      if (audio.state === 'suspended') audio.resume().catch(() => {});
    } catch (e) {
      audio = null;  // no sound, the same game
    }
  }

  document.addEventListener('visibilitychange', () => {
    if (!audio) return;
    if (document.hidden) audio.suspend().catch(() => {});
    else audio.resume().catch(() => {});
  });

  window.addEventListener('keydown', startSound, true);
  window.addEventListener('pointerdown', startSound, true);
  // Some browsers start sound only at the end of a touch.
  window.addEventListener('touchend', startSound, true);
  canvas.addEventListener('pointerdown', () => canvas.focus());
  message.addEventListener('pointerdown', () => canvas.focus());
  fullscreenButton.addEventListener('click', () => toggleFullscreen());
  // The buttons show while the mouse moves and rest a few seconds after (on a touch
  // screen they stay).
  let buttonTimer = 0;
  const cornerButtons = [fullscreenButton, gameButton, keysButton];
  function wakeButton() {
    for (const button of cornerButtons) button.classList.remove('resting');
    clearTimeout(buttonTimer);
    buttonTimer = setTimeout(() => {
      if (menu.hidden) for (const button of cornerButtons) button.classList.add('resting');
    }, 3000);
  }
  keysButton.addEventListener('click', () => {
    if (Module.calledRun) Module._tarven_toggle_overlay();
  });

  // A touch screen: its controls, shown once the page knows it is on one (a coarse pointer
  // and no hover, or a first touch), and kept from scrolling, zooming and selecting.
  const controls = TarvenControls.create({
    yellow: document.getElementById('controls-yellow'),
    green: document.getElementById('controls-green'),
  }, (code) => {
    if (Module.calledRun) Module._tarven_press(code, 0);
  });
  function onTouchScreen() {
    document.documentElement.classList.add('touch');
  }
  if (matchMedia('(pointer: coarse)').matches || (navigator.maxTouchPoints > 0 && !matchMedia('(hover: hover)').matches)) {
    onTouchScreen();
  }
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') onTouchScreen();
  }, true);

  // The screen stays awake while a game goes on, where the browser can (Screen Wake Lock);
  // the browser lets it go while the page is hidden, and it is asked for again on return.
  let wakeLock = null, wantAwake = false;
  function keepAwake(awake) {
    wantAwake = awake;
    if (!awake) {
      if (wakeLock && wakeLock !== 'asking') wakeLock.release().catch(() => {});
      if (wakeLock !== 'asking') wakeLock = null;  // else let go once it comes
    } else if (!wakeLock && navigator.wakeLock && !document.hidden) {
      wakeLock = 'asking';
      navigator.wakeLock.request('screen').then((lock) => {
        wakeLock = lock;
        lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
        if (!wantAwake) keepAwake(false);
      }, () => { wakeLock = null; });
    }
  }
  document.addEventListener('visibilitychange', () => {
    if (!document.hidden && wantAwake) keepAwake(true);
  });

  // Who plays the next game, in the names the game knows (computer/ComputerChoice.h), and
  // recorded games: the game's own at its end, to save, and one from a file, to watch.
  function newGame(players, strength) {
    menu.hidden = true;
    canvas.focus();
    Module.ccall('tarven_new_game', null, ['string', 'string'], [players, strength]);
  }

  function watch(text) {
    menu.hidden = true;
    menuNote.textContent = '';
    canvas.focus();
    const bytes = new TextEncoder().encode(text);
    const at = Module._tarven_recording_buffer(bytes.length);
    Module.HEAPU8.set(bytes, at);
    Module._tarven_watch();
  }

  // A file's name of the time it is now, as 2027-01-02_21-30-05.tarven.
  function fileName(extension) {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}_` +
      `${two(now.getHours())}-${two(now.getMinutes())}-${two(now.getSeconds())}.${extension}`;
  }

  function gameEnded(recording) {
    if (!recording) return;
    if (saveLink.href) URL.revokeObjectURL(saveLink.href);
    saveLink.href = URL.createObjectURL(new Blob([recording], { type: 'text/plain' }));
    saveLink.download = fileName('tarven');
    saveLink.hidden = false;
  }

  // The last 10 seconds on screen as an animated GIF, offered as a file to save.
  gifButton.addEventListener('click', async () => {
    if (!Module.calledRun) return;
    gifButton.disabled = true;
    try {
      const gif = await TarvenGif.make();
      if (!gif) {
        menuNote.textContent = 'Nothing has been shown yet to make a picture of.';
        return;
      }
      if (gifLink.href) URL.revokeObjectURL(gifLink.href);
      gifLink.href = URL.createObjectURL(new Blob([gif.bytes], { type: 'image/gif' }));
      gifLink.download = fileName('gif');
      gifLink.textContent = `the picture of the last ${(gif.centiseconds / 100).toFixed(1)} s ` +
        `(${Math.ceil(gif.bytes.length / 1024)} KB)`;
      gifPanel.hidden = false;
    } catch (error) {
      menuNote.textContent = `The picture could not be made: ${error.message}.`;
    } finally {
      gifButton.disabled = false;
    }
  });

  // Share this game: the one just played, or the one being watched, as a link that plays it.
  let shareText = null;
  function shareable(text) {
    shareText = text;
    shareButton.hidden = false;
    sharePanel.hidden = true;
  }
  shareButton.addEventListener('click', async () => {
    if (!shareText) return;
    const link = await TarvenLinks.linkOf(shareText);
    shareLink.href = link;
    shareLink.textContent = link;
    sharePanel.hidden = false;
  });
  copyShare.addEventListener('click', () => {
    const done = (words) => { copyShare.textContent = words; };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(shareLink.href).then(() => done('Copied'), () => done('Select the link to copy it'));
    } else {
      done('Select the link to copy it');
    }
  });
  // A page opened at a game's link plays that game.
  async function watchLink(hash) {
    try {
      watch(await TarvenLinks.textOfLink(hash));
    } catch (error) {
      menuNote.textContent = `That link's game is damaged: ${error.message}.`;
      menu.hidden = false;
    }
  }
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#game=')) watchLink(location.hash);
  });

  // Online play through a relay: the page's own address serves one at /play, unless
  // ?server=ws://... names another, or the build did (TARVEN_WEB_RELAY). A seat is kept
  // for the tab (sessionStorage, by room code) and for the browser (localStorage, by room
  // code and role), so that a reload, or the link opened again in a new tab after the tab
  // was closed, takes it back. A seat a live tab of this browser plays in is not taken
  // from it: each tab answers for its own on a BroadcastChannel.
  function relayAddress() {
    const built = document.querySelector('meta[name="tarven-relay"]');
    return asked.get('server') || (built && built.content) ||
      `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}`;
  }
  const seatKey = (code) => `tarven-seat-${code}`;
  const browserSeatKey = (code, role) => `tarven-seat-${code}-${role}`;
  const kSeatDays = 1;  // a seat older than this is of a room long gone
  const stores = () => {
    const all = [];
    for (const name of ['sessionStorage', 'localStorage']) {
      try {
        if (window[name]) all.push(window[name]);
      } catch (e) {
        // a browser that keeps nothing there
      }
    }
    return all;
  };
  function readSeat(store, key) {
    try {
      const seat = JSON.parse(store.getItem(key) || 'null');
      if (!seat || (seat.role !== 'maker' && seat.role !== 'guest') || !seat.token) return null;
      if (seat.kept && Date.now() - seat.kept > kSeatDays * 86400000) return null;
      return seat;
    } catch (e) {
      return null;
    }
  }
  // The seats kept in room `code`: the tab's first, then the browser's.
  function keptSeats(code) {
    const seats = [];
    for (const store of stores()) {
      const keys = store === window.sessionStorage ? [seatKey(code)] : ['guest', 'maker'].map((r) => browserSeatKey(code, r));
      for (const key of keys) {
        const seat = readSeat(store, key);
        if (seat && !seats.some((s) => s.token === seat.token)) seats.push(seat);
      }
    }
    return seats;
  }
  function keepSeat(code, seat) {
    const kept = JSON.stringify({ ...seat, kept: Date.now() });
    for (const store of stores()) {
      try {
        store.setItem(store === window.sessionStorage ? seatKey(code) : browserSeatKey(code, seat.role), kept);
      } catch (e) {
        // a browser that keeps nothing: a reload joins again instead
      }
    }
  }
  function forgetSeat(code) {
    for (const store of stores()) {
      try {
        for (const key of [seatKey(code), browserSeatKey(code, 'guest'), browserSeatKey(code, 'maker')]) store.removeItem(key);
      } catch (e) {
        // nothing was kept
      }
    }
  }
  let playingSeat = '';  // the token of the seat this tab plays in
  const seatsChannel = typeof BroadcastChannel === 'function' ? new BroadcastChannel('tarven-seats') : null;
  if (seatsChannel) {
    seatsChannel.onmessage = (event) => {
      const asking = event.data && event.data.asking;
      if (Array.isArray(asking) && playingSeat && asking.includes(playingSeat)) seatsChannel.postMessage({ playing: playingSeat });
    };
  }
  // The seats of `seats` that no live tab of this browser plays in; the tabs have a moment
  // to say so.
  function freeSeats(seats) {
    if (!seatsChannel || seats.length === 0) return Promise.resolve(seats);
    return new Promise((resolve) => {
      const taken = new Set();
      const listen = (event) => { if (event.data && event.data.playing) taken.add(event.data.playing); };
      seatsChannel.addEventListener('message', listen);
      seatsChannel.postMessage({ asking: seats.map((s) => s.token) });
      setTimeout(() => {
        seatsChannel.removeEventListener('message', listen);
        resolve(seats.filter((s) => !taken.has(s.token)));
      }, 300);
    });
  }
  // The page's address says what a reload is to find: the room, watched or not.
  function showInAddress(params) {
    const query = new URLSearchParams(location.search);
    for (const name of ['online', 'room', 'watch']) query.delete(name);
    for (const [name, value] of Object.entries(params)) query.set(name, value);
    const search = query.toString().replace(/=(&|$)/g, '$1');
    history.replaceState(history.state, '', `${location.pathname}${search ? `?${search}` : ''}${location.hash}`);
  }

  let room = null;  // the code of the room asked for or played in
  // Offline, the page plays all but online games from the files its worker keeps.
  function playOnline(role, code = '', token = '', server = relayAddress()) {
    if (navigator.onLine === false) {
      menuNote.textContent = 'Online play needs the network, and there is none now.';
      menu.hidden = false;
      return;
    }
    menu.hidden = true;
    canvas.focus();
    room = code;
    Module.ccall('tarven_play_online', null, ['string', 'string', 'string', 'string'], [role, server, code, token]);
  }
  const roleWords = { maker: 'You play Yellow.', guest: 'You play Green.', watcher: 'You are watching.' };
  // The invitation: this page's own address, which serves the game, naming the relay when
  // it is not the page's own.
  function linkTo(code) {
    const server = asked.get('server');
    return `${location.origin}${location.pathname}?room=${code}${server ? `&server=${server}` : ''}`;
  }
  function onlineSeated(role, code, token, url) {
    room = code;
    playingSeat = role === 'watcher' ? '' : token;
    if (role !== 'watcher') keepSeat(code, { role, token, url });
    const link = linkTo(code);
    showInAddress(role === 'watcher' ? { room: code, watch: '' } : { room: code });
    invitation.hidden = role !== 'maker';
    roomLink.href = link;
    roomLink.textContent = link;
    roomCode.textContent = code;
    copyButton.textContent = 'Copy the link';
    onlineSeat.textContent = `Room ${code}. ${roleWords[role] || ''}`;
    onlinePanel.hidden = false;
  }
  // What the link does; the game's status says it over the picture too, while it holds
  // the game up.
  function onlineStatus(line) {
    statusLine.textContent = line;
    onlinePanel.hidden = false;
    onlinePanel.classList.toggle('playing', line.startsWith('playing') || line.startsWith('watching'));
  }
  // The seat is kept when it could not be taken back for want of the relay: a reload
  // tries again.
  function onlineEnded(seatKept) {
    if (room && !seatKept) forgetSeat(room);
    room = null;
    playingSeat = '';
    onlinePanel.hidden = true;
    invitation.hidden = true;
    onlineSeat.textContent = '';
    statusLine.textContent = '';
    if (!seatKept) showInAddress({});
  }
  copyButton.addEventListener('click', () => {
    const done = (words) => {
      copyButton.textContent = words;
      canvas.focus();
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(roomLink.href).then(() => done('Copied'), () => done('Select the link to copy it'));
    } else {
      done('Select the link to copy it');
    }
  });
  document.getElementById('play-online').addEventListener('click', () => playOnline('maker'));

  gameButton.addEventListener('click', () => {
    menu.hidden = !menu.hidden;
    if (menu.hidden) canvas.focus();
  });
  menu.addEventListener('submit', (event) => {
    event.preventDefault();
    newGame(document.getElementById('players').value, document.getElementById('strength').value);
  });
  document.getElementById('watch').addEventListener('change', (event) => {
    const file = event.target.files[0];
    if (file) file.text().then(watch);
    event.target.value = '';
  });
  window.addEventListener('pointermove', wakeButton);
  wakeButton();
  document.addEventListener('fullscreenchange', () => canvas.focus());

  // Over the graphics card's picture, the open overlay goes on a 2D canvas of its own, as
  // the game drew it over the held picture; the pointer goes through it to the game's.
  let cover = null;
  function overlayPicture(x, y, width, height, address) {
    if (width === 0) {
      if (cover) cover.hidden = true;
      return;
    }
    if (!cover) {
      cover = document.createElement('canvas');
      cover.id = 'overlay';
      cover.setAttribute('aria-hidden', 'true');
    }
    if (cover.previousElementSibling !== canvas) canvas.after(cover);
    cover.width = canvas.width;  // cleared, at the size of the canvas below
    cover.height = canvas.height;
    cover.hidden = false;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, address, width * height * 4);
    cover.getContext('2d').putImageData(new ImageData(pixels, width, height), x, y);
  }

  // What the game calls on the page.
  window.TarvenPage = {
    overlayPicture,
    pictureChanged() {
      changed = true;
    },
    showMessage: say,
    // The buttons of the phase on screen, as the game lists them (web/TouchControls.h);
    // none between games.
    showControls(text) {
      controls.show(text);
      keepAwake(text !== '');
    },
    hideMessage() {
      message.hidden = true;
      canvas.focus();
    },
    // The overlay's keys, in words, while it is open.
    showKeys(text) {
      keysHelp.textContent = text;
      keysHelp.hidden = false;
    },
    hideKeys() {
      keysHelp.hidden = true;
    },
    // Whether this browser has not seen the page before; from now on it has.
    firstVisit() {
      try {
        if (localStorage.getItem('tarven-visited')) return false;
        localStorage.setItem('tarven-visited', '1');
      } catch (e) {
        // a browser that keeps nothing: every visit is its first
      }
      return true;
    },
    isFullscreen,
    toggleFullscreen,
    leaveFullscreen,
    // A game ended, with its recording to save (none for a game watched).
    gameEnded,
    // A game that can be shared: the one just played, or the one being watched.
    shareable,
    cannotWatch(why) {
      menuNote.textContent = `That file cannot be watched: ${why}.`;
      menu.hidden = false;
    },
    // An online game: one to make (F1's menu), its seat taken, what its link is doing, its end.
    playOnline: () => playOnline('maker'),
    onlineSeated,
    onlineStatus,
    onlineEnded,
  };

  // ?players=green&strength=hard: the first game's players, for a link to give. The game
  // takes the names it knows, and the usual strength for a name it does not; the first
  // game is two people's already. ?online makes a room at once; ?room=CODE joins it as
  // Green (or takes the tab's seat in it back), and with &watch watches it.
  window.Module = {
    canvas,
    onRuntimeInitialized: async () => {
      const code = asked.get('room');
      const players = asked.get('players');
      if (location.hash.startsWith('#game=')) watchLink(location.hash);
      else if (code !== null && asked.has('watch')) playOnline('watcher', code);
      else if (code !== null) {
        const [seat] = await freeSeats(keptSeats(code));
        if (seat) playOnline(seat.role, code, seat.token, seat.url);
        else playOnline('guest', code);
      } else if (asked.has('online')) playOnline('maker');
      else if (players && players !== 'none') newGame(players, asked.get('strength') ?? '');
    },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: () => say('Tarven stopped with an error; reload the page to play again.'),
  };

  // The worker that keeps the build's files for the page offline (tarven-worker.js, made
  // with the build); an address it cannot serve from (a file, a browser without one)
  // plays online only.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('tarven-worker.js').catch((error) => console.warn(`no offline play: ${error.message}`));
  }

  canvas.focus();
  requestAnimationFrame(frame);
  const game = document.createElement('script');
  game.src = 'tarven.js';
  game.onerror = () => say('The game could not be loaded (tarven.js).');
  document.body.appendChild(game);
})();
