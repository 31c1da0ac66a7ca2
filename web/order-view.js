// The order line as the page's own text, read across the table: where the
// board is shown so small that its text is hard to read (a phone), the line
// the program drew stands beside the board or below it, as large as its
// room allows, and never under kSmallest (where it does not fit even then,
// it scrolls in its room). Elsewhere the text is for screen
// readers alone, not shown. Either way it is said to screen readers when it
// changes (the element is a live region).
import { boardSize, fit } from './arrange.js';

// The board's text cell is 16 canvas pixels high; shown under this many CSS
// pixels, the page shows the line itself.
const kCellHeight = 16;
const kComfortable = 12;
// The room the line needs at least, in CSS pixels: below the board, its
// height; beside it, its width. Where the board leaves less, the line is not
// shown (the board is never made smaller for it).
const kRoomBelow = 96;
const kRoomBeside = 120;
// The text's sizes, the largest that fits its room first (CSS pixels).
const kSizes = [32, 28, 24, 21, 18];
const kSmallest = kSizes[kSizes.length - 1];

const line = document.getElementById('order-line');
let room = null; // {left, top, width, height} in the stage, while shown

// The board's area in a stage of `width` x `height` CSS pixels, the board's
// scale there and the line's room: {board: {left, top, width, height},
// fitted, line: {left, top, width, height} or null}. The line takes the room
// the whole board, fitted, leaves below it or beside it, whichever is larger,
// next to the page's controls: below the board when they are below it,
// between them and the board when beside.
export function splitStage(width, height) {
  const whole = { left: 0, top: 0, width, height };
  const fitted = fit(width, height);
  const [boardWidth, boardHeight] = boardSize();
  const below = height - boardHeight * fitted;
  const beside = width - boardWidth * fitted;
  const readable = !(fitted > 0) || fitted * kCellHeight >= kComfortable;
  if (readable || (below < kRoomBelow && beside < kRoomBeside)) return { board: whole, fitted, line: null };
  if (below / kRoomBelow >= beside / kRoomBeside) {
    return { board: { ...whole, height: height - below }, fitted, line: { ...whole, top: height - below, height: below } };
  }
  return { board: { ...whole, left: beside, width: width - beside }, fitted, line: { ...whole, width: beside } };
}

// The line shown in this room of the stage, or (null) kept for screen readers.
export function placeOrderLine(where) {
  room = where;
  line.classList.toggle('visually-hidden', !room);
  line.classList.toggle('shown', Boolean(room));
  const px = (v) => (room ? `${v}px` : '');
  Object.assign(line.style, { left: px(room && room.left), top: px(room && room.top),
    width: px(room && room.width), height: px(room && room.height), fontSize: '' });
  fitText();
}

// The line's text now: the program's order line, or '' off the board.
export function showOrderLine(text) {
  if (line.textContent === text) return;
  line.textContent = text;
  fitText();
}

// The largest size at which the whole line fits its room.
function fitText() {
  if (!room || !line.textContent) return;
  for (const size of kSizes) {
    line.style.fontSize = `${size}px`;
    if (line.scrollHeight <= line.clientHeight + 1 && line.scrollWidth <= line.clientWidth + 1) return;
  }
  line.style.fontSize = `${kSmallest}px`;
}
