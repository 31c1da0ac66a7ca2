// Figures for the page in headless Chromium, against a page that
// scripts/serve-web serves (its address the first argument):
//  - the bytes everything the page loads comes to;
//  - when the first title frame is put to the canvas, after navigation
//    (median of LOADS fresh loads, 10 by default);
//  - the CPU time of the browser's processes while the board screen stands
//    idle for SECONDS (10 by default), next to the same while a page shows a
//    still picture of the board, and while that page also runs an empty
//    animation-frame loop (what pacing frames at 60 a second costs any page).
//    Each page first stands for SETTLE seconds (5 by default): after a load
//    the browser keeps busy for a few seconds on its own (compiling the hot
//    WebAssembly functions again, and work for the page in its own
//    interface), which is not what an idle screen costs.
//
//   node tests/web/measure.mjs http://127.0.0.1:8000/ [LOADS] [SECONDS] [SETTLE]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [url, loads = '10', seconds = '10', settle = '5'] = process.argv.slice(2);
if (!url) {
  console.error('usage: node tests/web/measure.mjs URL [LOADS] [SECONDS] [SETTLE]');
  process.exit(2);
}
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  pipe: true,
  ignoreDefaultArgs: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`, 'about:blank'],
});
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  return page;
}

// Page weight and first title frame.
const firsts = [];
let bytes = 0;
for (let i = 0; i < Number(loads); ++i) {
  const page = await openPage();
  await page.goto(url);
  await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, { polling: 'raf', timeout: 30_000 });
  firsts.push(await page.evaluate(() => tugdice.firstFrameAt));
  bytes = await page.evaluate(() => [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
    .reduce((sum, e) => sum + e.encodedBodySize, 0));
  await page.close();
}
console.log(`everything the page loads: ${(bytes / 1024).toFixed(0)} KiB (${bytes} bytes)`);
console.log(`first title frame after navigation: median ${median(firsts).toFixed(0)} ms of ${firsts.length} ` +
  `(${Math.min(...firsts).toFixed(0)} to ${Math.max(...firsts).toFixed(0)} ms); the loads in order: ` +
  `${firsts.map((t) => t.toFixed(0)).join(' ')}`);

// CPU seconds of every browser process over `seconds` of the page standing still.
async function idleCpu(page) {
  const cdp = await browser.target().createCDPSession();
  const cpu = async () => (await cdp.send('SystemInfo.getProcessInfo')).processInfo
    .reduce((sum, p) => { sum[p.type] = (sum[p.type] || 0) + p.cpuTime; return sum; }, {});
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await new Promise((r) => setTimeout(r, Number(settle) * 1000)); // the browser's own work after a load
  const before = await cpu();
  const start = Date.now();
  await new Promise((r) => setTimeout(r, Number(seconds) * 1000)); // the idle time being measured
  const after = await cpu();
  const wall = (Date.now() - start) / 1000;
  const share = (type) => (100 * ((after[type] || 0) - (before[type] || 0)) / wall).toFixed(1);
  const all = Object.keys(after).reduce((sum, t) => sum + (after[t] - (before[t] || 0)), 0);
  await cdp.detach();
  return `renderer ${share('renderer')} %, all processes ${(100 * all / wall).toFixed(1)} % of a core`;
}

const board = await openPage();
await board.goto(url);
await board.waitForFunction(() => window.tugdice && tugdice.board() && tugdice.board().phase === 'title', { polling: 'raf' });
await board.keyboard.press('Enter');
await board.waitForFunction(() => tugdice.board().phase === 'board', { polling: 'raf' });
const still = await board.screenshot({ encoding: 'base64', clip: { x: 0, y: 0, width: 1024, height: 768 } });
console.log(`idle board screen, ${seconds} s: ${await idleCpu(board)}`);
await board.close();

const stillPage = `<body style="margin:0;background:#000"><img src="data:image/png;base64,${still}"></body>`;
const picture = await openPage();
await picture.setContent(stillPage);
console.log(`a still picture of the board, ${seconds} s: ${await idleCpu(picture)}`);
await picture.close();

const paced = await openPage();
await paced.setContent(stillPage.replace('</body>', '<script>(function f() { requestAnimationFrame(f); })();</script></body>'));
console.log(`the still picture and an empty animation-frame loop, ${seconds} s: ${await idleCpu(paced)}`);
await paced.close();

await browser.close();
fs.rmSync(userDataDir, { recursive: true, force: true });
