// The web page's terminal shows the whole 80x50 form: the page takes the largest font size at
// which its window holds 80 columns and 50 rows (measured with the fonts this browser has), and
// chooses again whenever the window's size changes. nginx adds it to WeTTY's page (see
// docs/web.md); installed as /usr/local/share/zykeapp/wetty-fit.js.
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

  function choose() {
    const term = window.wetty_term;
    if (term?.fitAddon === undefined || term.element === undefined) return false;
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
    term.resizeTerm();
    document.documentElement.dataset.zykeFontSize = String(low / 2);
    return true;
  }

  // WeTTY makes its terminal once the page has loaded; the window's resizing is handled by WeTTY
  // first (it fits the terminal at the old size), then here.
  const start = setInterval(() => {
    if (!choose()) return;
    clearInterval(start);
    window.addEventListener('resize', () => requestAnimationFrame(choose));
  }, 50);
})();
