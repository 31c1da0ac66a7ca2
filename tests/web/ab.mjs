// Builds of the page side by side: for weighing a change against the build
// before it, loaded in turn in one headless Chromium so that both see the
// same machine. Each folder (a copy of build/web/ made by scripts/build-web)
// is served on a port of its own; each is loaded LOADS times (12 by default),
// and the first load of each is left out, which fills the browser's caches.
// Prints, per folder, the medians of when the WebAssembly was ready, when the
// program was started and when its first title frame was put, in ms after
// navigation. With BOARD=1, Enter is pressed as soon as the first title frame
// is there, and the median of when the first board frame was put follows:
// the board waits for the pictures, decoded once the title shows.
//
//   LOADS=15 [BOARD=1] node tests/web/ab.mjs FOLDER [FOLDER...]
//
// Whatever happens, the servers, the browser and its profile are gone when
// it ends.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium, startServer, stopServer } from './chromium.mjs';

const folders = process.argv.slice(2);
const loads = Number(process.env.LOADS || 12);
const board = process.env.BOARD === '1';
const usage = 'usage: LOADS=N [BOARD=1] node tests/web/ab.mjs FOLDER [FOLDER...]';
// The first load only fills the caches and is left out, so one is too few.
if (!Number.isInteger(loads) || loads < 2) {
  console.error(`LOADS must be a whole number of at least 2 (got ${process.env.LOADS})\n${usage}`);
  process.exit(2);
}
const notPages = folders.filter((folder) => !fs.existsSync(path.join(folder, 'index.html')));
if (!folders.length || notPages.length) {
  console.error(`${notPages.map((f) => `${f} holds no index.html\n`).join('')}${usage}`);
  process.exit(2);
}

async function timings(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(url);
  await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, { polling: 'raf', timeout: 30_000 });
  if (board) {
    await page.evaluate(() => {
      const onFrame = Module.onFrame;
      Module.onFrame = (rects) => {
        onFrame(rects);
        if (rects > 0 && !window.boardAt && tugdice.board().phase === 'board') window.boardAt = performance.now();
      };
    });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.boardAt, { polling: 'raf', timeout: 30_000 });
  }
  const result = await page.evaluate(() => [tugdice.readyAt, tugdice.startedAt, tugdice.firstFrameAt,
    window.boardAt || null]);
  await page.close();
  return result;
}

const servers = [];
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
let browser = null;
try {
  for (const folder of folders) servers.push(await startServer(path.resolve(folder)));
  browser = await launchChromium(userDataDir);
  const results = folders.map(() => []);
  for (let i = 0; i < loads; ++i) {
    for (let j = 0; j < folders.length; ++j) results[j].push(await timings(browser, servers[j].url));
  }
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  folders.forEach((folder, j) => {
    const kept = results[j].slice(1);
    const medians = [0, 1, 2, 3].map((k) => (board || k < 3 ? median(kept.map((r) => r[k])).toFixed(0) : null));
    console.log(`${folder}: median ready ${medians[0]} ms, started ${medians[1]} ms, first title frame ${medians[2]} ms` +
      `${board ? `, first board frame ${medians[3]} ms` : ''}`);
  });
} finally {
  await browser?.close();
  await Promise.all(servers.map(stopServer));
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
