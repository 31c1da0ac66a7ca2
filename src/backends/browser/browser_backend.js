// The program's side of the seam with the page (browser_backend.hpp): the
// canvas, the input events and the animation frames, linked into the
// WebAssembly build with --js-library. What the page and the program ask of
// each other through `Module`, both ways, is told once, at the top of
// web/program.js; this file keeps to it. The picture's size and the numbers
// an event takes in the queue are the program's (Module.seamConstants, from
// src/main/page_hooks.cpp), read as the display opens.
mergeInto(LibraryManager.library, {
  $TugPage: {
    width: 0, // the picture's size, and the numbers of a queued event (read at open)
    height: 0,
    eventInts: 0,
    context: null,
    image: null, // an ImageData over the program's RGBA picture
    queue: [], // queued events: kind, a, b, c each (PageEventKind), eventInts numbers
    // The numbers of the event kinds and keys, as the program tells them
    // (tug_page_name_events) before it opens the display.
    kind: null, // pointer, buttonDown, buttonUp, keyDown, keyUp, focus
    key: null, // enter, escape
    wake: null, // resumes a program waiting for an event
    resting: false, // the program rests until an input event comes
    touches: null, // a Set of the touches on the canvas not yet lifted
    touchAt: [0, 0], // the canvas pixel the last touch event was taken at
    listeners: [],
    letRun: null, // the channel through which the program lets the browser run

    push: function (kind, a, b, c) {
      TugPage.queue.push(kind, a, b, c);
      var wake = TugPage.wake;
      TugPage.wake = null;
      // The program resumes once the events dispatched together are all
      // queued, so that it takes them in together, as between two frames.
      if (wake) Promise.resolve().then(wake);
    },

    // The canvas pixel under a point of the page, clamped to the canvas, so
    // that points beside it count as its nearest edge.
    canvasPoint: function (clientX, clientY) {
      var box = Module.canvas.getBoundingClientRect();
      var clamp = function (v, size) { return Math.min(Math.max(Math.floor(v), 0), size - 1); };
      return [
        clamp(box.width > 0 ? (clientX - box.left) * TugPage.width / box.width : 0, TugPage.width),
        clamp(box.height > 0 ? (clientY - box.top) * TugPage.height / box.height : 0, TugPage.height),
      ];
    },

    // DOM mouse buttons 0 left, 1 middle, 2 right as the program's 1, 3, 2.
    button: function (domButton) { return [1, 3, 2][domButton] || 0; },

    keyCode: function (key) { return key === 'Enter' ? TugPage.key.enter : key === 'Escape' ? TugPage.key.escape : 0; },

    keyForPage: function (event) { return Boolean(Module.keyForPage && Module.keyForPage(event)); },

    on: function (target, type, handler, options) {
      target.addEventListener(type, handler, options);
      TugPage.listeners.push(function () { target.removeEventListener(type, handler, options); });
    },

    pointerEvent: function (kind, event, button, touch) {
      var p = TugPage.canvasPoint(event.clientX, event.clientY);
      if (touch && Module.touchPoint) {
        var box = Module.canvas.getBoundingClientRect();
        p = Module.touchPoint(p, box.width / TugPage.width);
      }
      if (touch) TugPage.touchAt = p;
      TugPage.push(kind, p[0], p[1], button);
    },

    // A touch is the left button held at its point until the last finger is lifted.
    touchEvent: function (event) {
      event.preventDefault();
      var last = event.changedTouches[event.changedTouches.length - 1];
      var wasDown = TugPage.touches.size > 0;
      for (var i = 0; i < event.changedTouches.length; ++i) {
        var id = event.changedTouches[i].identifier;
        if (event.type === 'touchstart') TugPage.touches.add(id);
        else if (event.type !== 'touchmove') TugPage.touches.delete(id);
      }
      var isDown = TugPage.touches.size > 0;
      var kind = !wasDown && isDown ? TugPage.kind.buttonDown : wasDown && !isDown ? TugPage.kind.buttonUp : TugPage.kind.pointer;
      TugPage.pointerEvent(kind, last, 1, true);
    },

    // Values kept here are written out as JSON when the program is linked, so
    // the Set is made when the listeners are.
    listen: function () {
      var canvas = Module.canvas;
      TugPage.touches = new Set();
      var noDefault = { passive: false };
      TugPage.on(canvas, 'mousedown', function (e) {
        e.preventDefault();
        TugPage.pointerEvent(TugPage.kind.buttonDown, e, TugPage.button(e.button));
      });
      TugPage.on(window, 'mousemove', function (e) { TugPage.pointerEvent(TugPage.kind.pointer, e, 0); });
      TugPage.on(window, 'mouseup', function (e) { TugPage.pointerEvent(TugPage.kind.buttonUp, e, TugPage.button(e.button)); });
      TugPage.on(canvas, 'contextmenu', function (e) { e.preventDefault(); });
      ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
        TugPage.on(canvas, type, TugPage.touchEvent, noDefault);
      });
      TugPage.on(window, 'keydown', function (e) {
        var code = TugPage.keyCode(e.key);
        if (code && !TugPage.keyForPage(e)) TugPage.push(TugPage.kind.keyDown, code, e.repeat ? 1 : 0, 0);
      });
      TugPage.on(window, 'keyup', function (e) {
        var code = TugPage.keyCode(e.key);
        if (code) TugPage.push(TugPage.kind.keyUp, code, 0, 0);
      });
      TugPage.on(window, 'blur', function () { TugPage.push(TugPage.kind.focus, 0, 0, 0); });
      TugPage.on(window, 'focus', function () { TugPage.push(TugPage.kind.focus, 0, 0, 0); });
    },

    // Takes every listener away again, when the program has ended.
    stop: function () {
      TugPage.listeners.forEach(function (remove) { remove(); });
      TugPage.listeners = [];
      TugPage.queue = [];
      TugPage.wake = null;
      TugPage.resting = false;
    },
  },

  tug_page_name_events__deps: ['$TugPage'],
  tug_page_name_events: function (pointer, buttonDown, buttonUp, keyDown, keyUp, focus, enter, escape) {
    TugPage.kind = { pointer: pointer, buttonDown: buttonDown, buttonUp: buttonUp, keyDown: keyDown, keyUp: keyUp, focus: focus };
    TugPage.key = { enter: enter, escape: escape };
  },

  tug_page_open__deps: ['$TugPage'],
  tug_page_open: function () {
    var seam = Module.seamConstants;
    TugPage.width = seam.width;
    TugPage.height = seam.height;
    TugPage.eventInts = seam.eventInts;
    var canvas = Module.canvas;
    var context = canvas && canvas.getContext('2d', { alpha: false });
    if (!context) return 0;
    context.fillStyle = '#000';
    context.fillRect(0, 0, TugPage.width, TugPage.height);
    TugPage.context = context;
    if (TugPage.listeners.length === 0) TugPage.listen();
    Module.pageInput = {
      // Input events the program has not taken in yet.
      pending: function () { return TugPage.queue.length / TugPage.eventInts; },
      // Whether the program rests: it makes no frames until input comes.
      resting: function () { return TugPage.resting; },
      // The touch held on the canvas lifted where it was last taken at, with
      // no event from the browser: the page takes the fingers from here on
      // (two fingers that zoom the board).
      liftTouches: function () {
        if (!TugPage.touches || TugPage.touches.size === 0) return;
        TugPage.touches.clear();
        TugPage.push(TugPage.kind.buttonUp, TugPage.touchAt[0], TugPage.touchAt[1], 1);
      },
      // Escape pressed and released, as by the player.
      escape: function () {
        TugPage.push(TugPage.kind.keyDown, TugPage.key.escape, 0, 0);
        TugPage.push(TugPage.kind.keyUp, TugPage.key.escape, 0, 0);
      },
      stop: TugPage.stop,
    };
    return 1;
  },

  tug_page_put__deps: ['$TugPage'],
  tug_page_put: function (rgba, rects, count) {
    var bytes = TugPage.width * TugPage.height * 4;
    var image = TugPage.image;
    // Memory that grows gets a new buffer; the picture is then looked up anew.
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
      image = TugPage.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, bytes), TugPage.width);
    }
    for (var i = 0; i < count; ++i) {
      var r = (rects >> 2) + 4 * i;
      TugPage.context.putImageData(image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
    if (Module.onFrame) Module.onFrame(count);
  },

  tug_page_next_frame__deps: ['$TugPage', '$Asyncify'],
  tug_page_next_frame: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      requestAnimationFrame(function (time) { wakeUp(time); });
    });
  },

  tug_page_take_events__deps: ['$TugPage'],
  tug_page_take_events: function (events, capacity) {
    var count = Math.min(TugPage.queue.length / TugPage.eventInts, capacity);
    HEAP32.set(TugPage.queue.splice(0, TugPage.eventInts * count), events >> 2);
    return count;
  },

  tug_page_wait_event__deps: ['$TugPage', '$Asyncify'],
  tug_page_wait_event: function (timeoutMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      if (TugPage.queue.length > 0) return wakeUp();
      // A negative timeout waits for an event alone.
      var timer = timeoutMs >= 0 ? setTimeout(function () { TugPage.wake = null; wakeUp(); }, timeoutMs) : null;
      TugPage.wake = function () {
        if (timer !== null) clearTimeout(timer);
        wakeUp();
      };
    });
  },

  tug_page_now: function () { return performance.now(); },

  tug_page_rested__deps: ['$TugPage'],
  tug_page_rested: function (count) {
    if (Module.onRested) Module.onRested(count);
  },

  // A task of its own for the program to go on in, queued behind what the
  // browser has queued already: a message to itself, which no browser holds
  // back as it may a timer's (by 4 ms or more once timers nest). Once input
  // waits for the program, it goes on at once: the input is answered only
  // after the work, so the work's pauses would only delay the answer.
  tug_page_let_run__deps: ['$TugPage', '$Asyncify'],
  tug_page_let_run: function () {
    // Asyncify calls this again as the program resumes, and handleSleep must
    // answer that call: the queue is looked at inside it.
    return Asyncify.handleSleep(function (wakeUp) {
      if (TugPage.queue.length > 0) return wakeUp();
      var channel = TugPage.letRun || (TugPage.letRun = new MessageChannel());
      channel.port1.onmessage = function () { wakeUp(); };
      channel.port2.postMessage(null);
    });
  },

  // Like a wait for an event, but marked as rest for the page to see; no
  // animation frame is asked for meanwhile.
  tug_page_rest__deps: ['$TugPage', '$Asyncify'],
  tug_page_rest: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      if (TugPage.queue.length > 0) return wakeUp();
      TugPage.resting = true;
      TugPage.wake = function () {
        TugPage.resting = false;
        wakeUp();
      };
    });
  },
});
