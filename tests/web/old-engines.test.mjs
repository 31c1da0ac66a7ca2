// The page in engines older than the build with WebAssembly SIMD: the page
// picks the build without SIMD where the engine has no SIMD, and says in
// plain words that the browser is too old where it has no WebAssembly or
// neither build compiles. In Chromium and Firefox, whose WebAssembly is made
// to look older before the page runs; and, with TUGDICE_ENGINE=webkit, in
// WebKitGTK with its SIMD switched off (JSC_useWasmSIMD=0): a browser of its
// own from webkit.mjs, driven as every WebKit page test drives it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer, stopServer } from './chromium.mjs';
import { launchWebKit } from './webkit.mjs';
import {
  setUp,
  tearDown,
  webDir,
  shotDir,
  baseUrl,
  newPage,
  closePage,
  waitFor,
  titleShown,
  messageShown,
  kWidth,
  kPageHeight,
} from './helpers.mjs';
import { rollWorks } from './frames.mjs';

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

describe('older engines, made so before the page runs', { skip: kWebKit }, () => {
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
      const shown = await messageShown(page);
      const again = await page.evaluate(() => !document.getElementById('start-again').hidden);
      assert.deepEqual([shown.visible, again], [true, false]);
      assert.match(shown.text, /too old for tugdice/);
      assert.match(shown.text, /WebAssembly/);
      assert.match(shown.text, /Safari 15 or later.*Firefox 79 or later.*Chrome or Edge 75 or later/);
      assert.doesNotMatch(shown.text, /reload/i);
      await page.close(); // the program's script stops with an error of its own without WebAssembly
    });
  }
});

// --- WebKitGTK without SIMD.

describe('older engines, in WebKitGTK with SIMD switched off', { skip: !kWebKit && 'TUGDICE_ENGINE is not webkit' }, () => {
  let browser;
  let page;
  let server = null;
  let url = process.env.TUGDICE_URL;
  before(async () => {
    fs.mkdirSync(shotDir, { recursive: true });
    if (!url) {
      server = await startServer();
      url = server.url;
    }
    browser = await launchWebKit({ env: { JSC_useWasmSIMD: '0' } });
    page = await browser.newPage();
    await page.setViewport({ width: kWidth, height: kPageHeight });
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await stopServer(server);
  });

  test('the page picks the build without SIMD, and the board plays: the title, Enter, a Roll drawn exactly', async () => {
    await page.goto(url);
    await titleShown(page);
    assert.equal(await page.evaluate(() => tugdice.build), 'tugdice-nosimd.wasm');
    await rollWorks(page, 'webkit-nosimd-board');
  });
});
