// A touch screen's controls: each side's buttons at its own edge (Yellow left, Green right;
// in portrait below the picture, Yellow's half left), the actions of the phase on screen as
// the game lists them, each sending its job's key; a held button repeats as a held key
// does. They show once the page is known to be on a touch screen.
'use strict';

window.TarvenControls = (function () {
  // As a keyboard's repeat, and a pad's (platform/PadInput.h).
  const kRepeatDelayMs = 500;
  const kRepeatIntervalMs = 1000 / 30;

  // Where each action sits in a side's block, by phase; Green's the mirror image, its big
  // button towards its own edge as Yellow's is.
  const kLayouts = {
    buy: ['up buy', 'down buy'],
    drop: ['. up .', 'left drop right', '. down .'],
    fire: ['up10 up fire', 'centre . fire', 'down10 down fire'],
    continue: ['continue'],
  };
  const kArrows = { up: '\u25b2', down: '\u25bc', left: '\u25c0', right: '\u25b6' };

  function layoutOf(actions, side) {
    const key = Object.keys(kLayouts).find((action) => actions.includes(action));
    const rows = kLayouts[key] || [actions.join(' ')];
    const mirrored = side === 'green' ? rows.map((row) => row.split(' ').reverse().join(' ')) : rows;
    return { areas: mirrored.map((row) => `"${row}"`).join(' '), columns: mirrored[0].split(' ').length };
  }

  // `press(code)` sends a key's character code; `panels` are the sides' elements by side.
  function create(panels, press) {
    let shown = null;
    const holds = new Map();  // by pointer: the timers of a held button

    function release(pointer) {
      const hold = holds.get(pointer);
      if (!hold) return;
      clearTimeout(hold.timer);
      clearInterval(hold.timer);
      hold.button.classList.remove('held');
      holds.delete(pointer);
    }

    function button(side, action, code, waiting, name) {
      const b = document.createElement('button');
      b.type = 'button';
      b.tabIndex = -1;  // the keyboard has keys of its own; the focus stays on the game
      b.dataset.side = side;
      b.dataset.action = action;
      b.style.gridArea = action;
      b.classList.toggle('waiting', waiting);
      b.setAttribute('aria-label', `${side === 'yellow' ? 'Yellow' : 'Green'}: ${name}`);
      const label = document.createElement('span');
      label.textContent = kArrows[action] ? `${kArrows[action]} ${name}` : name;
      b.append(label);
      b.addEventListener('pointerdown', (event) => {
        event.preventDefault();  // no focus, no text selected, no mouse events after
        release(event.pointerId);
        b.setPointerCapture?.(event.pointerId);
        b.classList.add('held');
        press(code);
        const hold = { button: b, timer: 0 };
        hold.timer = setTimeout(() => {
          hold.timer = setInterval(() => press(code), kRepeatIntervalMs);
        }, kRepeatDelayMs);
        holds.set(event.pointerId, hold);
      });
      for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
        b.addEventListener(type, (event) => release(event.pointerId));
      }
      b.addEventListener('contextmenu', (event) => event.preventDefault());  // a long press
      return b;
    }

    return {
      // The game's list, a button a line: side, action, key code, waiting (1 or 0), name.
      show(text) {
        if (text === shown) return;
        shown = text;
        for (const pointer of [...holds.keys()]) release(pointer);
        const bySide = { yellow: [], green: [] };
        for (const line of text.split('\n')) {
          const [side, action, code, waiting, ...name] = line.split(' ');
          if (bySide[side]) bySide[side].push(button(side, action, Number(code), waiting === '1', name.join(' ')));
        }
        for (const [side, panel] of Object.entries(panels)) {
          const buttons = bySide[side];
          panel.replaceChildren(...buttons);
          panel.hidden = buttons.length === 0;
          const { areas, columns } = layoutOf(buttons.map((b) => b.dataset.action), side);
          panel.style.gridTemplateAreas = areas;
          panel.style.setProperty('--columns', columns);
        }
      },
    };
  }

  return { create };
})();
