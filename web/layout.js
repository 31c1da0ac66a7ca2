// The board laid out in the window: the controls below the board or beside it
// (arrange.js), the board as large as what is left allows, aspect kept, or
// zoomed by two fingers (touch.js); where its text is too small to read, the
// order line as the page's text below it or beside it (order-view.js); the
// commands panel over the board; full screen, the board alone on black.
import { arrange, boardSize } from './arrange.js';
import { fullscreen, leaveFullscreen } from './fullscreen.js';
import { placeOrderLine, splitStage } from './order-view.js';
import { nextTask } from './tasks.js';
import * as touch from './touch.js';

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const controls = document.getElementById('controls');
const panel = document.getElementById('commands');
const fullscreenButton = document.getElementById('fullscreen');

// Shown smaller than 1:1 in device pixels, the board is drawn into `view`,
// a canvas of the shown size in device pixels laid over the program's, with
// a filter that averages every pixel in: a browser that shrinks a canvas by
// picking pixels (WebKit does, whatever image-rendering says) drops whole
// rows and columns, and the one-pixel strokes of the text with them. The
// program's canvas stays where it is, unseen, so that input still maps
// through it. At 1:1 and larger it is shown itself, pixel for pixel.
const view = document.createElement('canvas');
view.id = 'view';
view.setAttribute('aria-hidden', 'true');
let filtered = false;
let halves = []; // the canvases the board is halved into, step by step
// Until the program's first frame there is nothing to show but black: the
// view is drawn from that frame on.
let framePut = false;
const relaidOut = []; // called after each layout asked for (relayout)

// Made and drawn on while the WebAssembly loads, rather than when the
// program opens its display: making a canvas's context and its pixels takes
// tens of milliseconds, and the program then gets this one, already black,
// as it would make it. So is the view a shrunk board shows through, once
// the first layout has given it its size.
function prepareCanvases() {
  const blacken = (c, width, height) => {
    const context = c.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
  };
  blacken(canvas, ...boardSize());
  // The view's in a task of its own: each takes a while.
  nextTask().then(() => { if (filtered) blacken(view, view.width, view.height); });
}

function drawView() {
  if (!filtered || canvas.hidden) return;
  const [width, height] = [view.width, view.height];
  // Bilinear filtering keeps every pixel when shrinking by up to a half; a
  // smaller board is halved (each pixel the mean of four) until it is not.
  let source = canvas;
  for (let i = 0; source.width >= 2 * width; ++i) {
    const w = Math.ceil(source.width / 2);
    const h = Math.ceil(source.height / 2);
    if (!halves[i]) halves[i] = document.createElement('canvas');
    const half = halves[i];
    if (half.width !== w || half.height !== h) [half.width, half.height] = [w, h];
    const c = half.getContext('2d', { alpha: false });
    c.imageSmoothingEnabled = true;
    c.imageSmoothingQuality = 'low';
    c.drawImage(source, 0, 0, source.width, source.height, 0, 0, w, h);
    source = half;
  }
  const c = view.getContext('2d', { alpha: false });
  c.imageSmoothingEnabled = true;
  c.imageSmoothingQuality = 'low';
  c.drawImage(source, 0, 0, source.width, source.height, 0, 0, width, height);
}

// The program put a frame: the view follows it, drawn once the browser
// paints (the frames put before then drawn once), rather than in the
// program's own task, which is long enough already at the start.
let viewAsked = false;
export function frameShown() {
  framePut = true;
  if (viewAsked) return;
  viewAsked = true;
  requestAnimationFrame(() => {
    viewAsked = false;
    drawView();
  });
}

// The sizes the last layout was made for: what the ResizeObserver watches.
const sizesSeen = (box = stage.getBoundingClientRect()) =>
  [box.width, box.height, controls.offsetWidth, controls.offsetHeight].join();
let laidOutFor = '';

export function layout() {
  const full = Boolean(fullscreen.element());
  const [w, h] = arrange(full);
  const box = stage.getBoundingClientRect();
  laidOutFor = sizesSeen(box);
  // The whole board, centred in its area, unless two fingers have zoomed it
  // (touch.js); the order line's room beside the area or below it.
  const split = full ? splitStage(w, h) : splitStage(box.width, box.height);
  const area = split.board;
  const { scale, left, top } = touch.place(split.fitted, area);
  placeOrderLine(split.line);
  // Whole pixels, so that at 1:1 every pixel of the board is one of the screen.
  const [boardWidth, boardHeight] = boardSize();
  const [width, height] = [Math.floor(boardWidth * scale), Math.floor(boardHeight * scale)];
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  canvas.style.marginLeft = `${left}px`;
  canvas.style.marginTop = `${top}px`;
  // Shrunk pixel for pixel, a one-pixel stroke of text would be dropped
  // wherever a column or row falls out; shrunk smoothly, it stays readable.
  canvas.classList.toggle('shrunk', scale < 1);
  const ratio = window.devicePixelRatio || 1;
  filtered = scale * ratio < 1 && width > 0 && height > 0;
  canvas.classList.toggle('filtered', filtered);
  if (filtered) {
    Object.assign(view.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    const [vw, vh] = [Math.round(width * ratio), Math.round(height * ratio)];
    if (view.width !== vw || view.height !== vh) [view.width, view.height] = [vw, vh];
    if (framePut) drawView();
  } else {
    [view.width, view.height] = [0, 0];
    halves = [];
  }
  if (!panel.hidden) placePanel(box);
}

// Laid out again because something on the page changed size (the window,
// the controls' text, the panel's content); whoever fits things to the
// layout (the code in the panel) is told after.
export function relayout() {
  layout();
  relaidOut.forEach((f) => f());
}
export const onRelayout = (f) => relaidOut.push(f);

// The commands panel in the middle of the board; on a small screen, over
// all of it, where a board beside it would be too small to use anyway.
const kPanelCoversBelow = [600, 480]; // the board's area, CSS pixels
function placePanel(box) {
  const covers = box.width < kPanelCoversBelow[0] || box.height < kPanelCoversBelow[1];
  panel.style.width = covers ? `${box.width}px` : '';
  panel.style.height = covers ? `${box.height}px` : '';
  panel.style.left = `${box.left + Math.max(0, (box.width - panel.offsetWidth) / 2)}px`;
  panel.style.top = `${box.top + Math.max(0, (box.height - panel.offsetHeight) / 2)}px`;
  panel.style.maxHeight = `${box.height}px`;
  panel.style.maxWidth = `${box.width}px`;
}

// Laid out now, and again whenever what it depends on may have changed: the
// style sheet applied (a browser may run this before it has: the stage then
// changes size), the fonts ready (the controls' size), the window, the
// device's orientation, full screen, the visual viewport (a pinch, a bar
// shown or hidden).
export function startLayout() {
  canvas.after(view);
  window.addEventListener('resize', relayout);
  window.addEventListener('orientationchange', layout);
  // (In a task of its own: the load event ends the task that ran the last
  // of the page's scripts.)
  window.addEventListener('load', () => nextTask().then(layout));
  if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(layout, () => {});
  if (window.ResizeObserver) {
    // In the next frame rather than in the observer's call, where a change of
    // the stage's size by the layout itself would be reported as a loop.
    let asked = false;
    const observer = new ResizeObserver(() => {
      if (asked) return;
      asked = true;
      requestAnimationFrame(() => {
        asked = false;
        // (It reports the sizes it first sees too, which the layout made.)
        if (sizesSeen() !== laidOutFor) layout();
      });
    });
    observer.observe(stage);
    observer.observe(controls);
  }
  touch.onChange(layout);
  layout();
  // The canvases in a task of their own: the page's script has enough to do
  // in its first.
  nextTask().then(prepareCanvases);
  offerFullscreen();
}

// --- Full screen: the board alone, on black. Escape leaves it, as on any
// page; the page asks for no keyboard lock, so tugdice never sees that Escape.
// No button where the browser has no full screen for an element.
function offerFullscreen() {
  document.addEventListener(fullscreen.change, layout);
  if (!fullscreen.enabled) fullscreenButton.hidden = true;
  fullscreenButton.addEventListener('click', (e) => {
    if (fullscreen.element()) leaveFullscreen();
    else fullscreen.enter(stage).catch(() => {});
    // Clicked with a pointer, the button gives the keyboard back to tugdice.
    if (e.detail > 0) fullscreenButton.blur();
  });
}
