// How the game's picture gets onto the page's canvas, in one of two ways.
//
// With WebGL2 the graphics card keeps the 320 x 200 palette indices and the 256 colours
// apart, and the game sends only what of them changed: the twinkle changes colours alone,
// so most frames send the 768 bytes of the palette. A shader looks the colours up and
// scales as the CPU scaler (platform/SharpScaler.cpp) does, in the same whole numbers, so
// the picture is the same to the last bit: each output pixel takes a source pixel alone,
// or where a source pixel's edge falls inside it, two mixed by weights out of 256, across
// and then down, every sum rounded down.
//
// Without WebGL2, or once its context is lost for good, the game scales on the CPU into
// its own memory and says which rectangles changed, and only those are put on a 2D canvas.
'use strict';

window.TarvenScreen = (function () {
  const kVertexShader = `#version 300 es
// One triangle over the whole viewport.
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}`;

  const kFragmentShader = `#version 300 es
precision highp float;
precision highp int;
uniform highp usampler2D indices;  // 320 x 200, one byte a pixel
uniform highp usampler2D palette;  // 256 x 1, 8-bit red, green, blue
uniform ivec2 origin;  // the 4:3 area's left column, and its top row as gl_FragCoord counts rows
uniform ivec2 size;    // the area in canvas pixels
uniform ivec2 factor;  // the whole-number blow-up across and down
out vec4 colour;

// SharpScaler::taps: output pixel x samples the blow-up (source * factor pixels) at
// u = (x + 1/2) * big / span - 1/2 (span: the output's size), between its pixels floor(u)
// and floor(u) + 1, in whole numbers over 2 * span: source pixels a and b, and b's weight
// out of 256.
ivec3 tap(int x, int span, int source, int factor) {
  int big = source * factor;
  int denominator = 2 * span;
  int numerator = (2 * x + 1) * big - span;
  int left = numerator >= 0 ? numerator / denominator : -((denominator - 1 - numerator) / denominator);
  int remainder = numerator - left * denominator;
  if (left < 0) { left = 0; remainder = 0; }
  if (left >= big - 1) { left = big - 1; remainder = 0; }
  int a = left / factor;
  int b = min(left + 1, big - 1) / factor;
  int weight = (remainder * 256 + denominator / 2) / denominator;
  if (a == b || weight == 0) return ivec3(a, a, 0);
  if (weight >= 256) return ivec3(b, b, 0);
  return ivec3(a, b, weight);
}

ivec3 at(int x, int y) {
  int index = int(texelFetch(indices, ivec2(x, y), 0).r);
  return ivec3(texelFetch(palette, ivec2(index, 0), 0).rgb);
}

// The CPU scaler's mix: each channel a * (256 - w) + b * w, rounded down.
ivec3 mixed(ivec3 a, ivec3 b, int weight) { return (a * (256 - weight) + b * weight) >> 8; }

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec3 across = tap(pixel.x - origin.x, size.x, 320, factor.x);
  ivec3 down = tap(origin.y - pixel.y, size.y, 200, factor.y);
  ivec3 upper = mixed(at(across.x, down.x), at(across.y, down.x), across.z);
  ivec3 lower = mixed(at(across.x, down.y), at(across.y, down.y), across.z);
  colour = vec4(vec3(mixed(upper, lower, down.z)) / 255.0, 1.0);
}`;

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

  // The programme, the two textures and the uniforms' places; null if the card cannot.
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
    gl.bindVertexArray(gl.createVertexArray());
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    if (gl.getError() !== gl.NO_ERROR) return null;
    return {
      indices,
      palette,
      origin: gl.getUniformLocation(program, 'origin'),
      size: gl.getUniformLocation(program, 'size'),
      factor: gl.getUniformLocation(program, 'factor'),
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

    function send() {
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
    }

    return {
      frame(changed) {
        if (lost) return;
        const resized = sized(canvas, !picture);
        if (resized) picture = fit(canvas);
        if (!(changed || resized)) return;
        send();
        // The letterbox, then the 4:3 area.
        gl.viewport(0, 0, canvas.width, canvas.height);
        gl.clearColor(0, 0, 0, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        const bottom = canvas.height - picture.y - picture.height;
        gl.viewport(picture.x, bottom, picture.width, picture.height);
        gl.uniform2i(card.origin, picture.x, canvas.height - 1 - picture.y);
        gl.uniform2i(card.size, picture.width, picture.height);
        gl.uniform2i(card.factor, picture.factorX, picture.factorY);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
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

  // What draws the picture on `canvas`: the graphics card where WebGL2 is there, else a
  // 2D canvas; null if the browser has neither. `onReplaced` hears of a new canvas element.
  function open(canvas, onReplaced) {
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
          screen = onCard(canvas, toCanvas);
          if (screen) {
            screen.kind = 'card';
          } else {
            // A canvas that WebGL2 turned down may still take a 2D context; one that had a
            // context and failed to build cannot.
            if (canvas.getContext('webgl2')) {
              canvas = replaced(canvas);
              onReplaced(canvas);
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
