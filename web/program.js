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
//                        bytes, UTF-8 as the player wrote them) and returns its
//                        whole length.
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

// The order line as drawn, as text.
export function orderLine() {
  for (;;) {
    const n = Module._tugdice_order_line(lineBuffer.ptr, lineBuffer.size);
    if (n <= lineBuffer.size) return utf8.decode(Module.HEAPU8.subarray(lineBuffer.ptr, lineBuffer.ptr + n));
    if (lineBuffer.ptr) Module._free(lineBuffer.ptr);
    lineBuffer = { ptr: Module._malloc(n), size: n };
  }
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
