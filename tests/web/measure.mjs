// Figures for the page in headless Chromium. It serves a copy of build/web/
// (made by scripts/build-web) the way scripts/serve-web does, with a still
// page beside it: a picture of the title screen, padded to the bytes the
// whole page loads, so that both come the same way from the same server.
//  - the bytes everything the page loads comes to;
//  - when the first title frame is put to the canvas, after navigation, next
//    to when the still page first paints, loaded in turn (LOADS of each, 15
//    by default): the medians, the 90th percentiles and their ratios;
//  - the CPU time of the browser's processes while the board screen stands
//    idle for SECONDS (10 by default), next to the same while a page shows a
//    still picture of the board, and while that page also runs an empty
//    animation-frame loop (what pacing frames at 60 a second costs any page).
//    Each page first stands for SETTLE seconds (5 by default): after a load
//    the browser keeps busy for a few seconds on its own (compiling the hot
//    WebAssembly functions again, and work for the page in its own
//    interface), which is not what an idle screen costs.
//
//   node tests/web/measure.mjs [LOADS] [SECONDS] [SETTLE]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchChromium, root, startServer, stopServer } from './chromium.mjs';

const [loads = '15', seconds = '10', settle = '5'] = process.argv.slice(2);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-measure-'));
fs.cpSync(path.join(root, 'build/web'), folder, { recursive: true });
const server = await startServer(folder);
const { url } = server;
const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
const browser = await launchChromium(userDataDir);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  return page;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.ceil(values.length * p) - 1];
const pageBytes = (page) => page.evaluate(() => [...performance.getEntriesByType('navigation'),
  ...performance.getEntriesByType('resource')].reduce((sum, e) => sum + e.encodedBodySize, 0));

// The first title frame of a fresh load.
async function firstTitleFrame() {
  const page = await openPage();
  await page.goto(url);
  await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, { polling: 'raf', timeout: 30_000 });
  const result = { at: await page.evaluate(() => tugdice.firstFrameAt), bytes: await pageBytes(page) };
  await page.close();
  return result;
}

// A PNG with a private chunk of `padding` bytes before its pixels, which
// therefore show only once all of it has come.
function paddedPng(png, padding) {
  const chunk = Buffer.alloc(12 + padding);
  chunk.writeUInt32BE(padding, 0);
  chunk.write('tuGp', 4, 'latin1');
  chunk.writeUInt32BE(zlib.crc32(chunk.subarray(4, 8 + padding)), 8 + padding);
  const ihdrEnd = 8 + 25; // signature, then the 25-byte header chunk
  return Buffer.concat([png.subarray(0, ihdrEnd), chunk, png.subarray(ihdrEnd)]);
}

// The still page's first paint of a fresh load.
async function stillFirstPaint() {
  const page = await openPage();
  await page.goto(`${url}still.html`);
  await page.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0 &&
    document.querySelector('img').complete, { polling: 'raf', timeout: 30_000 });
  const result = { at: await page.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime),
    bytes: await pageBytes(page) };
  await page.close();
  return result;
}

// Page weight, then the still page of the same weight, and the two in turn.
const first = await firstTitleFrame();
const stillHtml = '<!doctype html><title>still</title><body style="margin:0;background:#000"><img src="still.png" alt=""></body>';
fs.writeFileSync(path.join(folder, 'still.html'), stillHtml);
const screenshotPng = await (async () => {
  const page = await openPage();
  await page.goto(url);
  // The title rests after its first frames, so frames stop counting: wait
  // for the first one, then for two more animation frames to be painted.
  await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, { polling: 'raf', timeout: 30_000 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const png = await page.screenshot({ clip: { x: 0, y: 0, width: 1024, height: 768 } });
  await page.close();
  return png;
})();
fs.writeFileSync(path.join(folder, 'still.png'),
  paddedPng(screenshotPng, Math.max(0, first.bytes - stillHtml.length - screenshotPng.length - 12)));
const program = [];
const still = [];
for (let i = 0; i < Number(loads); ++i) {
  still.push(await stillFirstPaint());
  program.push(await firstTitleFrame());
}
const ms = (v) => `${v.toFixed(0)} ms`;
const times = (list) => list.map((r) => r.at);
console.log(`everything the page loads: ${(first.bytes / 1024).toFixed(0)} KiB (${first.bytes} bytes); ` +
  `the still page: ${(still[0].bytes / 1024).toFixed(0)} KiB`);
console.log(`first title frame after navigation, ${program.length} loads: median ${ms(median(times(program)))}, ` +
  `90th percentile ${ms(percentile(times(program), 0.9))}; the loads in order: ${times(program).map((t) => t.toFixed(0)).join(' ')}`);
console.log(`the still page's first paint, in turn: median ${ms(median(times(still)))}, ` +
  `90th percentile ${ms(percentile(times(still), 0.9))}; the loads in order: ${times(still).map((t) => t.toFixed(0)).join(' ')}`);
const medianRatio = median(times(program)) / median(times(still));
const p90Ratio = percentile(times(program), 0.9) / percentile(times(still), 0.9);
console.log(`${medianRatio <= 2 ? 'goal met' : 'GOAL MISSED'}: median within 2x the still page's (${medianRatio.toFixed(2)}x); ` +
  `${p90Ratio <= 3 ? 'goal met' : 'GOAL MISSED'}: 90th percentile within 3x (${p90Ratio.toFixed(2)}x)`);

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
const boardPicture = await board.screenshot({ encoding: 'base64', clip: { x: 0, y: 0, width: 1024, height: 768 } });
console.log(`idle board screen, ${seconds} s: ${await idleCpu(board)}`);
await board.close();

const stillPage = `<body style="margin:0;background:#000"><img src="data:image/png;base64,${boardPicture}"></body>`;
const picture = await openPage();
await picture.setContent(stillPage);
console.log(`a still picture of the board, ${seconds} s: ${await idleCpu(picture)}`);
await picture.close();

const paced = await openPage();
await paced.setContent(stillPage.replace('</body>', '<script>(function f() { requestAnimationFrame(f); })();</script></body>'));
console.log(`the still picture and an empty animation-frame loop, ${seconds} s: ${await idleCpu(paced)}`);
await paced.close();

await browser.close();
await stopServer(server);
fs.rmSync(userDataDir, { recursive: true, force: true });
fs.rmSync(folder, { recursive: true, force: true });
