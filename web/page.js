// The page around tugdice: fetches the pictures and commands from art/ beside
// the page into the program's file system, starts the program, lays the canvas
// out in the window, offers full screen and the player's own list.txt, and
// says so when the program has ended. Nothing is stored or uploaded.
'use strict';

(function () {
  const kWidth = 1024;
  const kHeight = 768;
  const kArtFiles = ['blank.PNG', 'draw.PNG', 'arrow.PNG', 'list.txt'];
  const kListPath = '/art/list.txt';
  // A command list is ten short lines; anything this large is not one.
  const kMaxListBytes = 16 * 1024 * 1024;
  // Controls beside the canvas need at least this much black on each side.
  const kSideControlsWidth = 96;
  const kPhases = ['start-up', 'title', 'change-over', 'board', 'ended'];

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');
  const controls = document.getElementById('controls');
  const listInput = document.getElementById('list');
  const listNote = document.getElementById('list-note');
  const fullscreenButton = document.getElementById('fullscreen');
  const fullscreenNote = document.getElementById('fullscreen-note');

  let chosenList = null; // the player's own list.txt, as bytes
  let started = false;
  let boardStatePtr = 0;

  // Read-only state for the page's tests and for anyone curious.
  const status = {
    phase: 'loading', // loading, running, ended, failed
    firstFrameAt: null, // ms after navigation when the first frame was put
    frames: 0, // frames presented
    framesPut: 0, // of those, frames that put something new to the canvas
    exitStatus: null,
    // Input events not yet taken in by the program.
    inputPending: () => (Module.pageInput ? Module.pageInput.pending() : 0),
    // The program's screen and board: {phase, sliders, dice}; null before it runs.
    board() {
      if (!started || status.phase === 'failed') return null;
      if (!boardStatePtr) boardStatePtr = Module._malloc(16 * 4);
      Module._tugdice_board_state(boardStatePtr);
      const n = Array.from(Module.HEAP32.subarray(boardStatePtr >> 2, (boardStatePtr >> 2) + 16));
      return { phase: kPhases[n[0]], sliders: n.slice(1, 6), dice: n.slice(6, 16) };
    },
  };
  window.tugdice = status;

  // --- Layout: the canvas as large as the window allows, aspect kept.
  function layout() {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const fit = (width, height) => Math.max(0, Math.min(width / kWidth, height / kHeight));
    const full = Boolean(document.fullscreenElement);
    controls.className = '';
    controls.style.width = '';
    const bar = controls.offsetHeight;
    const side = (w - kWidth * fit(w, h)) / 2;
    let stageHeight = h;
    let top = 0;
    if (!full && h - kHeight * fit(w, h) >= bar) {
      // Room below the canvas: the canvas and the controls centred together.
      stageHeight = kHeight * fit(w, h - bar);
      top = (h - bar - stageHeight) / 2;
    } else if (!full && side >= kSideControlsWidth) {
      controls.className = 'side'; // room beside it
      controls.style.width = `${side}px`;
    } // else the controls are below the canvas, a scroll away
    const scale = fit(w, stageHeight);
    stage.style.height = `${stageHeight}px`;
    stage.style.marginTop = `${top}px`;
    canvas.style.width = `${kWidth * scale}px`;
    canvas.style.height = `${kHeight * scale}px`;
    // Shrunk pixel for pixel, a one-pixel stroke of text would be dropped
    // wherever a column or row falls out; shrunk smoothly, it stays readable.
    canvas.classList.toggle('shrunk', scale < 1);
  }
  window.addEventListener('resize', layout);
  layout();

  // --- Full screen: the canvas alone, on black. Escape ends tugdice, but in
  // full screen a browser takes Escape to leave full screen and the page never
  // sees it. Where the page may lock the keyboard (Chromium's Keyboard Lock),
  // it asks for Escape while in full screen: a press then reaches tugdice, as
  // on the desktop, and the page leaves full screen when tugdice ends. Where it
  // may not, the note says that the first Escape only leaves full screen.
  const kEscapeLeavesFirst = 'In full screen the first Escape leaves full screen; the next ends tugdice.';
  const keyboard = navigator.keyboard && typeof navigator.keyboard.lock === 'function' ? navigator.keyboard : null;
  function escapeLeavesFirst() {
    fullscreenNote.textContent = kEscapeLeavesFirst;
    fullscreenNote.hidden = false;
    layout();
  }
  if (!keyboard) escapeLeavesFirst();
  document.addEventListener('fullscreenchange', () => {
    layout();
    if (!keyboard) return;
    if (document.fullscreenElement) keyboard.lock(['Escape']).catch(escapeLeavesFirst);
    else keyboard.unlock();
  });
  if (!document.fullscreenEnabled) {
    fullscreenButton.hidden = true;
    fullscreenNote.hidden = true;
  }
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur();
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(() => {});
  });

  // --- The player's own commands, picked or dropped.
  function useList(file) {
    if (!file) return;
    if (file.size > kMaxListBytes) {
      listNote.textContent = `${file.name} is too large for a command list.`;
      return;
    }
    file.arrayBuffer().then((bytes) => {
      chosenList = new Uint8Array(bytes);
      if (started) Module.FS.writeFile(kListPath, chosenList);
      const board = status.board();
      listNote.textContent = board && board.phase !== 'title' && board.phase !== 'start-up'
        ? `tugdice read its commands when it left the title screen; reload the page and pick ${file.name} again to use it.`
        : `Using your ${file.name}.`;
    }, () => { listNote.textContent = `${file.name} could not be read.`; });
  }
  listInput.addEventListener('change', () => {
    useList(listInput.files[0]);
    listInput.value = '';
    listInput.blur();
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    useList(e.dataTransfer.files[0]);
  });

  // --- The program: the art fetched while the program loads, then started.
  function fetchArt(name) {
    return fetch(`art/${name}`).then((r) => (r.ok ? r.arrayBuffer() : null), () => null);
  }
  const art = Promise.all(kArtFiles.map(fetchArt));
  let runtimeReady;
  const ready = new Promise((resolve) => { runtimeReady = resolve; });

  function say(html) {
    message.innerHTML = html;
    message.hidden = false;
    canvas.hidden = true;
  }

  function ended(exitStatus) {
    if (Module.pageInput) Module.pageInput.stop();
    status.exitStatus = exitStatus;
    status.phase = 'ended';
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    say('tugdice has ended. <a href="">Reload the page</a> to start it again.');
  }

  function failed(why) {
    status.phase = 'failed';
    if (Module.pageInput) Module.pageInput.stop();
    say('tugdice stopped: something went wrong. <a href="">Reload the page</a> to start it again.');
    if (why !== undefined) console.error('tugdice:', why);
  }

  window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onFrame(rects) {
      status.frames += 1;
      if (rects > 0) status.framesPut += 1;
      if (status.firstFrameAt === null) status.firstFrameAt = performance.now();
    },
    onRuntimeInitialized: () => runtimeReady(),
    onAbort: () => failed(),
  };

  Promise.all([art, ready]).then(([files]) => {
    const FS = Module.FS;
    FS.mkdir('/art');
    kArtFiles.forEach((name, i) => {
      const bytes = name === 'list.txt' && chosenList ? chosenList : files[i];
      if (bytes) FS.writeFile(`/art/${name}`, new Uint8Array(bytes));
    });
    started = true;
    status.phase = 'running';
    // The program's loops suspend at every frame and wait; the promise is
    // settled when main returns.
    Promise.resolve(Module.ccall('main', 'number', [], [], { async: true })).then(ended, failed);
  });
})();
