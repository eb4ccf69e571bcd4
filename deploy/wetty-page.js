// The web page's own script, which nginx adds to WeTTY's page (see docs/web.md); installed as
// /usr/local/share/zykeapp/wetty-page.js. Two things, both on WeTTY's terminal (window.wetty_term):
//
// The screen. The terminal is exactly 80 columns and 50 rows, the form's size, at the largest
// font size (in halves of a pixel) at which the window holds 80 columns and 50 rows of the
// terminal's own measured cells, whatever fonts this browser has; chosen again whenever the
// window's size changes. WeTTY's own fitting would widen the terminal to the window, and the
// program would then fill every row's columns beyond 80 too.
//
// The palette. A fade sets the 16 colour entries every frame (OSC 4). xterm.js takes each entry
// set as a change of theme: its renderer rebuilds its glyphs and repaints the whole terminal for
// each one, sixteen times a frame, and the page falls behind the fade. Here the entry sets that
// arrive between two of xterm.js's parsing passes are gathered and applied as one change, before
// the terminal paints; anything else on the colours (a query, a reset, a form not read here)
// applies what was gathered first and is left to xterm.js, so its answers stay in order and true.
// And the page paints with xterm.js's DOM renderer, whose repaint for a palette change is a style
// sheet's, not WebGL's, which draws every glyph again.
(() => {
  const columns = 80;
  const rows = 50;
  // Font sizes tried, in halves of a pixel: 3 to 64 pixels.
  const smallest = 6;
  const largest = 128;

  function fits(term, halves) {
    term.options.fontSize = halves / 2;
    const proposed = term.fitAddon.proposeDimensions();
    return proposed !== undefined && proposed.cols >= columns && proposed.rows >= rows;
  }

  function chooseFont(term) {
    let low = smallest;
    let high = largest;
    if (fits(term, high)) {
      low = high;
    } else {
      // low fits (or nothing does, and the smallest is the best there is); high does not.
      while (high - low > 1) {
        const middle = Math.floor((low + high) / 2);
        if (fits(term, middle)) low = middle;
        else high = middle;
      }
    }
    term.options.fontSize = low / 2;
    document.documentElement.dataset.zykeFontSize = String(low / 2);
  }

  // WeTTY calls resizeTerm when it connects, at the program's start and on every resize of the
  // window; in place of its fitting, the font is chosen and the size kept at 80x50.
  function keepScreenSize(term) {
    term.resizeTerm = () => {
      chooseFont(term);
      if (term.cols !== columns || term.rows !== rows) term.resize(columns, rows);
      term.refresh(0, rows - 1);
      term.socket.emit('resize', { cols: columns, rows });
    };
    term.resizeTerm();
  }

  // A colour as xterm.js reads it: rgb:R/G/B (1 to 4 hex digits each, scaled) or #RGB with 1 to 4
  // digits a channel (the top 8 bits); else null.
  function colourOf(text) {
    const scaled = /^rgb:([\da-f]{1,4})\/([\da-f]{1,4})\/([\da-f]{1,4})$/i.exec(text);
    if (scaled !== null) {
      const width = scaled[1].length;
      if (scaled[2].length !== width || scaled[3].length !== width) return null;
      const top = 16 ** width - 1;
      return scaled.slice(1).map((c) => Math.round((parseInt(c, 16) / top) * 255));
    }
    const hash = /^#((?:[\da-f]{3}){1,4})$/i.exec(text);
    if (hash === null) return null;
    const width = hash[1].length / 3;
    return [0, 1, 2].map((channel) => {
      const c = parseInt(hash[1].slice(channel * width, (channel + 1) * width), 16);
      return width === 1 ? c << 4 : c >> (4 * (width - 2));
    });
  }

  // An OSC 4 that only sets entries: [[index, [r, g, b]], ...], else null.
  function entrySets(data) {
    const slots = data.split(';');
    if (slots.length < 2 || slots.length % 2 !== 0) return null;
    const sets = [];
    for (let i = 0; i < slots.length; i += 2) {
      const index = /^\d{1,3}$/.test(slots[i]) ? Number(slots[i]) : 256;
      const colour = colourOf(slots[i + 1]);
      if (index > 255 || colour === null) return null;
      sets.push([index, colour]);
    }
    return sets;
  }

  const hex = (value) => value.toString(16).padStart(2, '0');

  function gatherPalette(term) {
    const theme = term._core?._themeService;
    if (typeof theme?.modifyColors !== 'function' || typeof term.parser?.registerOscHandler !== 'function') return;
    const gathered = new Map();
    const apply = () => {
      if (gathered.size === 0) return;
      const sets = [...gathered];
      gathered.clear();
      theme.modifyColors((colours) => {
        for (const [index, [r, g, b]] of sets) {
          colours.ansi[index] = { css: `#${hex(r)}${hex(g)}${hex(b)}`, rgba: ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0 };
        }
      });
    };
    term.parser.registerOscHandler(4, (data) => {
      const sets = entrySets(data);
      if (sets === null) {
        apply();
        return false;
      }
      for (const [index, colour] of sets) gathered.set(index, colour);
      return true;
    });
    term.parser.registerOscHandler(104, () => {
      apply();
      return false;
    });
    term.onWriteParsed(apply);
  }

  // xterm.js's WebGL renderer builds all its glyphs again for each change of the palette, which
  // takes a page drawn without a graphics card 60 ms and more at 80x50: a fade then shows one step
  // in four. Its DOM renderer changes a style sheet for it; the page takes that one.
  function domRenderer(term) {
    for (const addon of term._addonManager?._addons ?? []) {
      if (!addon.isDisposed && typeof addon.instance.clearTextureAtlas === 'function') addon.instance.dispose();
    }
  }

  // WeTTY makes its terminal once the page is connected.
  const start = setInterval(() => {
    const term = window.wetty_term;
    if (term?.fitAddon === undefined || term.element === undefined) return;
    clearInterval(start);
    domRenderer(term);
    gatherPalette(term);
    keepScreenSize(term);
  }, 50);
})();
