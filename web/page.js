// The page around tugdice, which joins the page's parts: it starts the
// player's lists (list.js), the board's touch and layout (touch.js,
// layout.js), loads the program (loading.js) and starts it through its seam
// (program.js) with the art and the list in use in its files, keeps keys
// typed into the page's own controls away from the program, shows the order
// line as text (order-view.js), keeps the screen awake while a game is on
// (wake.js), offers to start again when the program has ended, and keeps
// the page for use without the network (offline.js). Its own
// status, with the hooks the page's tests call, is window.tugdice.
import { kArt } from './files.mjs';
import { fullscreen, leaveFullscreen } from './fullscreen.js';
import { tenCommands } from './lines.js';
import { frameShown, layout, onRelayout, relayout, startLayout } from './layout.js';
import * as list from './list.js';
import { chosenBuild, fetchArt, fromDiskAlone, loader, scripts } from './loading.js';
import { keepOffline } from './offline.js';
import { showOrderLine } from './order-view.js';
import * as program from './program.js';
import { nextTask } from './tasks.js';
import * as touch from './touch.js';
import * as wake from './wake.js';

// Where the program cannot run, which browsers it can: those that have the
// WebAssembly features the build without SIMD takes (bulk memory).
const kTooOld = 'This browser is too old for tugdice: it cannot run tugdice\'s program, which is WebAssembly. ' +
  'tugdice plays in Safari 15 or later (on iPhone and iPad: iOS or iPadOS 15 or later, in any browser), ' +
  'Firefox 79 or later, and Chrome or Edge 75 or later.';
const kNoNetwork = 'tugdice could not fetch its program from the server: the network seems to be down, or the ' +
  'server unreachable. Reload the page once you are online again; after that, it plays without the network.';
const kSlow = 'tugdice is still fetching its program: the network is slow, or not answering. It starts as soon ' +
  'as it has it.';
const kFromDisk = 'This page needs a web server: a browser lets a page opened from a file read no other file. ' +
  'Serve this folder (scripts/serve-web does) and open its address, or open tugdice.html from this ' +
  'folder instead: it holds everything in one file.';
const kSlowAfter = 10_000; // ms
const kListPath = '/art/list.txt';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const stage = $('stage');
const message = $('message');
const messageText = $('message-text');
const startAgainButton = $('start-again');
const panel = $('commands');

let started = false;
let readList = false; // the running program has read its commands
let written = null; // the list last written for the program (list.snapshot)
let restarting = false; // the program was asked to end, to start again at once

// The page's status, read-only, for the page's tests and anyone curious;
// with the hooks the tests reach the page by (and nothing else does).
const status = {
  phase: 'loading', // loading, running, ended, failed, too-old, no-network, from-disk
  build: chosenBuild, // the program's WebAssembly that runs: tugdice.wasm or tugdice-nosimd.wasm
  firstFrameAt: null, // ms after navigation when the first frame was put
  readyAt: null, // ms after navigation when the WebAssembly was ready
  startedAt: null, // ms after navigation when the program was first started
  frames: 0, // frames presented
  framesPut: 0, // of those, frames that put something new to the canvas
  runs: 0, // times the program was started
  titleFrames: 0, // frames presented on the title screen in this run
  exitStatus: null,
  // Input events not yet taken in by the program.
  inputPending: () => (program.pageInput() ? program.pageInput().pending() : 0),
  // The program's screen and board: {phase, sliders, dice}; null before it runs.
  board: () => (!started || status.phase === 'failed' ? null : program.boardState()),
  // For the tests: the list in use, and a note said in the panel (list.js);
  // whether the page said to turn the phone (touch.js); whether it holds a
  // wake lock (wake.js); the handover's module, loaded (handover.js); the ten
  // commands of a list (lines.js).
  list: { bytes: list.bytes, say: list.say },
  touch: { turnSaid: touch.turnSaid },
  wakeLockHeld: wake.held,
  handover: () => loadHandover(),
  tenCommands,
};

// --- Keys: the program's only while none of the page's controls has the
// focus. A press on the board takes the focus from a control.
const controlFocused = () => {
  const a = document.activeElement;
  return Boolean(a && a !== document.body && a !== canvas && a !== document.documentElement);
};
function keyForPage(event) {
  // The commands panel open, the board takes no input.
  if (controlFocused() || !panel.hidden) return true;
  if (event.key === 'Escape' && fullscreen.element()) {
    leaveFullscreen();
    return true;
  }
  return false;
}
function listenForKeys() {
  for (const type of ['mousedown', 'touchstart']) {
    canvas.addEventListener(type, () => { if (controlFocused()) document.activeElement.blur(); }, { passive: true });
  }
  // A swipe that starts on the board moves nothing on the page.
  stage.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
}

// --- Start again with the list in use, beside the controls or in the
// panel (list-panel.js shows both while the game plays other commands). It
// leaves the panel closed and the keyboard with tugdice, whose title then
// asks for Enter. The shade under the open panel covers the controls' one:
// a tap on it there starts again too, rather than only closing the panel.
function startWithList() {
  startAfresh();
  list.close();
  if (controlFocused()) document.activeElement.blur();
}
function listenForStartWithList() {
  const button = $('start-with-list');
  button.addEventListener('click', startWithList);
  $('restart-now').addEventListener('click', startWithList);
  $('commands-backdrop').addEventListener('click', (e) => {
    if (document.elementsFromPoint(e.clientX, e.clientY).includes(button)) startWithList();
  });
}

// --- The order line, as text, in the frame that draws it.
function sayOrderLine(phase) {
  showOrderLine(phase === 'board' ? program.orderLine() : '');
}

// --- The player's commands: written for the program while it has not read
// them yet; kept for the next start in any case.
function writeList(bytes) {
  written = list.snapshot();
  program.writeFile(kListPath, bytes);
}
// The program reads its commands as it leaves the title: from then on the
// list it plays is the one last written, whatever the shelf's list in use.
function noteListRead(phase) {
  if (readList || ['start-up', 'title'].includes(phase)) return;
  readList = true;
  list.gameRead(written);
}
function listChanged(bytes) {
  if (!started) return;
  const board = status.board();
  noteListRead(board ? board.phase : 'ended');
  if (!readList) writeList(bytes);
}

// The handing over of the list in use (handover.js), loaded once the page
// has loaded or when the commands panel opens, whichever comes first.
let handover = null;
function loadHandover() {
  if (!handover) {
    handover = import('./handover.js').then((h) => {
      const shelf = { handedOver: list.handedOver, say: list.say, bytes: list.bytes, onChange: list.onChange };
      h.start({ list: shelf, layout: { relayout, onRelayout } });
      return h;
    });
    handover.catch(() => { handover = null; }); // asked again at the next opening
  }
  return handover;
}

// --- The program.
function say(text, again) {
  messageText.textContent = text;
  startAgainButton.hidden = !again;
  message.hidden = false;
  canvas.hidden = true;
  showOrderLine('');
  wake.programRuns(false);
  if (again) startAgainButton.focus();
}

function run() {
  startAgainButton.blur();
  message.hidden = true;
  canvas.hidden = false;
  readList = false;
  list.gameRead(null);
  showOrderLine('');
  writeList(list.bytes());
  status.runs += 1;
  status.titleFrames = 0;
  status.phase = 'running';
  wake.programRuns(true);
  // The program's loops suspend at every frame and wait; the promise is
  // settled when main returns.
  program.runMain().then(ended, failed);
}

function ended(exitStatus) {
  if (program.pageInput()) program.pageInput().stop();
  status.exitStatus = exitStatus;
  status.phase = 'ended';
  if (restarting) {
    restarting = false;
    startAfresh();
    return;
  }
  list.gameRead(null); // the next start reads the list in use
  leaveFullscreen();
  say('tugdice has ended.', true);
}

function failed(why) {
  if (['too-old', 'no-network'].includes(status.phase)) return; // said already
  status.phase = 'failed';
  if (program.pageInput()) program.pageInput().stop();
  say('tugdice stopped: something went wrong. Reload the page to start it again.', false);
  if (why !== undefined) console.error('tugdice:', why);
}

// The program could not be had: the engine cannot run it (no WebAssembly,
// or neither build compiles), or it could not be fetched.
function cannotStart(phase, text, why) {
  if (status.phase === phase) return;
  status.phase = phase;
  say(text, false);
  if (why !== undefined) console.warn('tugdice:', why);
}
const tooOld = (why) => cannotStart('too-old', kTooOld, why);
const noNetwork = (why) => cannotStart('no-network', kNoNetwork, why);

// Afresh: every program-wide value back to its start, the title first. A
// game on the board is ended first as the player ends it, by Escape, and
// started again as soon as it has.
function startAfresh() {
  const board = status.phase === 'running' ? status.board() : null;
  if (board && board.phase === 'board' && program.pageInput() && !restarting) {
    restarting = true;
    program.pageInput().escape();
  }
  if (status.phase !== 'ended') return;
  program.restoreStartValues();
  run();
}

// What the page gives the program (program.js says what each is).
function pageForProgram(runtimeReady) {
  return {
    canvas,
    keyForPage,
    // A touch on the board just beside a button or zone is taken as on it.
    touchPoint(point, cssPerPixel) {
      const board = status.board();
      return board && board.phase === 'board' ? touch.widened(point, cssPerPixel, program.boardTargets()) : point;
    },
    onFrame(rects) {
      status.frames += 1;
      const board = status.board();
      const phase = board ? board.phase : null;
      if (phase === 'title') status.titleFrames += 1;
      if (phase) noteListRead(phase);
      if (rects > 0) {
        status.framesPut += 1;
        frameShown();
        sayOrderLine(phase);
      }
      if (status.firstFrameAt === null) {
        status.firstFrameAt = performance.now();
        // For a trace of the start (tests/web/lighthouse.mjs).
        if (performance.mark) performance.mark('tugdice first frame');
      }
    },
    // Frames the program rested through: presented as the same as the last.
    onRested(count) {
      status.frames += count;
      const board = status.board();
      if (board && board.phase === 'title') status.titleFrames += count;
    },
    onRuntimeInitialized: () => {
      status.readyAt = performance.now();
      runtimeReady();
    },
    onAbort: () => failed(),
  };
}

// The program started once its WebAssembly is ready and its art fetched,
// the art written into its files; the shelf is shown once the served list
// is known.
function startProgram(ready) {
  const art = Promise.all(kArt.map(fetchArt));
  art.then((files) => list.start(files[kArt.indexOf('list.txt')]));
  Promise.all([art, ready]).then(([files]) => {
    program.makeFolder('/art');
    kArt.forEach((name, i) => {
      if (files[i] && name !== 'list.txt') program.writeFile(`/art/${name}`, files[i]);
    });
    started = true;
    status.startedAt = performance.now();
    run();
  });
}

function start() {
  list.startShelf();
  touch.startTouch();
  wake.startWakeLock();
  window.tugdice = status;
  startLayout();
  // The controls hold their text and stand where it puts them: shown.
  document.body.classList.add('started');
  listenForKeys();
  window.addEventListener('load', () => nextTask().then(loadHandover));
  new MutationObserver(() => { if (!panel.hidden) loadHandover(); })
    .observe(panel, { attributes: true, attributeFilter: ['hidden'] });

  // A script of the page's that could not be had (early.js notes it): the
  // program cannot run, as when the network is down. One before this one
  // leaves nothing to start.
  scripts.say = (name) => cannotStart('no-network', kNoNetwork, name);
  if (scripts.failed) {
    scripts.say(scripts.failed);
    program.neverStart();
    return;
  }

  list.onChange(listChanged);
  startAgainButton.addEventListener('click', startAfresh);
  listenForStartWithList();

  if (fromDiskAlone()) {
    status.phase = 'from-disk';
    say(kFromDisk, false);
    program.neverStart();
    return;
  }

  let runtimeReady;
  const ready = new Promise((resolve) => { runtimeReady = resolve; });
  const Module = program.makeModule(pageForProgram(runtimeReady));
  if (!chosenBuild) tooOld();
  else Module.instantiateWasm = loader({ noNetwork, tooOld, failed, buildIs: (name) => { status.build = name; } });

  // A network that takes the requests and never answers (a first visit, with
  // nothing kept yet): said, rather than a black page, until the program
  // starts, which takes the message away.
  setTimeout(() => { if (status.phase === 'loading') say(kSlow, false); }, kSlowAfter);

  startProgram(ready);

  keepOffline(chosenBuild, layout);
}

start();
