// WebKitGTK for the page's tests: WebKitWebDriver starting MiniBrowser on a
// private Xvfb, driven with plain W3C WebDriver requests, behind the part of
// puppeteer's Browser and Page that the tests use, so that the same tests
// run in it unchanged.
//
// What WebDriver cannot do here: touch. WebKitGTK's driver sends touch
// actions as mouse events, so `page.touchscreen` dispatches the page's touch
// events itself (a TouchEvent whose touches are made by document.createTouch:
// WebKitGTK has no Touch constructor); the page's own touch handling then
// runs as it would under a finger. Nor does WebDriver see the console, set
// the device pixel ratio, or run a script before the page's own.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { PNG } from 'pngjs';

const kDriver = process.env.WEBKIT_DRIVER || 'WebKitWebDriver';
const kStartTimeout = 30_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `ready` until it is true, for at most `timeout` ms.
async function until(ready, timeout, what) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await ready()) return;
    if (Date.now() > end) throw new Error(`${what} did not come within ${timeout} ms`);
    await sleep(50);
  }
}

// A display number no X server holds, from :120 up.
function freeDisplay(from) {
  for (let n = from; n < from + 200; ++n) {
    if (!fs.existsSync(`/tmp/.X${n}-lock`) && !fs.existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error('no free X display');
}

// Xvfb on a free display, large enough for any window a test asks for.
async function startXvfb() {
  for (let from = 120, tries = 0; tries < 5; ++tries) {
    const display = freeDisplay(from);
    const child = spawn('Xvfb', [`:${display}`, '-screen', '0', '2560x1600x24', '-nolisten', 'tcp'],
      { stdio: 'ignore' });
    let gone = false;
    child.on('exit', () => { gone = true; });
    try {
      await until(() => gone || fs.existsSync(`/tmp/.X11-unix/X${display}`), kStartTimeout, 'Xvfb');
    } catch (error) {
      child.kill();
      throw error;
    }
    if (!gone) return { child, display };
    from = display + 1; // taken meanwhile by another server
  }
  throw new Error('Xvfb would not start');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// WebDriver's key values for the keys the tests press by name.
const kKeys = { Enter: '\uE007', Escape: '\uE00C', Tab: '\uE004', Space: ' ', Backspace: '\uE003', '\n': '\uE007',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015' };
const keyValue = (key) => kKeys[key] || key;
const kButtons = { left: 0, middle: 1, right: 2 };

class WebDriverError extends Error {}

class Session {
  constructor(url, id) {
    this.url = url;
    this.id = id;
  }

  static async request(url, method, path, body) {
    const response = await fetch(url + path, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) {
      const v = json.value || {};
      throw new WebDriverError(`${method} ${path}: ${v.error}: ${v.message}`);
    }
    return json.value;
  }

  send(method, path, body) {
    return Session.request(this.url, method, `/session/${this.id}${path}`, body);
  }
}

// Evaluates `fn` (a function, or its source) with `args` in the page; its
// promise, if it gives one, is awaited there.
function evaluateScript(fn, args) {
  return `var done = arguments[arguments.length - 1];
    Promise.resolve().then(function () { return (${fn.toString()}).apply(null, ${JSON.stringify(args)}); })
      .then(function (v) { done({ value: v === undefined ? null : v }); },
        function (e) { done({ error: String(e && e.stack ? e.message + '\\n' + e.stack : e) }); });`;
}

class Mouse {
  constructor(page) {
    this.page = page;
    this.x = 0;
    this.y = 0;
  }

  act(actions) {
    return this.page.send('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  async move(x, y) {
    [this.x, this.y] = [Math.floor(x), Math.floor(y)];
    await this.act([{ type: 'pointerMove', x: this.x, y: this.y, origin: 'viewport', duration: 0 }]);
  }

  down({ button = 'left' } = {}) { return this.act([{ type: 'pointerDown', button: kButtons[button] }]); }

  up({ button = 'left' } = {}) { return this.act([{ type: 'pointerUp', button: kButtons[button] }]); }

  async click(x, y, options) {
    await this.move(x, y);
    await this.down(options);
    await this.up(options);
  }
}

class Keyboard {
  constructor(page) { this.page = page; }

  act(actions) {
    return this.page.send('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  press(key) {
    const value = keyValue(key);
    return this.act([{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  }

  // Shift is held for capitals and the shifted signs of a US keyboard: the
  // driver does not always add it for a character that needs it.
  type(text) {
    const shift = '\uE008';
    return this.act([...text].flatMap((c) => {
      const keys = [{ type: 'keyDown', value: keyValue(c) }, { type: 'keyUp', value: keyValue(c) }];
      const shifted = c !== c.toLowerCase() || '~!@#$%^&*()_+{}|:"<>?'.includes(c);
      return shifted ? [{ type: 'keyDown', value: shift }, ...keys, { type: 'keyUp', value: shift }] : keys;
    }));
  }
}

// Touch as the page sees it from a finger: touchstart on the element under
// the point, then touchmove and touchend to that same element, each with its
// touch lists.
let touchNoted = false;
class Touchscreen {
  constructor(page) { this.page = page; }

  dispatch(type, x, y) {
    if (!touchNoted) {
      touchNoted = true;
      console.log('WebKitGTK: WebDriver sends touch as mouse, so the test dispatches the page\'s touch events ' +
        'itself (a TouchEvent with touches from document.createTouch)');
    }
    return this.page.evaluate((type, x, y) => {
      if (type === 'touchstart') window.testTouch = { target: document.elementFromPoint(x, y) || document.body, x, y };
      const touch = window.testTouch;
      if (!touch) throw new Error(`${type} with no touch down`);
      if (x !== null) [touch.x, touch.y] = [x, y];
      const point = document.createTouch(window, touch.target, 1, touch.x + scrollX, touch.y + scrollY,
        touch.x, touch.y);
      const down = type === 'touchend' ? document.createTouchList() : document.createTouchList(point);
      const event = new TouchEvent(type, { bubbles: true, cancelable: true, composed: true });
      for (const [name, list] of [['touches', down], ['targetTouches', down],
        ['changedTouches', document.createTouchList(point)]]) {
        Object.defineProperty(event, name, { value: list });
      }
      if (type === 'touchend') window.testTouch = null;
      touch.target.dispatchEvent(event);
    }, type, x, y);
  }

  touchStart(x, y) { return this.dispatch('touchstart', x, y); }

  touchMove(x, y) { return this.dispatch('touchmove', x, y); }

  touchEnd() { return this.dispatch('touchend', null, null); }

  async tap(x, y) {
    await this.touchStart(x, y);
    await this.touchEnd();
  }
}

class WebKitPage {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle; // the window's, which commands switch to first
    this.mouse = new Mouse(this);
    this.keyboard = new Keyboard(this);
    this.touchscreen = new Touchscreen(this);
    this.chrome = null; // the window's height and width beyond the page's
    this.address = 'about:blank';
  }

  // WebDriver reports no console messages nor failed requests.
  on() {}

  // A command to this page's window.
  async send(method, path, body) {
    if (this.session.window !== this.handle) {
      await this.session.send('POST', '/window', { handle: this.handle });
      this.session.window = this.handle;
    }
    return this.session.send(method, path, body);
  }

  bringToFront() { return this.send('GET', '/window'); }

  async goto(url) {
    await this.send('POST', '/url', { url });
    this.address = await this.send('GET', '/url');
  }

  async reload() {
    await this.send('POST', '/refresh', {});
    this.address = await this.send('GET', '/url');
  }

  // The address of the last page loaded (synchronous, as puppeteer's is).
  url() { return this.address; }

  title() { return this.send('GET', '/title'); }

  async evaluate(fn, ...args) {
    const result = await this.send('POST', '/execute/async', { script: evaluateScript(fn, args), args: [] });
    if (result && result.error !== undefined) throw new Error(`evaluation failed: ${result.error}`);
    return result ? result.value : null;
  }

  // Polls `fn(arg)` in the page, at each animation frame, until it gives a
  // truthy value. A check that the page's navigation interrupted is tried
  // again; an error thrown by `fn` itself ends the wait.
  async waitForFunction(fn, { timeout = 30_000 } = {}, arg) {
    const poll = `function (arg) {
      var check = ${fn.toString()};
      var end = performance.now() + 1000;
      return new Promise(function (resolve, reject) {
        var next = function () {
          Promise.resolve().then(function () { return check(arg); }).then(function (v) {
            if (v) resolve({ done: true, value: v === true ? true : null });
            else if (performance.now() > end) resolve({ done: false });
            else if (document.hidden) setTimeout(next, 16);
            else requestAnimationFrame(next);
          }, reject);
        };
        next();
      });
    }`;
    const end = Date.now() + timeout;
    let last = '';
    for (;;) {
      try {
        const r = await this.evaluate(poll, arg === undefined ? null : arg);
        if (r && r.done) return r.value;
        last = '';
      } catch (error) {
        if (error instanceof WebDriverError) last = error.message;
        else throw error;
      }
      if (Date.now() > end) throw new Error(`waiting for ${fn} failed: timeout ${timeout} ms exceeded ${last}`);
      if (last) await sleep(50);
    }
  }

  async element(selector) {
    const found = await this.send('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  async click(selector) { await this.send('POST', `/element/${await this.element(selector)}/click`, {}); }

  async focus(selector) {
    await this.evaluate((s) => document.querySelector(s).focus(), selector);
  }

  // A handle on an element that takes a file, as puppeteer's does.
  async $(selector) {
    const id = await this.element(selector);
    return { uploadFile: (file) => this.send('POST', `/element/${id}/value`, { text: file }) };
  }

  // The page's window, or the part of it `clip` names, as PNG bytes.
  async screenshot({ clip = null, path = null } = {}) {
    let bytes = Buffer.from(await this.send('GET', '/screenshot'), 'base64');
    if (clip) {
      const whole = PNG.sync.read(bytes);
      const part = new PNG({ width: Math.round(clip.width), height: Math.round(clip.height) });
      PNG.bitblt(whole, part, Math.round(clip.x), Math.round(clip.y), part.width, part.height, 0, 0);
      bytes = PNG.sync.write(part);
    }
    if (path) fs.writeFileSync(path, bytes);
    return bytes;
  }

  // The window sized so that the page gets `width` x `height`: the window's
  // own bars measured once and added. The device pixel ratio and touch cannot
  // be set here (see above).
  async setViewport({ width, height }) {
    const inner = () => this.evaluate(() => [innerWidth, innerHeight]);
    for (let tries = 0; tries < 3; ++tries) {
      const [cw, ch] = this.chrome || [0, 0];
      const rect = await this.send('POST', '/window/rect', { width: width + cw, height: height + ch });
      let [w, h] = await inner();
      if (w === width && h === height) return;
      // On a busy machine the page may see the new size a while after the
      // window has it: the bars are measured once the page's size has held.
      [w, h] = await this.settledSize(inner);
      if (w === width && h === height) return;
      this.chrome = [rect.width - w, rect.height - h];
    }
    assert.deepEqual(await inner(), [width, height], 'the page has the size asked for');
  }

  // The page's size once it has held for a few polls (a few seconds at most).
  async settledSize(inner) {
    let last = await inner();
    for (let same = 0, polls = 0; same < 3 && polls < 50; ++polls) {
      await sleep(100);
      const now = await inner();
      same = now.join() === last.join() ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  // The first window stays, blank, for the next page; another one closes.
  async close() {
    if (this.handle === this.session.first) {
      await this.goto('about:blank');
    } else {
      await this.send('DELETE', '/window');
      this.session.window = null;
    }
    this.session.pages.delete(this);
  }
}

// The browser: one MiniBrowser under WebKitWebDriver. Its first window holds
// every page a test opens, one after another; a page opened while another
// shows there gets a window of its own (two tabs of one browser), closed
// with it. `env` is added to the browser's environment (JSC_useWasmSIMD=0,
// say, for an engine without SIMD).
export async function launchWebKit({ env = {} } = {}) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn(kDriver, [`--port=${port}`], {
    env: { ...process.env, ...env, DISPLAY: `:${xvfb.display}` },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let errors = '';
  driver.stderr.on('data', (c) => { errors = (errors + c).slice(-4000); });
  const url = `http://127.0.0.1:${port}`;
  const stop = () => {
    driver.kill();
    xvfb.child.kill();
  };
  try {
    await until(() => Session.request(url, 'GET', '/status').then((s) => s.ready, () => false), kStartTimeout,
      `WebKitWebDriver ${errors}`);
    const made = await Session.request(url, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { args: ['--automation'] } } },
    });
    const session = new Session(url, made.sessionId);
    await session.send('POST', '/timeouts', { script: 120_000, pageLoad: 120_000 });
    session.first = await session.send('GET', '/window');
    session.window = session.first;
    session.pages = new Set();
    return {
      engine: 'webkit',
      // The first window, or, while a page shows in it, a window of its own.
      async newPage() {
        const inFirst = [...session.pages].some((p) => p.handle === session.first);
        const first = new WebKitPage(session, session.first);
        const handle = inFirst ? (await first.send('POST', '/window/new', { type: 'window' })).handle : session.first;
        const page = inFirst ? new WebKitPage(session, handle) : first;
        session.pages.add(page);
        return page;
      },
      async close() {
        await session.send('DELETE', '').catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}
