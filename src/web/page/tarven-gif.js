// The page's animated picture of the last ten seconds: the game says what each frame draws
// (the same frames as the desktop's `--gif`), and gifenc, an npm package (MIT) the build puts
// beside the page as gifenc.esm.js, encodes them.
'use strict';

window.TarvenGif = (function () {
  let library = null;
  let making = null;  // the file being made, while the game hands over its frames

  return {
    // The last ten seconds as a GIF: { bytes, centiseconds, frames }, or null when the game
    // has shown nothing yet.
    async make() {
      library ??= import('./gifenc.esm.js');
      const { GIFEncoder } = await library;
      const gif = GIFEncoder({ auto: false, initialCapacity: 1 << 20 });
      gif.writeHeader();
      const state = { gif, frames: 0 };
      making = state;
      let centiseconds = 0;
      try {
        centiseconds = Module._tarven_save_gif();
      } finally {
        making = null;
      }
      if (!centiseconds) return null;
      gif.finish();
      return { bytes: gif.bytes(), centiseconds, frames: state.frames };
    },
    // One frame from the game: where its colour indices are in the game's memory, the
    // rectangle they cover, where its 256 colours are (3 bytes each), how long it lasts
    // (centiseconds) and its transparent index (-1: none). The first covers the canvas.
    frame(at, left, top, width, height, coloursAt, delay, transparent) {
      if (!making) return false;
      const { gif } = making;
      const heap = Module.HEAPU8;
      const palette = [];
      for (let i = 0; i < 256; ++i) {
        const c = coloursAt + 3 * i;
        palette.push([heap[c], heap[c + 1], heap[c + 2]]);
      }
      const first = making.frames === 0;
      const start = gif.bytesView().length;
      gif.writeFrame(heap.subarray(at, at + width * height), width, height, {
        first, palette, delay: delay * 10, transparent: transparent >= 0, transparentIndex: transparent,
        dispose: 1, repeat: 0,
      });
      // gifenc puts every frame at the canvas's corner; the image descriptor after the
      // 8 bytes of the graphic control extension takes the frame's place.
      if (!first) {
        const bytes = gif.bytesView();
        if (bytes[start + 8] !== 0x2c) return false;
        bytes[start + 9] = left & 0xff;
        bytes[start + 10] = left >> 8;
        bytes[start + 11] = top & 0xff;
        bytes[start + 12] = top >> 8;
      }
      ++making.frames;
      return true;
    },
  };
})();
