// Lighthouse's audit of the page, with its mobile settings (a phone, slow 4G
// and a slowed processor, simulated) and its desktop ones (1350 x 940): the
// scores for performance, accessibility and best practices, and the
// cumulative layout shift. It serves a copy of FOLDER (build/web/, made by
// scripts/build-web, by default) and runs Chromium (CHROMIUM,
// /usr/bin/chromium by default) headless for each audit. Ends with a non-zero status when
// accessibility or best practices scores under 100, or the layout shift is
// over 0.01. RUNS (1 by default) audits of each, their scores and shifts listed.
//
//   RUNS=3 node tests/web/lighthouse.mjs [FOLDER]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { root, startServer, stopServer } from './chromium.mjs';

const kForms = [['mobile', undefined], ['desktop', desktopConfig]];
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
    const { lhr } = await lighthouse(server.url, { port: chrome.port, onlyCategories: kCategories, logLevel: 'error' }, config);
    const scores = Object.fromEntries(kCategories.map((c) => [c, Math.round(100 * lhr.categories[c].score)]));
    const errors = kCategories.flatMap((c) => lhr.categories[c].auditRefs)
      .filter((r) => r.weight > 0 && lhr.audits[r.id].score !== null && lhr.audits[r.id].score < 1)
      .map((r) => r.id);
    return { ...scores, cls: lhr.audits['cumulative-layout-shift'].numericValue, short: [...new Set(errors)] };
  } finally {
    await chrome.kill();
  }
}

let failed = false;
try {
  for (const [form, config] of kForms) {
    for (let i = 0; i < runs; ++i) {
      const r = await audit(config);
      const ok = r.accessibility === 100 && r['best-practices'] === 100 && r.cls <= kMaxShift;
      failed ||= !ok;
      console.log(`${form}: performance ${r.performance}, accessibility ${r.accessibility}, ` +
        `best practices ${r['best-practices']}, cumulative layout shift ${r.cls.toFixed(4)}` +
        `${r.short.length ? `; short of full marks: ${r.short.join(', ')}` : ''}${ok ? '' : ' FAILED'}`);
    }
  }
} finally {
  await stopServer(server);
  fs.rmSync(folder, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
