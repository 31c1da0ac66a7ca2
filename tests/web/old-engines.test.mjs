// The page in engines older than the build with WebAssembly SIMD: the page
// picks the build without SIMD where the engine has no SIMD, and says in
// plain words that the browser is too old where it has no WebAssembly or
// neither build compiles. In headless Chromium, whose WebAssembly is made to
// look older before the page runs; and, with TUGDICE_ENGINE=webkit, in
// WebKitGTK with its SIMD switched off (JSC_useWasmSIMD=0), driven over W3C
// WebDriver (WebKitWebDriver and MiniBrowser, under an Xvfb of the test's own
// unless DISPLAY is set).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer, stopServer } from './chromium.mjs';
import {
  setUp,
  tearDown,
  webDir,
  shotDir,
  kTimeout,
  kRoll,
  baseUrl,
  newPage,
  closePage,
  waitFor,
  assertSamePixels,
  boardFrame,
  decodePng,
  rolled,
  rollWorks,
} from './helpers.mjs';

const kWebKit = process.env.TUGDICE_ENGINE === 'webkit';

// Run in the page before its scripts: WebAssembly as an older engine has it.
const kEngines = {
  // No WebAssembly at all.
  none: () => { delete window.WebAssembly; },
  // WebAssembly without SIMD: a module that uses it does not validate, nor
  // compile.
  noSimd: () => {
    const usesSimd = (bytes) => new Uint8Array(bytes.buffer || bytes).includes(0xfd) &&
      new Uint8Array(bytes.buffer || bytes).length < 64;
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => !usesSimd(bytes) && validate(bytes);
  },
  // SIMD validates, but the build with it does not compile; the one without does.
  simdBuildFails: () => {
    const compile = WebAssembly.compile;
    let first = true;
    WebAssembly.compileStreaming = () => Promise.reject(new WebAssembly.CompileError('no such instruction'));
    WebAssembly.compile = (bytes) => {
      if (!first) return compile(bytes);
      first = false;
      return Promise.reject(new WebAssembly.CompileError('no such instruction'));
    };
  },
  // Nothing compiles.
  nothingCompiles: () => {
    WebAssembly.compileStreaming = () => Promise.reject(new WebAssembly.CompileError('no such instruction'));
    WebAssembly.compile = () => Promise.reject(new WebAssembly.CompileError('no such instruction'));
  },
};

describe('older engines, in Chromium', { skip: kWebKit }, () => {
  before(setUp);
  after(tearDown);

  for (const [what, engine, url] of [
    ['served, without SIMD', 'noSimd', () => baseUrl],
    ['served, the SIMD build not compiling', 'simdBuildFails', () => baseUrl],
    ['tugdice.html from disk, without SIMD', 'noSimd', () => pathToFileURL(path.join(webDir, 'tugdice.html')).href],
  ]) {
    test(`${what}: the build without SIMD plays, a Roll drawn exactly`, async () => {
      const fetched = [];
      const page = await newPage({ origin: url() });
      page.on('request', (r) => fetched.push(path.basename(new URL(r.url()).pathname)));
      await page.evaluateOnNewDocument(kEngines[engine]);
      await page.goto(url());
      await waitFor(page, () => window.tugdice && tugdice.frames > 0 && tugdice.board() && tugdice.board().phase === 'title');
      assert.equal(await page.evaluate(() => tugdice.build), 'tugdice-nosimd.wasm');
      if (engine === 'noSimd') assert.ok(!fetched.includes('tugdice.wasm'), 'the build with SIMD is not fetched');
      await rollWorks(page, `nosimd-${engine}`);
      await closePage(page);
    });
  }

  for (const [what, engine] of [['no WebAssembly', 'none'], ['no build that compiles', 'nothingCompiles']]) {
    test(`with ${what} the page says this browser is too old, and which ones serve`, async () => {
      const page = await newPage();
      await page.evaluateOnNewDocument(kEngines[engine]);
      await page.goto(baseUrl);
      await waitFor(page, () => window.tugdice && tugdice.phase === 'too-old');
      const shown = await page.evaluate(() => {
        const m = document.getElementById('message');
        return { text: m.textContent, visible: !m.hidden && m.getBoundingClientRect().height > 0,
          again: !document.getElementById('start-again').hidden };
      });
      assert.deepEqual([shown.visible, shown.again], [true, false]);
      assert.match(shown.text, /too old for tugdice/);
      assert.match(shown.text, /WebAssembly/);
      assert.match(shown.text, /Safari 15 or later.*Firefox 79 or later.*Chrome or Edge 75 or later/);
      assert.doesNotMatch(shown.text, /reload/i);
      await page.close(); // the program's script stops with an error of its own without WebAssembly
    });
  }
});

// --- WebKitGTK without SIMD, over W3C WebDriver.

const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function webdriver(base, method, route, body) {
  const response = await fetch(`${base}${route}`, {
    method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
  return json.value;
}

describe('older engines, in WebKitGTK with SIMD switched off', { skip: !kWebKit && 'TUGDICE_ENGINE is not webkit' }, () => {
  const started = [];
  let server;
  let base;
  let session;
  const run = (script, ...args) => webdriver(base, 'POST', `/session/${session}/execute/sync`, { script, args });
  async function until(script, what) {
    const end = Date.now() + kTimeout;
    while (!(await run(script))) {
      if (Date.now() > end) throw new Error(`timed out: ${what}`);
      await sleep(50);
    }
  }

  before(async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    const env = { ...process.env, JSC_useWasmSIMD: '0' };
    if (!process.env.DISPLAY) {
      env.DISPLAY = process.env.TUGDICE_XVFB_DISPLAY || ':130';
      started.push(spawn('Xvfb', [env.DISPLAY, '-screen', '0', '1400x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' }));
    }
    const port = await freePort();
    started.push(spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' }));
    base = `http://127.0.0.1:${port}`;
    const end = Date.now() + kTimeout;
    for (;;) {
      try {
        if ((await webdriver(base, 'GET', '/status')).ready) break;
      } catch { /* not listening yet */ }
      if (Date.now() > end) throw new Error('WebKitWebDriver did not start');
      await sleep(100);
    }
    server = await startServer();
    const made = await webdriver(base, 'POST', '/session', { capabilities: { alwaysMatch: {
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: process.env.MINIBROWSER ||
        '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] },
    } } });
    session = made.sessionId;
    await webdriver(base, 'POST', `/session/${session}/window/rect`, { width: 1300, height: 960 });
  });
  after(async () => {
    if (session) await webdriver(base, 'DELETE', `/session/${session}`).catch(() => {});
    if (server) await stopServer(server);
    for (const child of started.reverse()) child.kill();
  });

  test('the page picks the build without SIMD, and the board plays: the title, Enter, a Roll drawn exactly', async () => {
    await webdriver(base, 'POST', `/session/${session}/url`, { url: server.url });
    await until('return !!(window.tugdice && tugdice.frames > 0 && tugdice.board() && tugdice.board().phase === "title")', 'the title');
    assert.equal(await run('return tugdice.build'), 'tugdice-nosimd.wasm');
    const key = (value) => webdriver(base, 'POST', `/session/${session}/actions`, { actions: [{ type: 'key', id: 'k',
      actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
    await key('\uE007'); // Enter
    await until('return tugdice.board().phase === "board"', 'the board');
    const start = JSON.parse(await run('return JSON.stringify(tugdice.board())'));
    // Roll, pressed at its place on the canvas and held until taken in.
    const at = await run(`const r = document.getElementById('screen').getBoundingClientRect();
      return [Math.round(r.left + (${kRoll[0]} + 0.5) * r.width / 1024), Math.round(r.top + (${kRoll[1]} + 0.5) * r.height / 768)];`);
    const pointer = (actions) => webdriver(base, 'POST', `/session/${session}/actions`, { actions: [{ type: 'pointer', id: 'm',
      parameters: { pointerType: 'mouse' }, actions }] });
    await pointer([{ type: 'pointerMove', x: at[0], y: at[1] }, { type: 'pointerDown', button: 0 }]);
    await until('return tugdice.inputPending() === 0', 'the press taken in');
    await pointer([{ type: 'pointerUp', button: 0 }]);
    await until(`return JSON.stringify(tugdice.board().dice) !== ${JSON.stringify(JSON.stringify(start.dice))}`, 'a roll');
    // The board once shown: the same state over two more frames.
    let state;
    for (;;) {
      const was = await run('return JSON.stringify(tugdice.board())');
      const frames = await run('return tugdice.frames');
      await until(`return tugdice.frames >= ${frames + 2} || Module.pageInput.resting()`, 'two frames');
      state = await run('return JSON.stringify(tugdice.board())');
      if (state === was) break;
    }
    state = JSON.parse(state);
    assert.deepEqual(state.sliders, rolled(start.sliders, state.dice));
    const drawn = await run('return document.getElementById("screen").toDataURL("image/png")');
    const frame = decodePng(Buffer.from(drawn.slice(drawn.indexOf(',') + 1), 'base64'));
    assertSamePixels(frame, boardFrame(state), `board ${JSON.stringify(state)}`);
    const shot = await webdriver(base, 'GET', `/session/${session}/screenshot`);
    fs.writeFileSync(path.join(shotDir, 'webkit-nosimd-board.png'), Buffer.from(shot, 'base64'));
  });
});
