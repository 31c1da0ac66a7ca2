// The board under a finger, the page's view of the program's frame:
//  - two fingers zoom the board (up to two CSS pixels a board pixel) and
//    move it; a double tap away from the board's buttons and zones, or the
//    Whole board button, shows all of it again. One finger is the program's,
//    as ever: its touches map to program pixels through the zoom, since the
//    program's canvas itself is what is zoomed;
//  - a touch that lands beside one of the board's buttons or zones, and
//    inside none, is taken as landing on that target's nearest pixel, as
//    touch screens widen small targets: a target takes a touch within half
//    a fingertip of its centre, or a little beside its edges where it is
//    larger, unless the touch lies nearer another target. Where the
//    targets are the program says (Module.boardTargets, from the tables it
//    tests its buttons and zones by); a touch far from every target is
//    passed on where it landed, and mouse input never comes here;
//  - on a phone held upright, where the board would be shown below half its
//    size, the page says once that turning it sideways gives a larger board.
import { boardSize } from './arrange.js';
import { boardTargets, pageInput } from './program.js';

// How far beside a target's edge a touch still finds it, in CSS pixels:
// about a third of a fingertip's width; and how far from its centre, at the
// least: half a fingertip's (the platforms ask for targets 44 across).
const kReach = 12;
const kFromCentre = 22;
// The closest look: two CSS pixels a board pixel.
const kMostZoom = 2;
// Two taps this close in time (ms) and place (CSS pixels) are a double tap.
const kDoubleTap = { ms: 350, apart: 30 };
// A board shown below this part of its size on an upright phone is worth
// turning the phone for; the note shows this long (ms).
const kTurnBelow = 0.5;
const kTurnNoteFor = 5000;

const stage = document.getElementById('stage');
const wholeButton = document.getElementById('whole-board');
const turnNote = document.getElementById('turn-note');

const clamp = (v, low, high) => Math.min(Math.max(v, low), high);

// --- Targets.

// The nearest pixel of the nearest target to canvas pixel [x, y], with
// `cssPerPixel` CSS pixels to a canvas pixel, when the touch lies within
// that target's reach (kReach beside its edges, or kFromCentre from its
// centre); [x, y] itself when it is on a target; null when the nearest
// target is out of reach, even if another one, farther, would reach it.
function nearest([x, y], cssPerPixel, targets) {
  if (!Array.isArray(targets) || targets.length === 0 || !(cssPerPixel > 0)) return null;
  let found = null;
  let distance = Infinity;
  for (const t of targets) {
    const [nx, ny] = [clamp(x, t.left, t.right), clamp(y, t.top, t.bottom)];
    const d = Math.hypot(nx - x, ny - y);
    if (d < distance) [found, distance] = [{ t, at: [nx, ny] }, d];
  }
  if (distance === 0) return [x, y];
  return reaches(found.t, [x, y], cssPerPixel) ? found.at : null;
}

// Whether a touch at canvas pixel [x, y] is within a target's reach: near
// its edges, or near its centre.
function reaches(t, [x, y], cssPerPixel) {
  const beside = Math.hypot(Math.max(t.left - x, 0, x - t.right), Math.max(t.top - y, 0, y - t.bottom));
  const fromCentre = Math.hypot(x - (t.left + t.right + 1) / 2, y - (t.top + t.bottom + 1) / 2);
  return beside <= kReach / cssPerPixel || fromCentre <= kFromCentre / cssPerPixel;
}

// The canvas pixel a touch at canvas pixel `point` is taken at.
export const widened = (point, cssPerPixel, targets) => nearest(point, cssPerPixel, targets) || point;

// --- The view: the whole board, fitted and centred, or zoomed in.

let zoom = null; // while zoomed: {scale, left, top} in CSS pixels of the area
let area = { left: 0, top: 0, width: 0, height: 0 }; // the stage's part the board was last placed in
let fitted = 1; // the scale that shows the whole board there
let shown = { scale: 1, left: 0, top: 0 }; // where it was last placed
let relayout = () => {};

function centred(scale, { width, height }) {
  const [boardWidth, boardHeight] = boardSize();
  return { scale, left: Math.floor((width - Math.floor(boardWidth * scale)) / 2),
    top: Math.floor((height - Math.floor(boardHeight * scale)) / 2) };
}

// A zoomed board stays over the whole area where it is larger than it, and
// in its middle where it is not.
function kept({ scale, left, top }, { width, height }) {
  const along = (at, size, room) => (size <= room ? Math.floor((room - size) / 2) : Math.round(clamp(at, room - size, 0)));
  const [boardWidth, boardHeight] = boardSize();
  return { scale, left: along(left, Math.floor(boardWidth * scale), width),
    top: along(top, Math.floor(boardHeight * scale), height) };
}

// Where the board goes in `box`, a part of the stage ({left, top, width,
// height} in CSS pixels), fitted at `whole`: {scale, left, top} in the
// stage. In an area of another size (the window turned, the page's controls
// grown) a zoomed board is kept in it.
export function place(whole, box) {
  [area, fitted] = [box, whole];
  if (zoom && zoom.scale <= fitted) zoom = null;
  shown = zoom ? kept(zoom, area) : centred(fitted, area);
  wholeButton.hidden = zoom === null;
  noteTurn(fitted);
  return { scale: shown.scale, left: area.left + shown.left, top: area.top + shown.top };
}

function showWhole() {
  if (zoom === null) return;
  zoom = null;
  relayout();
}

// --- Two fingers.

let gesture = false; // two fingers have come down since the board was last untouched
let pinch = null; // at the pinch's start: {distance, mid, scale, left, top}

// The fingers' middle (in CSS pixels of the board's area) and spread.
function spread(touches) {
  const box = stage.getBoundingClientRect();
  const [a, b] = [touches[0], touches[1]];
  return {
    mid: [(a.clientX + b.clientX) / 2 - box.left - area.left, (a.clientY + b.clientY) / 2 - box.top - area.top],
    distance: Math.max(1, Math.hypot(a.clientX - b.clientX, a.clientY - b.clientY)),
  };
}

function startPinch(touches) {
  pinch = { ...spread(touches), ...shown };
}

// The board point under the fingers' middle at the start stays under it.
function movePinch(touches) {
  const { mid, distance } = spread(touches);
  const scale = clamp(pinch.scale * distance / pinch.distance, fitted, Math.max(fitted, kMostZoom));
  const [bx, by] = [(pinch.mid[0] - pinch.left) / pinch.scale, (pinch.mid[1] - pinch.top) / pinch.scale];
  zoom = scale > fitted ? { scale, left: mid[0] - bx * scale, top: mid[1] - by * scale } : null;
  relayout();
}

// Touches on the stage, before the program's own handler on the canvas
// sees them: from the second finger on, until every finger is lifted, the
// gesture is the page's, and the program's touch is lifted where it was.
function onTouch(e) {
  const n = e.touches.length;
  if (!gesture && n >= 2) {
    gesture = true;
    if (pageInput()) pageInput().liftTouches();
  }
  if (!gesture) return;
  e.stopPropagation();
  if (e.cancelable) e.preventDefault();
  if (n >= 2 && (e.type === 'touchstart' || pinch === null)) startPinch(e.touches);
  else if (n >= 2 && e.type === 'touchmove') movePinch(e.touches);
  else if (n < 2) pinch = null;
  if (n === 0) gesture = false;
}

// --- Double taps: two quick taps in one place, away from every target,
// show the whole board again.
let lastTap = null; // {at, x, y}

function onTapEnd(e) {
  if (gesture || e.touches.length > 0 || e.changedTouches.length !== 1 || zoom === null) return;
  const t = e.changedTouches[0];
  const box = document.getElementById('screen').getBoundingClientRect();
  const cssPerPixel = box.width / boardSize()[0];
  const point = [(t.clientX - box.left) / cssPerPixel, (t.clientY - box.top) / cssPerPixel];
  if (nearest(point, cssPerPixel, boardTargets())) {
    lastTap = null;
    return;
  }
  const now = performance.now();
  const again = lastTap && now - lastTap.at < kDoubleTap.ms &&
    Math.hypot(t.clientX - lastTap.x, t.clientY - lastTap.y) < kDoubleTap.apart;
  lastTap = again ? null : { at: now, x: t.clientX, y: t.clientY };
  if (again) showWhole();
}

// --- Turning the phone: said once a visit, briefly.
let turnSaidOnce = false;

function noteTurn(fitted) {
  const upright = window.innerHeight > window.innerWidth;
  const touchScreen = navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  if (turnSaidOnce || !upright || !touchScreen || !(fitted > 0) || fitted >= kTurnBelow) {
    if (!upright) turnNote.hidden = true;
    return;
  }
  turnSaidOnce = true;
  turnNote.hidden = false;
  setTimeout(() => { turnNote.hidden = true; }, kTurnNoteFor);
}

// The page's own listeners on the stage, before the program's on the canvas.
export function startTouch() {
  const capture = { capture: true, passive: false };
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) stage.addEventListener(type, onTouch, capture);
  stage.addEventListener('touchend', onTapEnd, { passive: true });
  wholeButton.addEventListener('click', (e) => {
    showWhole();
    if (e.detail > 0) wholeButton.blur();
  });
}

// f() lays the board out again; place() is then asked where it goes.
export const onChange = (f) => { relayout = f; };
// Whether the page has said to turn the phone.
export const turnSaid = () => turnSaidOnce;

