// Gamepads through the Gamepad API, read at each of the display's frames: the first pad
// plays Yellow and the second Green; one plugged in later takes the first free side, one
// pulled out frees its own. The buttons go to the game as the desktop's pads' do
// (platform/PadInput.h: the D-pad and the left stick repeat when held, Back held is Escape).
'use strict';

window.TarvenPads = (function () {
  // The standard mapping's buttons, as platform/PadButtons.h numbers them: Up, Down, Left,
  // Right, South, East, West, North, the left and right shoulders, Start, Back.
  const kButtons = [12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 9, 8];

  // `game` takes button(slot, button, down), stick(slot, x, y) and tick().
  function create(game) {
    const slots = new Map();  // by the pad's index: 0 (Yellow) or 1 (Green)
    const last = new Map();   // by the pad's index: the buttons held and the stick, as sent

    function slotOf(pad) {
      if (slots.has(pad.index)) return slots.get(pad.index);
      const taken = new Set(slots.values());
      const free = [0, 1].find((slot) => !taken.has(slot));
      if (free === undefined) return undefined;  // a third pad plays nothing
      slots.set(pad.index, free);
      last.set(pad.index, { held: kButtons.map(() => false), x: 0, y: 0 });
      return free;
    }

    function unplugged(index) {
      const slot = slots.get(index), was = last.get(index);
      if (slot === undefined) return;
      was.held.forEach((down, button) => { if (down) game.button(slot, button, false); });
      if (was.x || was.y) game.stick(slot, 0, 0);
      slots.delete(index);
      last.delete(index);
    }

    window.addEventListener('gamepadconnected', (event) => slotOf(event.gamepad));
    window.addEventListener('gamepaddisconnected', (event) => unplugged(event.gamepad.index));

    return {
      // At a frame of the display: what changed on each pad since the last.
      poll() {
        if (!navigator.getGamepads) return;
        const pads = [...navigator.getGamepads()].filter((pad) => pad && pad.connected);
        for (const index of [...slots.keys()]) {
          if (!pads.some((pad) => pad.index === index)) unplugged(index);
        }
        if (slots.size === 0 && pads.length === 0) return;
        for (const pad of [...pads].sort((a, b) => a.index - b.index)) {
          const slot = slotOf(pad);
          if (slot === undefined) continue;
          const was = last.get(pad.index);
          kButtons.forEach((at, button) => {
            const down = Boolean(pad.buttons[at] && pad.buttons[at].pressed);
            if (down !== was.held[button]) {
              was.held[button] = down;
              game.button(slot, button, down);
            }
          });
          const x = pad.axes[0] || 0, y = pad.axes[1] || 0;
          if (x !== was.x || y !== was.y) {
            was.x = x;
            was.y = y;
            game.stick(slot, x, y);
          }
        }
        game.tick();
      },
    };
  }

  return { create };
})();
