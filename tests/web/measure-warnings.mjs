// What a key press in the commands panel costs with a 16 KiB list of
// distinct CJK characters (5,461 of them), beside the same with a 16 KiB
// list of plain commands, measured in turn in the same run:
//  - in Node's V8 (Chromium's engine), the median time of warningsFor and of
//    the text the box shows; another copy of web/list-bytes.js (an earlier
//    version, say, as an ES module beside its lines.js) may be measured
//    beside this one;
//  - in headless Chromium, over a copy of build/web/, the median time the
//    page takes to handle the box's input event (the list kept, the program
//    told, the panel shown again).
//
//   node tests/web/measure-warnings.mjs [RUNS] [OTHER-list-bytes.js]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, root, startServer, stopServer } from './chromium.mjs';

const [runs = '30', other = null] = process.argv.slice(2);

// list-bytes.js's functions, from the module at `file`.
const load = (file) => import(pathToFileURL(path.resolve(file)).href);

// The median of RUNS calls, after as many not counted (while the engine
// compiles the function, as it has by a player's tenth key press).
function median(fn) {
  for (let i = 0; i < Number(runs); ++i) fn();
  const times = [];
  for (let i = 0; i < Number(runs); ++i) {
    const start = process.hrtime.bigint();
    fn();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const encoder = new TextEncoder();
const cjk = encoder.encode(Array.from({ length: 5461 }, (_, i) => String.fromCodePoint(0x4e00 + i)).join(''));
const plain = encoder.encode('Hold the ford and wait\n'.repeat(Math.floor(cjk.length / 23)));

const files = [['this version', path.join(root, 'web/list-bytes.js')], ...(other ? [['other', other]] : [])];
for (const [name, file] of files) {
  const bytes = await load(file);
  const row = [['warnings', (b) => bytes.warningsFor(b)], ['text shown', (b) => bytes.shownText && bytes.shownText(b)]];
  for (const [what, fn] of row) {
    const slow = median(() => fn(cjk));
    const base = median(() => fn(plain));
    console.log(`${name}, ${what}: ${slow.toFixed(2)} ms for ${cjk.length} bytes of CJK, ` +
      `${base.toFixed(2)} ms for ${plain.length} bytes of plain commands: ${(slow / base).toFixed(1)} ×`);
  }
}

// The page's own handling of a key press that leaves `text` in the box.
async function keyPresses() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-measure-'));
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
  fs.cpSync(path.join(root, 'build/web'), folder, { recursive: true });
  const server = await startServer(folder);
  const browser = await launchChromium(userDataDir);
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForFunction(() => window.tugdice && tugdice.board() && tugdice.board().phase === 'title',
      { timeout: 60_000 });
    const decoder = new TextDecoder();
    for (const [what, bytes] of [['CJK', cjk], ['plain commands', plain]]) {
      const ms = await page.evaluate((text, n) => {
        const box = document.getElementById('list-text');
        const times = [];
        for (let i = 0; i < 2 * n; ++i) {
          box.value = i % 2 ? text : `${text.slice(0, -1)}`;
          const start = performance.now();
          box.dispatchEvent(new InputEvent('input', { bubbles: true }));
          if (i >= n) times.push(performance.now() - start);
        }
        times.sort((a, b) => a - b);
        return times[Math.floor(times.length / 2)];
      }, decoder.decode(bytes), Number(runs));
      console.log(`a key press in Chromium, ${bytes.length} bytes of ${what}: ${ms.toFixed(2)} ms`);
    }
  } finally {
    await browser.close();
    await stopServer(server);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}
await keyPresses();
