// A trace of the page's start in headless Chromium with the processor slowed
// as on a phone (CPU throttling, 4 x by default): the main thread's tasks of
// 50 ms or more, each with its start from the first title frame and the
// longest kinds of work inside it (script run and its URL, compile, layout,
// WebAssembly, garbage collection). Loads FOLDER (build/web/ by default)
// RUNS times (1 by default), each in a fresh browser.
//
//   SLOWDOWN=4 RUNS=3 node tests/web/trace-start.mjs [FOLDER]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, root, startServer, stopServer } from './chromium.mjs';

const slowdown = Number(process.env.SLOWDOWN || 4);
const runs = Number(process.env.RUNS || 1);
const kLong = 50; // ms
const kCategories = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'v8.execute',
  'blink.user_timing', 'loading', 'toplevel', 'disabled-by-default-v8.compile', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed'];

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-trace-'));
fs.cpSync(process.argv[2] || path.join(root, 'build/web'), folder, { recursive: true });
const server = await startServer(folder);

// The renderer's main thread: the thread named CrRendererMain of the process
// that ran the page's scripts.
function mainThread(events) {
  const names = events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain');
  const busy = (t) => events.filter((e) => e.pid === t.pid && e.tid === t.tid && e.name === 'EvaluateScript').length;
  return names.sort((a, b) => busy(b) - busy(a))[0];
}

// What ran inside a task: the time of each kind of event directly or deeper
// inside it, by name (with the script's file for a script), longest first.
function inside(task, events) {
  const end = task.ts + task.dur;
  const kinds = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e === task || e.ts < task.ts || e.ts + (e.dur || 0) > end || !e.dur) continue;
    const data = e.args?.data || {};
    const url = data.url || data.stackTrace?.[0]?.url || e.args?.fileName || '';
    const where = [url && path.basename(url.split(/[?#]/)[0]), data.functionName, data.lineNumber]
      .filter((x) => x !== undefined && x !== '').join(':');
    const name = `${e.name}${where ? ` ${where}` : ''}`;
    kinds.set(name, (kinds.get(name) || 0) + e.dur / 1000);
  }
  return [...kinds].filter(([, ms]) => ms >= 5).sort((a, b) => b[1] - a[1]).slice(0, 12);
}

async function traceOnce() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
  const browser = await launchChromium(userDataDir);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 412, height: 823, isMobile: true, hasTouch: true, deviceScaleFactor: 1.75 });
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    await page.tracing.start({ categories: kCategories });
    await page.goto(server.url);
    await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, { polling: 100, timeout: 60_000 });
    // What follows the first frame: the pictures, the worker, the compiler's second tier.
    await new Promise((resolve) => { setTimeout(resolve, 5000); });
    const { traceEvents: events } = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
    const thread = mainThread(events);
    const own = events.filter((e) => e.pid === thread.pid && e.tid === thread.tid);
    const mark = own.find((e) => e.name === 'tugdice first frame');
    const tasks = own.filter((e) => e.name === 'RunTask' && e.ph === 'X' && e.dur / 1000 >= kLong);
    const firstFrame = mark ? mark.ts : null;
    console.log(`slowed ${slowdown} x: first title frame ${firstFrame === null ? '?' : 'marked'}`);
    for (const task of tasks) {
      const at = firstFrame === null ? '?' : Math.round((task.ts - firstFrame) / 1000);
      const kinds = inside(task, own).map(([name, ms]) => `${name} ${Math.round(ms)}`).join(', ');
      console.log(`  ${String(at).padStart(6)} ms: ${Math.round(task.dur / 1000)} ms (${kinds})`);
    }
  } finally {
    await browser.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
}

try {
  for (let i = 0; i < runs; ++i) await traceOnce();
} finally {
  await stopServer(server);
  fs.rmSync(folder, { recursive: true, force: true });
}
