// Lighthouse's audit of the page, with its mobile settings (a phone, slow 4G
// and a slowed processor, simulated) and its desktop ones (1350 x 940): the
// scores for performance, accessibility and best practices, and the
// cumulative layout shift. It serves a copy of FOLDER (build/web/, made by
// scripts/build-web, by default) and runs Chromium (CHROMIUM,
// /usr/bin/chromium by default) headless for each audit. Ends with a non-zero status when
// accessibility or best practices scores under 100, or the layout shift is
// over 0.01. RUNS (1 by default) audits of each, their scores and shifts listed.
//
// THROTTLING=devtools slows the processor and the network for real, in the
// browser, instead of simulating it from an unthrottled load: then the main
// thread's long tasks (over 50 ms) are as the phone would have them, and each
// audit lists them with their start from the page's first title frame (its
// performance mark), what ran in them and the total blocking time; the
// medians of the runs end the list. FORMS=mobile (or desktop) makes only
// that audit.
//
//   RUNS=3 node tests/web/lighthouse.mjs [FOLDER]
//   THROTTLING=devtools FORMS=mobile RUNS=5 node tests/web/lighthouse.mjs [FOLDER]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { root, startServer, stopServer } from './chromium.mjs';

const kForms = [['mobile', undefined], ['desktop', desktopConfig]]
  .filter(([form]) => (process.env.FORMS || 'mobile desktop').split(/\s+/).includes(form));
const throttling = process.env.THROTTLING || 'simulate';
const kFirstFrameMark = 'tugdice first frame';
const kCategories = ['performance', 'accessibility', 'best-practices'];
const kMaxShift = 0.01;
const runs = Number(process.env.RUNS || 1);

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-lighthouse-'));
fs.cpSync(process.argv[2] || path.join(root, 'build/web'), folder, { recursive: true });
const server = await startServer(folder);

// One audit in a Chromium of its own: {performance, accessibility, ..., cls}.
async function audit(config) {
  const chrome = await chromeLauncher.launch({
    chromePath: process.env.CHROMIUM || '/usr/bin/chromium',
    chromeFlags: ['--headless', '--no-sandbox', '--disable-gpu'],
  });
  try {
    const flags = { port: chrome.port, onlyCategories: kCategories, logLevel: 'error', throttlingMethod: throttling };
    const { lhr } = await lighthouse(server.url, flags, config);
    const scores = Object.fromEntries(kCategories.map((c) => [c, Math.round(100 * lhr.categories[c].score)]));
    const errors = kCategories.flatMap((c) => lhr.categories[c].auditRefs)
      .filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
      .map((r) => r.id);
    return {
      ...scores, cls: lhr.audits['cumulative-layout-shift'].numericValue, short: [...new Set(errors)],
      tbt: lhr.audits['total-blocking-time'].numericValue, ...longTasks(lhr),
    };
  } finally {
    await chrome.kill();
  }
}

// The main thread's tasks of 50 ms or more, in the order they ran, each with
// its start from the first title frame (null when the page made none) and the
// kinds of work in it; with the longest that started after that frame.
function longTasks(lhr) {
  const marks = lhr.audits['user-timings'].details?.items ?? [];
  const firstFrame = marks.find((m) => m.name === kFirstFrameMark)?.startTime ?? null;
  const debug = lhr.audits['long-tasks'].details?.debugData ?? { urls: [], tasks: [] };
  const tasks = debug.tasks.map(({ urlIndex, startTime, duration, ...kinds }) => ({
    url: debug.urls[urlIndex], startTime, duration, kinds,
    fromFirstFrame: firstFrame === null ? null : startTime - firstFrame,
  })).sort((a, b) => a.startTime - b.startTime);
  const after = tasks.filter((t) => t.fromFirstFrame !== null && t.fromFirstFrame >= 0);
  return { firstFrame, tasks, longestAfter: Math.max(0, ...after.map((t) => t.duration)) };
}

// The script a task is put down to: its file, the page itself, or none.
const scriptName = (url) => (!url || !/^https?:/.test(url) ? url || 'no script'
  : new URL(url).pathname.split('/').pop() || 'the page');

function printLongTasks(r) {
  const at = (ms) => (ms === null ? '?' : `${ms >= 0 ? '+' : ''}${Math.round(ms)}`);
  console.log(`  total blocking time ${Math.round(r.tbt)} ms; first title frame at ${at(r.firstFrame)} ms; ` +
    `longest task after it ${Math.round(r.longestAfter)} ms`);
  for (const t of r.tasks) {
    const kinds = Object.entries(t.kinds).filter(([, ms]) => ms >= 5).map(([k, ms]) => `${k} ${Math.round(ms)}`);
    console.log(`  ${at(t.fromFirstFrame).padStart(6)} ms from the first frame: ${Math.round(t.duration)} ms, ` +
      `${scriptName(t.url)}${kinds.length ? ` (${kinds.join(', ')})` : ''}`);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

let failed = false;
try {
  for (const [form, config] of kForms) {
    const results = [];
    for (let i = 0; i < runs; ++i) {
      const r = await audit(config);
      results.push(r);
      const ok = r.accessibility === 100 && r['best-practices'] === 100 && r.cls <= kMaxShift;
      failed ||= !ok;
      console.log(`${form}: performance ${r.performance}, accessibility ${r.accessibility}, ` +
        `best practices ${r['best-practices']}, cumulative layout shift ${r.cls.toFixed(4)}` +
        `${r.short.length ? `; short of full marks: ${r.short.join(', ')}` : ''}${ok ? '' : ' FAILED'}`);
      if (throttling === 'devtools') printLongTasks(r);
    }
    if (throttling === 'devtools') {
      console.log(`${form}, median of ${runs}: total blocking time ${Math.round(median(results.map((r) => r.tbt)))} ms, ` +
        `longest task after the first title frame ${Math.round(median(results.map((r) => r.longestAfter)))} ms`);
    }
  }
} finally {
  await stopServer(server);
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
