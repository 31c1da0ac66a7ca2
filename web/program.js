// The page's side of the seam with the program: the one place where the page
// and the program (tugdice.js and its WebAssembly, built with emscripten)
// meet. They meet through `window.Module`, emscripten's object, which the
// page makes before tugdice.js runs, and nowhere else.
//
// THE PAGE GIVES THE PROGRAM (set here, before the program's script runs)
//   canvas               the <canvas> the frames are put to (#screen).
//   instantiateWasm      (imports, receive): the page hands over the compiled
//                        WebAssembly (loading.js chose and compiled it).
//   onRuntimeInitialized the WebAssembly is ready: main may be called.
//   onAbort              the program failed.
//   print, printErr      its standard output and error, to the console.
//   keyForPage(event)    called with every key press; true keeps it from the
//                        program (a control of the page has the focus, the
//                        commands panel is open, the Escape that leaves full
//                        screen).
//   touchPoint(point, cssPerPixel)
//                        called with the canvas pixel [x, y] of every touch
//                        (never the mouse) and the CSS pixels a canvas pixel
//                        takes; returns the pixel the touch is taken at (the
//                        page widens the board's small targets, touch.js).
//   onFrame(rects)       after every present: the rectangles put, 0 when it
//                        showed nothing new.
//   onRested(count)      the program rested (made no frames, waiting for
//                        input) through `count` frames, the same as the last.
//
// THE PROGRAM GIVES THE PAGE
//   seamConstants        {width, height, eventInts}: the picture's size (the
//                        canvas's, 1024 x 768) and the numbers each queued
//                        input event takes; set as the WebAssembly starts.
//   boardStateLayout     {ints, phaseAt, slidersAt, sliders, diceAt, dice,
//                        phases}: where _tugdice_board_state writes each part
//                        of the board, and the phases' names; set as it starts.
//   boardTargets         [{left, right, top, bottom}]: the pixels (inclusive)
//                        each button (Roll, Auto, Reset) and each of the ten
//                        zones acts on, from the tables the board tests them
//                        by; set as it starts.
//   pageInput            set when the display opens: pending() the input
//                        events not taken in yet; resting() whether the program
//                        rests; liftTouches() lifts the touch held on the
//                        canvas where it was (two fingers are the page's);
//                        escape() presses and releases Escape, as the player
//                        does; stop() takes the input away once it has ended.
//   _tugdice_board_state(out)  writes boardStateLayout.ints numbers at `out`.
//   _tugdice_order_line(out, capacity)  copies the order line as drawn (its
//                        bytes, the commands' as the player wrote them, which
//                        the board shows but for bytes above 127) and returns
//                        its whole length.
//   _tugdice_restore_start_values()  every program-wide value back to its
//                        start, so that main, called again, starts afresh.
//   ccall('main', ...)   runs the program; its promise settles when main
//                        returns (Asyncify suspends it at every wait).
//   FS                   the program's files: the art and /art/list.txt.
//   _malloc, _free, HEAP32, HEAPU8  memory, for the calls above.
//   Inside the program's script, the event kinds and key codes the page queues
//   are the program's own (tug_page_name_events, browser_backend.js).
//
// window.tugdice (page.js) is not part of this seam: the page's status, and
// the hooks the page's tests call, nothing else.

let Module = null;
let statePtr = 0;
let lineBuffer = { ptr: 0, size: 0 };
const utf8 = new TextDecoder('utf-8');

// The program's Module, made from what the page gives it (above); the
// program's script finds it as window.Module.
export function makeModule(given) {
  Module = { print: (text) => console.log(text), printErr: (text) => console.warn(text), ...given };
  window.Module = Module;
  return Module;
}

// A Module for a program that is never to run: its script waits for the
// WebAssembly, which is never given.
export function neverStart() {
  Module = null;
  window.Module = { instantiateWasm: () => ({}) };
}

// The program's input, once its display is open; null before.
export const pageInput = () => (Module && Module.pageInput) || null;

// The program's buttons and zones (boardTargets); undefined before it starts.
export const boardTargets = () => (Module ? Module.boardTargets : undefined);

// The program's screen and board: {phase, sliders, dice}.
export function boardState() {
  const at = Module.boardStateLayout;
  if (!statePtr) statePtr = Module._malloc(at.ints * 4);
  Module._tugdice_board_state(statePtr);
  const n = Array.from(Module.HEAP32.subarray(statePtr >> 2, (statePtr >> 2) + at.ints));
  return {
    phase: at.phases[n[at.phaseAt]],
    sliders: n.slice(at.slidersAt, at.slidersAt + at.sliders),
    dice: n.slice(at.diceAt, at.diceAt + at.dice),
  };
}

// The order line as the page shows it: the line the program drew, with the
// commands as the player wrote them. Its bytes are read as UTF-8 (the board's
// font shows ASCII alone, and leaves every other byte out); what is not
// UTF-8, and control characters, are left out, as on the board.
export function orderLine() {
  for (;;) {
    const n = Module._tugdice_order_line(lineBuffer.ptr, lineBuffer.size);
    if (n <= lineBuffer.size) return orderLineText(Module.HEAPU8.subarray(lineBuffer.ptr, lineBuffer.ptr + n));
    if (lineBuffer.ptr) Module._free(lineBuffer.ptr);
    lineBuffer = { ptr: Module._malloc(n), size: n };
  }
}

// The length of the UTF-8 sequence at b[i], 0 when none starts there
// (a stray or overlong byte, a surrogate, a code point past U+10FFFF).
function sequenceAt(b, i) {
  const lead = b[i];
  if (lead < 0x80) return 1;
  const length = lead >= 0xc2 && lead <= 0xdf ? 2 : lead >= 0xe0 && lead <= 0xef ? 3 : lead >= 0xf0 && lead <= 0xf4 ? 4 : 0;
  if (length === 0 || i + length > b.length) return 0;
  const second = b[i + 1];
  const [low, high] = { 0xe0: [0xa0, 0xbf], 0xed: [0x80, 0x9f], 0xf0: [0x90, 0xbf], 0xf4: [0x80, 0x8f] }[lead] || [0x80, 0xbf];
  if (second < low || second > high) return 0;
  for (let k = 2; k < length; ++k) if ((b[i + k] & 0xc0) !== 0x80) return 0;
  return length;
}

// Bytes as text: every UTF-8 sequence decoded, every other byte left out, and
// so are control characters.
export function orderLineText(b) {
  const kept = [];
  for (let i = 0; i < b.length;) {
    const n = sequenceAt(b, i);
    if (n > 0) kept.push(b.subarray(i, i + n));
    i += Math.max(n, 1);
  }
  const whole = new Uint8Array(kept.reduce((sum, k) => sum + k.length, 0));
  kept.reduce((at, k) => { whole.set(k, at); return at + k.length; }, 0);
  const shown = (c) => c >= ' ' && (c < '\u007f' || c > '\u009f');
  return Array.from(utf8.decode(whole)).filter(shown).join('');
}

// Runs main; settles when it returns.
export const runMain = () => Promise.resolve(Module.ccall('main', 'number', [], [], { async: true }));

export const restoreStartValues = () => Module._tugdice_restore_start_values();

// A file of the program's, written, or removed when `bytes` is null.
export function writeFile(name, bytes) {
  const FS = Module.FS;
  if (bytes !== null) FS.writeFile(name, bytes);
  else if (FS.analyzePath(name).exists) FS.unlink(name);
}

export const makeFolder = (name) => Module.FS.mkdir(name);
