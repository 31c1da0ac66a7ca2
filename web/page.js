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
  // The build of the program for this engine (index.html chose it): with
  // WebAssembly SIMD or without; null where there is no WebAssembly.
  const build = window.tugdiceBuild || null;
  const kOtherBuild = { 'tugdice.wasm': 'tugdice-nosimd.wasm' };
  // Where the program cannot run, which browsers it can: those that have the
  // WebAssembly features the build without SIMD takes (bulk memory).
  const kTooOld = 'This browser is too old for tugdice: it cannot run tugdice\'s program, which is WebAssembly. ' +
    'tugdice plays in Safari 15 or later (on iPhone and iPad: iOS or iPadOS 15 or later, in any browser), ' +
    'Firefox 79 or later, and Chrome or Edge 75 or later.';
  const kNoNetwork = 'tugdice could not fetch its program from the server: the network seems to be down, or the ' +
    'server unreachable. Reload the page once you are online again; after that, it plays without the network.';
  const kSlow = 'tugdice is still fetching its program: the network is slow, or not answering. It starts as soon ' +
    'as it has it.';
  const kSlowAfter = 10_000; // ms
  // Where the page leaves the build it fetched for the service worker to
  // take: a cache named for the page's scope, as sw.js names its own.
  const kOfferedCache = `tugdice ${new URL('./', location.href).href} offered`;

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
  // program then gets this one, already black, as it would make it. So is the
  // context of the view a shrunk board shows through.
  setTimeout(() => {
    const context = canvas.getContext('2d', { alpha: false });
    context.fillStyle = '#000';
    context.fillRect(0, 0, kWidth, kHeight);
    if (filtered) view.getContext('2d', { alpha: false });
  });

  let started = false;
  let readList = false; // the running program has read its commands
  let written = null; // the list last written for the program (TugList.snapshot)
  let restarting = false; // the program was asked to end, to start again at once
  let statePtr = 0;
  let lineBuffer = { ptr: 0, size: 0 };

  // Read-only state for the page's tests and for anyone curious.
  const status = {
    phase: 'loading', // loading, running, ended, failed, too-old, no-network, from-disk
    build, // the program's WebAssembly that runs: tugdice.wasm or tugdice-nosimd.wasm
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

  // Full screen for an element: by the standard names, or where only WebKit's
  // prefixed names exist (iPad Safari), by those; not at all on iPhone Safari.
  /* eslint-disable compat/compat -- feature-tested: WebKit's prefixed names where these are missing */
  const fullscreen = document.fullscreenEnabled || !document.webkitFullscreenEnabled ? {
    enabled: Boolean(document.fullscreenEnabled),
    element: () => document.fullscreenElement,
    enter: (e) => new Promise((resolve) => resolve(e.requestFullscreen())),
    exit: () => new Promise((resolve) => resolve(document.exitFullscreen())),
    change: 'fullscreenchange',
  } : {
    enabled: true,
    element: () => document.webkitFullscreenElement,
    enter: (e) => new Promise((resolve) => resolve(e.webkitRequestFullscreen())),
    exit: () => new Promise((resolve) => resolve(document.webkitExitFullscreen())),
    change: 'webkitfullscreenchange',
  };
  /* eslint-enable compat/compat */

  // --- Layout: the controls below the board or beside it, whichever leaves
  // the board larger (index.html chooses, before the first paint); the board
  // as large as what is left allows, aspect kept; the commands panel over the
  // board.
  const { fit, arrange } = window.tugdiceLayout;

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
  canvas.after(view);
  let filtered = false;
  let halves = []; // the canvases the board is halved into, step by step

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

  // The sizes the last layout was made for: what the ResizeObserver watches.
  const sizesSeen = (box = stage.getBoundingClientRect()) =>
    [box.width, box.height, controls.offsetWidth, controls.offsetHeight].join();
  let laidOutFor = '';

  function layout() {
    const full = Boolean(fullscreen.element());
    const [w, h] = arrange(full);
    const box = stage.getBoundingClientRect();
    laidOutFor = sizesSeen(box);
    // The whole board, centred, unless two fingers have zoomed it (touch.js).
    const [areaWidth, areaHeight] = full ? [w, h] : [box.width, box.height];
    const { scale, left, top } = TugTouch.place(fit(areaWidth, areaHeight), areaWidth, areaHeight);
    // Whole pixels, so that at 1:1 every pixel of the board is one of the screen.
    const [width, height] = [Math.floor(kWidth * scale), Math.floor(kHeight * scale)];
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
      // Until the program's first frame there is nothing to show but black:
      // the view is drawn from that frame on.
      if (status.framesPut > 0) drawView();
    } else {
      [view.width, view.height] = [0, 0];
      halves = [];
    }
    if (!panel.hidden) placePanel(box);
  }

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
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  window.addEventListener('load', layout);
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
  TugTouch.onChange(layout);
  layout();

  // --- Full screen: the board alone, on black. Escape leaves it, as on any
  // page; the page asks for no keyboard lock, so tugdice never sees that Escape.
  // No button where the browser has no full screen for an element.
  const leaveFullscreen = () => { if (fullscreen.element()) fullscreen.exit().catch(() => {}); };
  document.addEventListener(fullscreen.change, layout);
  if (!fullscreen.enabled) fullscreenButton.hidden = true;
  fullscreenButton.addEventListener('click', (e) => {
    if (fullscreen.element()) leaveFullscreen();
    else fullscreen.enter(stage).catch(() => {});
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
    // The commands panel open, the board takes no input.
    if (controlFocused() || !panel.hidden) return true;
    if (event.key === 'Escape' && fullscreen.element()) {
      leaveFullscreen();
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

  // A script of the page's that could not be had (index.html notes it): the
  // program cannot run, as when the network is down. One before this one
  // leaves nothing to start.
  const scripts = window.tugdiceScripts || {};
  scripts.say = (name) => cannotStart('no-network', kNoNetwork, name);
  if (scripts.failed) {
    scripts.say(scripts.failed);
    window.Module = { instantiateWasm: () => ({}) }; // never given
    return;
  }

  // --- The player's commands: written for the program while it has not read
  // them yet; kept for the next start in any case.
  function writeList(bytes) {
    written = TugList.snapshot();
    const FS = Module.FS;
    if (bytes === null) {
      if (FS.analyzePath(kListPath).exists) FS.unlink(kListPath);
    } else {
      FS.writeFile(kListPath, bytes);
    }
  }
  // The program reads its commands as it leaves the title: from then on the
  // list it plays is the one last written, whatever the shelf's list in use.
  function noteListRead(phase) {
    if (readList || ['start-up', 'title'].includes(phase)) return;
    readList = true;
    TugList.gameRead(written);
  }
  TugList.onChange((bytes) => {
    if (!started) return;
    const board = status.board();
    noteListRead(board ? board.phase : 'ended');
    if (!readList) writeList(bytes);
    else TugList.say('tugdice has read its commands already: Start again, below the board, to play this list.');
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
    TugList.gameRead(null);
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
    if (restarting) {
      restarting = false;
      startAfresh();
      return;
    }
    TugList.gameRead(null); // the next start reads the list in use
    leaveFullscreen();
    say('tugdice has ended.', true);
  }

  function failed(why) {
    if (['too-old', 'no-network'].includes(status.phase)) return; // said already
    status.phase = 'failed';
    if (Module.pageInput) Module.pageInput.stop();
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
    if (board && board.phase === 'board' && Module.pageInput && !restarting) {
      restarting = true;
      Module.pageInput.escape();
    }
    if (status.phase !== 'ended') return;
    Module._tugdice_restore_start_values();
    run();
  }
  startAgainButton.addEventListener('click', startAfresh);
  document.getElementById('start-with-list').addEventListener('click', (e) => {
    startAfresh();
    // Clicked with a pointer, the button gives the keyboard back to tugdice.
    if (e.detail > 0) e.currentTarget.blur();
  });

  const fromBase64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));

  // The program's WebAssembly, as index.html began to compile it, made an
  // instance of with the program's imports; fetched again should that
  // compile have failed (a server that does not call it application/wasm).
  // A build that does not compile gives way to the build without SIMD; when
  // that one does not compile either, the browser is too old for tugdice.
  function fetchBuild(name) {
    return fetch(name).then((r) => {
      if (!r.ok) throw new Error(`${name}: ${r.status}`);
      return r.arrayBuffer();
    }).catch((why) => { noNetwork(why); throw why; });
  }
  function compileBytes(name, bytes) {
    // Not WebAssembly at all (a sign-in page in its place, say): it was not
    // had from the server, which says nothing of the engine.
    const magic = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength)).join();
    if (magic !== '0,97,115,109') {
      noNetwork(`${name}: not WebAssembly`);
      return Promise.reject(new Error(`${name}: not WebAssembly`));
    }
    return WebAssembly.compile(bytes).catch((why) => {
      if (!kOtherBuild[name]) { tooOld(why); throw why; }
      status.build = kOtherBuild[name];
      return compiled(status.build);
    });
  }
  function compiled(name) {
    if (pack) return compileBytes(name, fromBase64(pack.builds[name]).buffer);
    const fetchAndCompile = () => fetchBuild(name).then((bytes) => compileBytes(name, bytes));
    const early = name === build && window.tugdiceCompiled;
    return early ? early.catch(fetchAndCompile) : fetchAndCompile();
  }
  function instantiateCompiled(imports, receive) {
    compiled(build)
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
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
    // A touch on the board just beside a button or zone is taken as on it.
    touchPoint(point, cssPerPixel) {
      const board = status.board();
      return board && board.phase === 'board' ? TugTouch.widened(point, cssPerPixel, Module.boardTargets) : point;
    },
    onFrame(rects) {
      status.frames += 1;
      const board = status.board();
      const phase = board ? board.phase : null;
      if (phase === 'title') status.titleFrames += 1;
      if (phase) noteListRead(phase);
      if (rects > 0) {
        status.framesPut += 1;
        drawView();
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
  if (!build) tooOld();
  else Module.instantiateWasm = instantiateCompiled;

  // A network that takes the requests and never answers (a first visit, with
  // nothing kept yet): said, rather than a black page, until the program
  // starts, which takes the message away.
  setTimeout(() => { if (status.phase === 'loading') say(kSlow, false); }, kSlowAfter);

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

  // Kept for use without the network, once the page has loaded. The worker
  // says when it has taken a new build whole, used from the next start.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    const newBuild = document.getElementById('new-build');
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (!e.data || e.data.tugdice !== 'new-build' || !newBuild.hidden) return;
      newBuild.hidden = false;
      layout();
    });
    document.getElementById('new-build-start').addEventListener('click', () => location.reload());
    // The build fetched on a first visit is offered to the worker first: it
    // takes it when it is the very file it expects, by its digest. (A reload
    // that bypassed the worker is no first visit: nothing is offered.)
    const offered = async () => {
      const copy = await window.tugdiceBuildCopy; // once the page has it
      window.tugdiceBuildCopy = null;
      if (!copy || await navigator.serviceWorker.getRegistration()) return;
      await (await caches.open(kOfferedCache)).put(build, copy);
    };
    window.addEventListener('load', () => {
      offered().catch(() => {})
        .then(() => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })).catch(() => {});
    });
  }
})();
