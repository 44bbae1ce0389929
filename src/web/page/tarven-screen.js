// How the game's picture gets onto the page's canvas, in one of two ways.
//
// With WebGL2 the graphics card keeps the 320 x 200 palette indices and the 256 colours
// apart, and the game sends only what of them changed: the twinkle changes colours alone,
// so most frames send the 768 bytes of the palette. A shader looks the colours up and
// scales as the CPU scaler (platform/SharpScaler.cpp) does, in the same whole numbers, so
// the picture is the same to the last bit: each output pixel takes a source pixel alone,
// or where a source pixel's edge falls inside it, two mixed by weights out of 256, across
// and then down, every sum rounded down. The canvas keeps its pixels between frames, and
// only the tiles of the picture that can show something new are drawn again: those
// repainted, and those that hold a colour that changed (web/CardScreen.h).
//
// Without WebGL2, with WebGL2 done on the CPU, or once its context is lost for good, the
// game scales on the CPU into its own memory and says which rectangles changed, and only those are put on a 2D canvas.
'use strict';

window.TarvenScreen = (function () {
  const kVertexShader = `#version 300 es
// The corners of the rectangles of the screen to draw again, in screen pixels, each with the
// way out of its rectangle: grown by one and a half canvas pixels a side, a rectangle takes
// in every canvas pixel that mixes in one of its source pixels, whose centre lies less than
// a canvas pixel from it, as the blow-up's pixels are no larger. (One draw of many
// triangles: a graphics card done in software pays for every draw, and an instance is one.)
in vec4 corner;  // x, y, then -1 or 1 across and down
uniform ivec2 size;  // the 4:3 area in canvas pixels
void main() {
  vec2 area = vec2(size);
  vec2 at = corner.xy * area / vec2(320.0, 200.0) + corner.zw * 1.5;
  gl_Position = vec4(at.x / area.x * 2.0 - 1.0, 1.0 - at.y / area.y * 2.0, 0.0, 1.0);
}`;

  const kFragmentShader = `#version 300 es
precision highp float;
precision highp int;
uniform highp usampler2D indices;  // 320 x 200, one byte a pixel
uniform highp usampler2D palette;  // 256 x 1, 8-bit red, green, blue
uniform highp usampler2D across;   // by canvas column of the area, its tap (see taps)
uniform highp usampler2D down;     // by canvas row of the area, its tap
uniform ivec2 origin;  // the 4:3 area's left column, and its top row as gl_FragCoord counts rows
out vec4 colour;

ivec3 at(int x, int y) {
  int index = int(texelFetch(indices, ivec2(x, y), 0).r);
  return ivec3(texelFetch(palette, ivec2(index, 0), 0).rgb);
}

// The CPU scaler's mix: each channel a * (256 - w) + b * w, rounded down.
ivec3 mixed(ivec3 a, ivec3 b, int weight) { return (a * (256 - weight) + b * weight) >> 8; }

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec3 column = ivec3(texelFetch(across, ivec2(pixel.x - origin.x, 0), 0).rgb);
  ivec3 row = ivec3(texelFetch(down, ivec2(origin.y - pixel.y, 0), 0).rgb);
  // Most canvas pixels show one source pixel alone: they look up one colour, not four.
  ivec3 upper = at(column.x, row.x);
  if (column.z != 0) upper = mixed(upper, at(column.y, row.x), column.z);
  if (row.z != 0) {
    ivec3 lower = at(column.x, row.y);
    if (column.z != 0) lower = mixed(lower, at(column.y, row.y), column.z);
    upper = mixed(upper, lower, row.z);
  }
  colour = vec4(vec3(upper) / 255.0, 1.0);
}`;

  // SharpScaler::taps, for the shader to look up (a graphics card done in software divides
  // slowly): output pixel x samples the blow-up (source * factor pixels) at
  // u = (x + 1/2) * big / span - 1/2 (span: the output's size), between its pixels floor(u)
  // and floor(u) + 1, in whole numbers over 2 * span; each output pixel's source pixels a
  // and b, and b's weight out of 256, three numbers a pixel.
  function taps(span, source, factor) {
    const big = source * factor;
    const denominator = 2 * span;
    const result = new Uint16Array(3 * span);
    for (let x = 0; x < span; x++) {
      const numerator = (2 * x + 1) * big - span;
      let left = Math.floor(numerator / denominator);
      let remainder = numerator - left * denominator;
      if (left < 0) left = 0, remainder = 0;
      if (left >= big - 1) left = big - 1, remainder = 0;
      const a = Math.floor(left / factor);
      const b = Math.floor(Math.min(left + 1, big - 1) / factor);
      const weight = Math.floor((remainder * 256 + Math.floor(denominator / 2)) / denominator);
      const tap = a === b || weight === 0 ? [a, a, 0] : weight >= 256 ? [b, b, 0] : [a, b, weight];
      result.set(tap, 3 * x);
    }
    return result;
  }

  // How long a lost context may take to come back before the page draws on the CPU.
  const kRestoreWaitMs = 3000;

  // The canvas's size in device pixels; true if it changed.
  function sized(canvas, force) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (!force && canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }

  function fit(canvas) {
    const at = Module._tarven_fit_canvas(canvas.width, canvas.height) >> 2;
    const [x, y, width, height, address, factorX, factorY] = Module.HEAP32.subarray(at, at + 7);
    return { x, y, width, height, address, factorX, factorY };
  }

  // The CPU's picture on a 2D canvas: the rectangles that changed, put from the game's memory.
  function onCanvas(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    if (!context) return null;
    let picture = null;
    return {
      frame(changed) {
        const resized = sized(canvas, !picture);
        if (!(changed || resized)) return;
        if (resized) {
          context.fillStyle = '#000';
          context.fillRect(0, 0, canvas.width, canvas.height);
          picture = fit(canvas);
        }
        // A view of the game's memory, made anew when the memory has grown.
        if (!picture.image || picture.image.data.buffer !== Module.HEAPU8.buffer) {
          const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, picture.address, picture.width * picture.height * 4);
          picture.image = new ImageData(pixels, picture.width, picture.height);
        }
        const at = Module._tarven_take_changes() >> 2;
        const count = Module.HEAP32[at];
        const rects = Module.HEAP32.subarray(at + 1, at + 1 + 4 * count);
        for (let i = 0; i < rects.length; i += 4) {
          context.putImageData(picture.image, picture.x, picture.y, rects[i], rects[i + 1], rects[i + 2], rects[i + 3]);
        }
      },
    };
  }

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
  }

  // The programme, the two textures, the rectangles' buffer and the uniforms' places; null
  // if the card cannot.
  function build(gl) {
    const program = gl.createProgram();
    gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, kVertexShader));
    gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, kFragmentShader));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    const texture = (unit, format, width, height) => {
      const t = gl.createTexture();
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texStorage2D(gl.TEXTURE_2D, 1, format, width, height);
      // Integer textures are read whole, texel by texel.
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    };
    const indices = texture(0, gl.R8UI, 320, 200);
    const palette = texture(1, gl.RGB8UI, 256, 1);
    gl.useProgram(program);
    gl.uniform1i(gl.getUniformLocation(program, 'indices'), 0);
    gl.uniform1i(gl.getUniformLocation(program, 'palette'), 1);
    gl.uniform1i(gl.getUniformLocation(program, 'across'), 2);
    gl.uniform1i(gl.getUniformLocation(program, 'down'), 3);
    gl.bindVertexArray(gl.createVertexArray());
    const rects = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, rects);
    const corner = gl.getAttribLocation(program, 'corner');
    gl.enableVertexAttribArray(corner);
    gl.vertexAttribPointer(corner, 4, gl.SHORT, false, 8, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    if (gl.getError() !== gl.NO_ERROR) return null;
    return {
      indices,
      palette,
      origin: gl.getUniformLocation(program, 'origin'),
      size: gl.getUniformLocation(program, 'size'),
      taps: [],
      // The taps of an area of a new size.
      fit(picture) {
        for (const old of this.taps) gl.deleteTexture(old);
        this.taps = [];
        for (const [unit, span, source, factor] of [[2, picture.width, 320, picture.factorX],
          [3, picture.height, 200, picture.factorY]]) {
          const t = gl.createTexture();
          this.taps.push(t);
          gl.activeTexture(gl.TEXTURE0 + unit);
          gl.bindTexture(gl.TEXTURE_2D, t);
          gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGB16UI, span, 1);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, span, 1, gl.RGB_INTEGER, gl.UNSIGNED_SHORT, taps(span, source, factor));
        }
      },
    };
  }

  // The graphics card's picture. `giveUp` is called once the card cannot go on.
  function onCard(canvas, giveUp) {
    // The drawing buffer is kept between frames, as a 2D canvas's pixels are: a frame
    // with nothing new draws nothing, and the canvas can still be copied or saved then.
    const gl = canvas.getContext('webgl2', {
      alpha: false, depth: false, stencil: false, antialias: false, preserveDrawingBuffer: true,
    });
    if (!gl) return null;
    let card = build(gl);
    if (!card) return null;
    let picture = null;
    let lost = false, gone = false, waiting = 0;
    const stop = () => {
      gone = true;
      giveUp();
    };
    canvas.addEventListener('webglcontextlost', (event) => {
      event.preventDefault();  // asks for it back
      lost = true;
      waiting = setTimeout(stop, kRestoreWaitMs);
    });
    canvas.addEventListener('webglcontextrestored', () => {
      clearTimeout(waiting);
      if (gone) return;  // too late: a 2D canvas has taken its place
      card = build(gl);
      if (!card) {
        stop();
        return;
      }
      lost = false;
      picture = null;  // the new context has nothing yet: all of it again
      Module._tarven_present_on_card(1);
    });
    Module._tarven_present_on_card(1);

    // The corners of the rectangles to draw again, as the vertex shader reads them: two
    // triangles a rectangle, four numbers a corner.
    let corners = new Int16Array(24 * 64);
    const kCorners = [[0, 0], [1, 0], [0, 1], [0, 1], [1, 0], [1, 1]];

    function addRect(n, x, y, width, height) {
      if (corners.length < 24 * (n + 1)) {
        const more = new Int16Array(2 * corners.length);
        more.set(corners);
        corners = more;
      }
      let i = 24 * n;
      for (const [across, down] of kCorners) {
        corners[i++] = x + across * width;
        corners[i++] = y + down * height;
        corners[i++] = 2 * across - 1;
        corners[i++] = 2 * down - 1;
      }
    }

    // Sends what the card lacks; the count of rectangles to draw again, in `corners`.
    function send(whole) {
      const at = Module._tarven_take_card_changes() >> 2;
      const [palette, indices, colours, count] = Module.HEAP32.subarray(at, at + 4);
      const rects = Module.HEAP32.subarray(at + 4, at + 4 + 4 * count);
      if (count > 0) {
        gl.activeTexture(gl.TEXTURE0);
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 320);
        for (let i = 0; i < rects.length; i += 4) {
          const [x, y, width, height] = rects.subarray(i, i + 4);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, width, height, gl.RED_INTEGER, gl.UNSIGNED_BYTE,
            Module.HEAPU8, indices + 320 * y + x);
        }
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 0);
      }
      if (palette) {
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGB_INTEGER, gl.UNSIGNED_BYTE, Module.HEAPU8, colours);
      }
      if (whole) {
        addRect(0, 0, 0, 320, 200);
        return 1;
      }
      const from = at + 4 + 4 * count;
      const drawn = Module.HEAP32[from];
      const again = Module.HEAP32.subarray(from + 1, from + 1 + 4 * drawn);
      for (let n = 0; n < drawn; n++) addRect(n, again[4 * n], again[4 * n + 1], again[4 * n + 2], again[4 * n + 3]);
      return drawn;
    }

    return {
      frame(changed) {
        if (lost) return;
        const resized = sized(canvas, !picture);
        if (resized) {
          picture = fit(canvas);
          card.fit(picture);
        }
        if (!(changed || resized)) return;
        const count = send(resized);
        if (count === 0) return;
        if (resized) {
          // A canvas of a new size starts blank: the letterbox, then all of the picture.
          gl.viewport(0, 0, canvas.width, canvas.height);
          gl.clearColor(0, 0, 0, 1);
          gl.clear(gl.COLOR_BUFFER_BIT);
        }
        const bottom = canvas.height - picture.y - picture.height;
        gl.viewport(picture.x, bottom, picture.width, picture.height);
        gl.uniform2i(card.origin, picture.x, canvas.height - 1 - picture.y);
        gl.uniform2i(card.size, picture.width, picture.height);
        gl.bufferData(gl.ARRAY_BUFFER, corners, gl.STREAM_DRAW, 0, 24 * count);
        gl.drawArrays(gl.TRIANGLES, 0, 6 * count);
      },
    };
  }

  // A canvas element in the old one's place, with its attributes: a canvas that had a
  // WebGL context can never have a 2D one.
  function replaced(canvas) {
    const fresh = document.createElement('canvas');
    for (const { name, value } of canvas.attributes) fresh.setAttribute(name, value);
    const focused = document.activeElement === canvas;
    canvas.replaceWith(fresh);
    if (focused) fresh.focus();
    return fresh;
  }

  // The drivers that do a graphics card's work on the CPU, by the names they give.
  const kSoftwareRenderers = /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i;

  // Whether the graphics card is the cheaper way: WebGL2 done on the CPU (a machine without
  // a card) costs the page's main thread several times a 2D canvas's, as the browser reads
  // each changed frame back. The browser says so by turning down a context that must not
  // have a "major performance caveat"; a browser told to take its software driver as safe
  // (chromium's --enable-unsafe-swiftshader) does not, and its driver's name tells. Asked
  // of a canvas of its own, since a canvas that once had a WebGL context can never have a
  // 2D one.
  function cardIsFast() {
    try {
      const gl = document.createElement('canvas').getContext('webgl2', { failIfMajorPerformanceCaveat: true });
      if (!gl) return false;
      const names = gl.getExtension('WEBGL_debug_renderer_info');
      const renderer = String(gl.getParameter(names ? names.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();  // its slot is the page's canvas's
      return !kSoftwareRenderers.test(renderer);
    } catch (e) {
      return false;
    }
  }

  // What draws the picture on `canvas`: the graphics card where WebGL2 is there and runs on
  // a card, else a 2D canvas; nothing in a browser with neither. `renderer` chooses by
  // hand: 'webgl' (the card however it runs) or 'canvas'. `onReplaced` hears of a new
  // canvas element.
  function open(canvas, onReplaced, renderer = '') {
    const tryCard = renderer === 'webgl' || (renderer !== 'canvas' && cardIsFast());
    let screen = null;
    const toCanvas = () => {
      if (!screen || screen.kind !== 'card') return;
      canvas = replaced(canvas);
      onReplaced(canvas);
      screen = onCanvas(canvas);
      if (screen) screen.kind = 'canvas';
      // The picture is scaled here from now on, on the new element.
      Module._tarven_present_on_card(0);
    };
    return {
      // At each of the display's frames, once the game runs: what changed goes on the canvas.
      frame(changed) {
        if (!screen) {
          screen = tryCard ? onCard(canvas, toCanvas) : null;
          if (screen) {
            screen.kind = 'card';
          } else {
            // A canvas that WebGL2 turned down may still take a 2D context; one that had a
            // context and failed to build cannot, and gives way to a new element, whose
            // clicks the game hears from then on. A canvas the card was not asked of has
            // no context.
            if (tryCard && canvas.getContext('webgl2')) {
              canvas = replaced(canvas);
              onReplaced(canvas);
              Module._tarven_present_on_card(0);
            }
            screen = onCanvas(canvas);
            if (!screen) return;
            screen.kind = 'canvas';
          }
        }
        screen.frame(changed);
      },
    };
  }

  return { open };
})();
