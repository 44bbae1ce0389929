// The page's side of the web build: the canvas, fullscreen, the audio node and the
// messages. The game (tarven.js and tarven.wasm) decides what they show and play and calls
// in through the TarvenPage object; this script loads it once the browser is found able.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const fullscreenButton = document.getElementById('fullscreen');

  function say(text) {
    message.textContent = text;
    message.hidden = false;
  }

  const context = canvas.getContext ? canvas.getContext('2d', { alpha: false }) : null;
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function' || !context) {
    canvas.hidden = true;
    fullscreenButton.hidden = true;
    say('Tarven needs a browser with WebAssembly and the canvas; this one has ' +
        (context ? 'no WebAssembly' : 'no canvas') + '.');
    return;
  }

  // The picture goes through two stages, as on the desktop: a whole-number
  // nearest-neighbour upscale, then a smooth scale into the 4:3 area. Every game pixel so
  // comes out the same size, sharp but for a one-pixel seam.
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;
  const sourceContext = source.getContext('2d');
  const upscale = document.createElement('canvas');
  const upscaleContext = upscale.getContext('2d');

  let picture = 0;       // the game's RGBA picture in its memory
  let changed = false;   // a picture not drawn yet
  let layout = null;     // [x, y, width, height, upscale width, upscale height]

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (layout && canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    const at = Module._tarven_layout(width, height) >> 2;
    layout = Array.from(Module.HEAP32.subarray(at, at + 6));
    if (upscale.width !== layout[4] || upscale.height !== layout[5]) {
      upscale.width = layout[4];
      upscale.height = layout[5];
    }
    return true;
  }

  function draw() {
    const [x, y, width, height, upWidth, upHeight] = layout;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, picture, 320 * 200 * 4);
    sourceContext.putImageData(new ImageData(pixels, 320, 200), 0, 0);
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (upWidth === width && upHeight === height) {
      context.imageSmoothingEnabled = false;
      context.drawImage(source, x, y, width, height);
    } else {
      upscaleContext.imageSmoothingEnabled = false;
      upscaleContext.drawImage(source, 0, 0, upWidth, upHeight);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'high';
      context.drawImage(upscale, x, y, width, height);
    }
  }

  // Frames follow the display; a picture is drawn again only when it changed or the
  // canvas did.
  function frame() {
    requestAnimationFrame(frame);
    if (!Module.calledRun) return;
    const resized = fitCanvas();
    if (!picture || !(changed || resized)) return;
    changed = false;
    draw();
    if (TarvenPage.firstFrameAt === null) TarvenPage.firstFrameAt = performance.now();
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
  canvas.addEventListener('pointerdown', () => canvas.focus());
  message.addEventListener('pointerdown', () => canvas.focus());
  fullscreenButton.addEventListener('click', () => toggleFullscreen());
  // The button shows while the mouse moves and rests a few seconds after.
  let buttonTimer = 0;
  function wakeButton() {
    fullscreenButton.classList.remove('resting');
    clearTimeout(buttonTimer);
    buttonTimer = setTimeout(() => fullscreenButton.classList.add('resting'), 3000);
  }
  window.addEventListener('pointermove', wakeButton);
  wakeButton();
  document.addEventListener('fullscreenchange', () => canvas.focus());

  window.TarvenPage = {
    firstFrameAt: null,
    present(address) {
      picture = address;
      changed = true;
    },
    showMessage: say,
    hideMessage() {
      message.hidden = true;
      canvas.focus();
    },
    isFullscreen,
    toggleFullscreen,
    leaveFullscreen,
  };

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: () => say('Tarven stopped with an error; reload the page to play again.'),
  };

  canvas.focus();
  requestAnimationFrame(frame);
  const game = document.createElement('script');
  game.src = 'tarven.js';
  game.onerror = () => say('The game could not be loaded (tarven.js).');
  document.body.appendChild(game);
})();
