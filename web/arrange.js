// The page's layout: the controls below the board or beside it (body.beside),
// whichever leaves the board larger. Chosen first by a script written into
// the end of index.html's body (early-layout.js), as soon as the controls are
// there to measure, so that nothing moves once shown (the page shows nothing
// until then: body.arranged); layout.js chooses again by the same function
// whenever the window changes.

// The board's size in canvas pixels: the program's picture, as the canvas
// is made in index.html (the program says its own, Module.seamConstants).
export const boardSize = () => {
  const canvas = document.getElementById('screen');
  return [canvas.width, canvas.height];
};

// The board's scale in a box of this size, its aspect kept.
export function fit(width, height) {
  const [boardWidth, boardHeight] = boardSize();
  return Math.max(0, Math.min(width / boardWidth, height / boardHeight));
}

// Arranges the controls, and returns the room the page has: the window less
// what it keeps clear of a notch and a home bar, or the whole window in full
// screen.
export function arrange(full) {
  const body = document.body;
  const controls = document.getElementById('controls');
  const pad = getComputedStyle(body);
  const w = window.innerWidth - (full ? 0 : parseFloat(pad.paddingLeft) + parseFloat(pad.paddingRight));
  const h = window.innerHeight - (full ? 0 : parseFloat(pad.paddingTop) + parseFloat(pad.paddingBottom));
  body.classList.remove('beside');
  const below = fit(w, h - controls.offsetHeight);
  body.classList.add('beside');
  const beside = fit(w - controls.offsetWidth, h);
  body.classList.toggle('beside', beside > below);
  body.classList.add('arranged');
  return [w, h];
}
