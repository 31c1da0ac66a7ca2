// The page around tugdice: fetches the pictures and the served commands from
// art/ beside the page (or takes them from the page itself, in the one-file
// tugdice.html) into the program's file system, starts the program, lays the
// board out in the window, offers full screen, keeps keys typed into the
// page's own controls away from the program, says the order line to screen
// readers, offers to start again when the program has ended, and keeps the
// page for use without the network (sw.js). The player's commands are
// list.js's.
'use strict';

(function () {
  const kWidth = 1024;
  const kHeight = 768;
  const kArtFiles = ['blank.PNG', 'draw.PNG', 'arrow.PNG', 'list.txt'];
  const kListPath = '/art/list.txt';
  // The one-file page carries the WebAssembly and the art in itself, as base64.
  const pack = window.tugdicePack || null;

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');
  const messageText = document.getElementById('message-text');
  const startAgainButton = document.getElementById('start-again');
  const controls = document.getElementById('controls');
  const panel = document.getElementById('commands');
  const orderLineRegion = document.getElementById('order-line');
  const fullscreenButton = document.getElementById('fullscreen');

  // Made and drawn on while the WebAssembly loads, once the program's script
  // has asked for it, rather than when the program opens its display: making
  // a canvas's context and its pixels takes tens of milliseconds, and the
  // program then gets this one, already black, as it would make it.
  setTimeout(() => {
    const context = canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, kWidth, kHeight);
  });

  let started = false;
  let readList = false; // the running program has read its commands
  let statePtr = 0;
  let lineBuffer = { ptr: 0, size: 0 };

  // Read-only state for the page's tests and for anyone curious.
  const status = {
    phase: 'loading', // loading, running, ended, failed, from-disk
    firstFrameAt: null, // ms after navigation when the first frame was put
    readyAt: null, // ms after navigation when the WebAssembly was ready
    startedAt: null, // ms after navigation when the program was first started
    frames: 0, // frames presented
    framesPut: 0, // of those, frames that put something new to the canvas
    runs: 0, // times the program was started
    titleFrames: 0, // frames presented on the title screen in this run
    exitStatus: null,
    // Input events not yet taken in by the program.
    inputPending: () => (Module.pageInput ? Module.pageInput.pending() : 0),
    // The program's screen and board: {phase, sliders, dice}; null before it
    // runs. Where each lies is the program's own Module.boardStateLayout.
    board() {
      if (!started || status.phase === 'failed') return null;
      const at = Module.boardStateLayout;
      if (!statePtr) statePtr = Module._malloc(at.ints * 4);
      Module._tugdice_board_state(statePtr);
      const n = Array.from(Module.HEAP32.subarray(statePtr >> 2, (statePtr >> 2) + at.ints));
      return {
        phase: at.phases[n[at.phaseAt]],
        sliders: n.slice(at.slidersAt, at.slidersAt + at.sliders),
        dice: n.slice(at.diceAt, at.diceAt + at.dice),
      };
    },
  };
  window.tugdice = status;

  // --- Layout: the controls below the board or beside it, whichever leaves
  // the board larger; the board as large as what is left allows, aspect kept;
  // the commands panel over the board.
  const fit = (width, height) => Math.max(0, Math.min(width / kWidth, height / kHeight));

  function layout() {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const full = Boolean(document.fullscreenElement);
    document.body.classList.remove('beside');
    const below = fit(w, h - controls.offsetHeight);
    document.body.classList.add('beside');
    const beside = fit(w - controls.offsetWidth, h);
    document.body.classList.toggle('beside', beside > below);
    const box = stage.getBoundingClientRect();
    const scale = full ? fit(w, h) : fit(box.width, box.height);
    // Whole pixels, so that at 1:1 every pixel of the board is one of the screen.
    const [width, height] = [Math.floor(kWidth * scale), Math.floor(kHeight * scale)];
    canvas.style.width = `${width}px`;
    canvas.style.height = `${height}px`;
    canvas.style.marginLeft = `${Math.floor(((full ? w : box.width) - width) / 2)}px`;
    canvas.style.marginTop = `${Math.floor(((full ? h : box.height) - height) / 2)}px`;
    // Shrunk pixel for pixel, a one-pixel stroke of text would be dropped
    // wherever a column or row falls out; shrunk smoothly, it stays readable.
    canvas.classList.toggle('shrunk', scale < 1);
    if (!panel.hidden) {
      panel.style.left = `${box.left + Math.max(0, (box.width - panel.offsetWidth) / 2)}px`;
      panel.style.top = `${box.top + Math.max(0, (box.height - panel.offsetHeight) / 2)}px`;
      panel.style.maxHeight = `${box.height}px`;
      panel.style.maxWidth = `${box.width}px`;
    }
  }
  window.addEventListener('resize', layout);
  layout();

  // --- Full screen: the board alone, on black. Escape leaves it, as on any
  // page; the page asks for no keyboard lock, so tugdice never sees that Escape.
  document.addEventListener('fullscreenchange', layout);
  if (!document.fullscreenEnabled) fullscreenButton.hidden = true;
  fullscreenButton.addEventListener('click', (e) => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
    // Clicked with a pointer, the button gives the keyboard back to tugdice.
    if (e.detail > 0) fullscreenButton.blur();
  });

  // --- Keys: the program's only while none of the page's controls has the
  // focus. A press on the board takes the focus from a control.
  const controlFocused = () => {
    const a = document.activeElement;
    return Boolean(a && a !== document.body && a !== canvas && a !== document.documentElement);
  };
  function keyForPage(event) {
    if (controlFocused()) return true;
    if (event.key === 'Escape' && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return true;
    }
    return false;
  }
  for (const type of ['mousedown', 'touchstart']) {
    canvas.addEventListener(type, () => { if (controlFocused()) document.activeElement.blur(); }, { passive: true });
  }
  // A swipe that starts on the board moves nothing on the page.
  stage.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });

  // --- The order line, as text for screen readers, whenever it changes.
  const utf8 = new TextDecoder('utf-8');
  function orderLine() {
    for (;;) {
      const n = Module._tugdice_order_line(lineBuffer.ptr, lineBuffer.size);
      if (n <= lineBuffer.size) return utf8.decode(Module.HEAPU8.subarray(lineBuffer.ptr, lineBuffer.ptr + n));
      if (lineBuffer.ptr) Module._free(lineBuffer.ptr);
      lineBuffer = { ptr: Module._malloc(n), size: n };
    }
  }
  function sayOrderLine(phase) {
    const line = phase === 'board' ? orderLine() : '';
    if (orderLineRegion.textContent !== line) orderLineRegion.textContent = line;
  }

  // --- The player's commands: written for the program while it has not read
  // them yet; kept for the next start in any case.
  function writeList(bytes) {
    const FS = Module.FS;
    if (bytes === null) {
      if (FS.analyzePath(kListPath).exists) FS.unlink(kListPath);
    } else {
      FS.writeFile(kListPath, bytes);
    }
  }
  TugList.onChange((bytes) => {
    if (!started) return;
    const board = status.board();
    readList = readList || !board || !['start-up', 'title'].includes(board.phase);
    if (!readList) writeList(bytes);
    else TugList.say('tugdice has read its commands already: this list is kept and used when it starts again.');
  });

  // --- The program.
  function say(text, again) {
    messageText.textContent = text;
    startAgainButton.hidden = !again;
    message.hidden = false;
    canvas.hidden = true;
    if (again) startAgainButton.focus();
  }

  function run() {
    startAgainButton.blur();
    message.hidden = true;
    canvas.hidden = false;
    readList = false;
    orderLineRegion.textContent = '';
    writeList(TugList.bytes());
    status.runs += 1;
    status.titleFrames = 0;
    status.phase = 'running';
    // The program's loops suspend at every frame and wait; the promise is
    // settled when main returns.
    Promise.resolve(Module.ccall('main', 'number', [], [], { async: true })).then(ended, failed);
  }

  function ended(exitStatus) {
    if (Module.pageInput) Module.pageInput.stop();
    status.exitStatus = exitStatus;
    status.phase = 'ended';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    say('tugdice has ended.', true);
  }

  function failed(why) {
    status.phase = 'failed';
    if (Module.pageInput) Module.pageInput.stop();
    say('tugdice stopped: something went wrong. Reload the page to start it again.', false);
    if (why !== undefined) console.error('tugdice:', why);
  }

  // Afresh: every program-wide value back to its start, the title first.
  startAgainButton.addEventListener('click', () => {
    if (status.phase !== 'ended') return;
    Module._tugdice_restore_start_values();
    run();
  });

  const fromBase64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));

  // The program's WebAssembly, as index.html began to compile it, made an
  // instance of with the program's imports; fetched again should that
  // compile have failed (a server that does not call it application/wasm).
  function instantiateCompiled(imports, receive) {
    window.tugdiceCompiled
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)),
        () => fetch('tugdice.wasm').then((r) => r.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((made) => receive(made.instance, made.module)))
      .catch(failed);
    return {}; // the exports come through receive
  }
  function fetchArt(name) {
    if (pack) return Promise.resolve(pack.art[name] === undefined ? null : fromBase64(pack.art[name]));
    const early = window.tugdiceArt && window.tugdiceArt[name];
    return (early || fetch(`art/${name}`)).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
      .then((b) => (b === null ? null : new Uint8Array(b)));
  }

  // Opened from disk, a page may not read the files beside it.
  if (location.protocol === 'file:' && !pack) {
    status.phase = 'from-disk';
    say('This page needs a web server: a browser lets a page opened from a file read no other file. ' +
      'Serve this folder (scripts/serve-web does) and open its address, or open tugdice.html from this ' +
      'folder instead: it holds everything in one file.', false);
    // The program waits for its WebAssembly, which is never given.
    window.Module = { instantiateWasm: () => ({}) };
    return;
  }

  let runtimeReady;
  const ready = new Promise((resolve) => { runtimeReady = resolve; });
  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    keyForPage,
    onFrame(rects) {
      status.frames += 1;
      const board = status.board();
      const phase = board ? board.phase : null;
      if (phase === 'title') status.titleFrames += 1;
      if (rects > 0) {
        status.framesPut += 1;
        sayOrderLine(phase);
      }
      if (status.firstFrameAt === null) status.firstFrameAt = performance.now();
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
  if (pack) Module.wasmBinary = fromBase64(pack.wasm);
  else if (window.tugdiceCompiled) Module.instantiateWasm = instantiateCompiled;

  const art = Promise.all(kArtFiles.map(fetchArt));
  art.then((files) => TugList.start(files[kArtFiles.indexOf('list.txt')]));
  Promise.all([art, ready]).then(([files]) => {
    const FS = Module.FS;
    FS.mkdir('/art');
    kArtFiles.forEach((name, i) => {
      if (files[i] && name !== 'list.txt') FS.writeFile(`/art/${name}`, files[i]);
    });
    started = true;
    status.startedAt = performance.now();
    run();
  });

  // Kept for use without the network, once the page has loaded.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() => {});
    });
  }
})();
