// tugdice's page in headless Chromium, as scripts/serve-web serves the folder
// that scripts/build-web makes. Boards on the screen are compared pixel for
// pixel with the frame that tugdice-replay draws for the same board state,
// read back from the page.
//
// Environment: TUGDICE_REPLAY (the replay tool; build/test/tools/tugdice-replay
// by default), CHROMIUM (/usr/bin/chromium by default). Screenshots are kept
// in build/web-test/.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = path.join(root, 'build/web');
const shotDir = path.join(root, 'build/web-test');
const replayTool = path.resolve(process.env.TUGDICE_REPLAY || path.join(root, 'build/test/tools/tugdice-replay'));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Generous: the machine may be busy. Every wait polls for what it needs.
const kTimeout = 30_000;
const kWidth = 1024;
const kHeight = 768;
// A window that shows the board at 1:1 with the page's controls below it.
const kPageHeight = kHeight + 60;

// Centres of the buttons and of some zones, in canvas pixels.
const kRoll = [518, 748];
const kAuto = [686, 748];
const kReset = [372, 748];
const kPlusSlider1 = [940, 663];
const kMinusSlider5 = [100, 143];

let server;
let baseUrl;
let browser;
let userDataDir;

function startServer() {
  return new Promise((resolve, reject) => {
    server = spawn(path.join(root, 'scripts/serve-web'), ['0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/port (\d+)/);
      if (m) resolve(`http://127.0.0.1:${m[1]}/`);
    });
    server.stderr.on('data', () => {}); // one line per request
    server.on('exit', (code) => reject(new Error(`serve-web ended with ${code}: ${out}`)));
  });
}

before(async () => {
  assert.ok(fs.existsSync(path.join(webDir, 'tugdice.wasm')), 'build/web is missing: run scripts/build-web');
  assert.ok(fs.existsSync(replayTool), `no replay tool at ${replayTool}`);
  fs.mkdirSync(shotDir, { recursive: true });
  baseUrl = await startServer();
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    pipe: true,
    userDataDir,
    ignoreDefaultArgs: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`, 'about:blank'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
});

// --- The page.

// A new tab whose `problems` collect console errors, page errors and failed
// requests.
// The player's kept list is forgotten first unless `keepList`.
async function newPage({ width = kWidth, height = kPageHeight, touch = false, dpr = 1, keepList = false,
  origin = baseUrl } = {}) {
  const page = await browser.newPage();
  if (!keepList) {
    const cdp = await page.createCDPSession();
    await cdp.send('Storage.clearDataForOrigin', { origin: new URL(origin).origin, storageTypes: 'local_storage' });
    await cdp.detach();
  }
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  await page.setViewport({ width, height, hasTouch: touch, deviceScaleFactor: dpr });
  return page;
}

// Waits for the title screen of the page's current run.
async function titleShown(page) {
  try {
    await waitFor(page, () => window.tugdice && tugdice.frames > 0 && tugdice.board() &&
      tugdice.board().phase === 'title');
  } catch (error) {
    const state = await page.evaluate(() => window.tugdice && JSON.stringify({ phase: tugdice.phase, frames: tugdice.frames }));
    throw new Error(`no title screen: ${error.message}; page ${state}; ${page.problems.join('; ')}`);
  }
}

// Opens the page (at `url`, the served one by default) in a new tab (as
// newPage) and waits for the title screen. `beforeLoad`, when given, runs in
// the page before any of its scripts.
async function openPage({ beforeLoad = null, url = baseUrl, ...options } = {}) {
  const page = await newPage({ origin: url, ...options });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  await titleShown(page);
  return page;
}

async function closePage(page) {
  const problems = page.problems;
  await page.close();
  assert.deepEqual(problems, [], 'the console shows no error');
}

function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { polling: 'raf', timeout: kTimeout }, arg);
}

const board = (page) => page.evaluate(() => tugdice.board());
const frames = (page) => page.evaluate(() => tugdice.frames);

async function waitFrames(page, count) {
  const start = await frames(page);
  await waitFor(page, (n) => tugdice.frames >= n, start + count);
}

// Waits until the program has taken in every input event the page queued.
const inputTakenIn = (page) => waitFor(page, () => tugdice.inputPending() === 0);

// Where canvas pixel (x, y) is on the page, at its centre.
async function pagePoint(page, [x, y]) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return [box.left + (x + 0.5) * box.width / kWidth, box.top + (y + 0.5) * box.height / kHeight];
}

// A press held until the program has taken it in (a frame sees a press only
// if it finds the button down), then released: a click, or a tap.
async function press(page, how, canvasPoint) {
  const [x, y] = await pagePoint(page, canvasPoint);
  if (how === 'touch') {
    await page.touchscreen.touchStart(x, y);
    await inputTakenIn(page);
    await page.touchscreen.touchEnd();
  } else {
    await page.mouse.move(x, y);
    await page.mouse.down();
    await inputTakenIn(page);
    await page.mouse.up();
  }
  await inputTakenIn(page);
}

// The board once the screen shows it: the same state before and after two
// more frames, so the last frame was drawn wholly from it.
async function shownBoard(page) {
  for (;;) {
    const before = await board(page);
    await waitFrames(page, 2);
    const now = await board(page);
    if (JSON.stringify(before) === JSON.stringify(now)) return now;
  }
}

async function leaveTitle(page) {
  await page.keyboard.press('Enter');
  await waitFor(page, () => tugdice.board().phase === 'board');
}

// --- Expected frames, from the replay tool.

function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, data: png.data }; // RGBA
}

// The frame tugdice-replay draws in `workDir` (which holds art/) for a script,
// showing `state` ({sliders, dice}) on the board when given.
function replayFrame(script, state, workDir = webDir) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-replay-'));
  try {
    fs.writeFileSync(path.join(tmp, 'script'), script);
    const args = [path.join(tmp, 'script'), '--png', path.join(tmp, 'frame.png')];
    if (state) args.push('--board', state.sliders.join(','), state.dice.join(','));
    execFileSync(replayTool, args, { cwd: workDir, stdio: ['ignore', 'ignore', 'inherit'] });
    return decodePng(fs.readFileSync(path.join(tmp, 'frame.png')));
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

const titleFrame = () => replayFrame('frames 3\n');
const boardFrame = (state, workDir) => replayFrame('key enter\nframes 3\n', state, workDir);

const canvasBox = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return [r.left, r.top, r.width, r.height];
});

// The canvas as the screen shows it, at 1:1; kept as build/web-test/NAME.png.
async function screenshot(page, name) {
  const [x, y, width, height] = await canvasBox(page);
  assert.deepEqual([width, height, Number.isInteger(x), Number.isInteger(y)], [kWidth, kHeight, true, true],
    `the canvas is shown at 1:1 on whole pixels: ${[x, y, width, height]}`);
  const bytes = await page.screenshot({ clip: { x, y, width, height } });
  fs.writeFileSync(path.join(shotDir, `${name}.png`), bytes);
  return decodePng(bytes);
}

function assertSamePixels(shot, expected, what) {
  assert.equal(shot.width, expected.width);
  assert.equal(shot.height, expected.height);
  let differ = 0;
  let first = '';
  for (let i = 0; i < shot.data.length; i += 4) {
    const same = shot.data[i] === expected.data[i] && shot.data[i + 1] === expected.data[i + 1] &&
      shot.data[i + 2] === expected.data[i + 2];
    if (!same && differ++ === 0) {
      const p = i / 4;
      first = ` first at (${p % shot.width}, ${Math.floor(p / shot.width)}): ` +
        `${shot.data.slice(i, i + 3).join(',')} instead of ${expected.data.slice(i, i + 3).join(',')}`;
    }
  }
  assert.equal(differ, 0, `${what}: ${differ} pixels differ;${first}`);
}

async function assertBoardShown(page, name, workDir) {
  const state = await shownBoard(page);
  assertSamePixels(await screenshot(page, name), boardFrame(state, workDir), `board ${JSON.stringify(state)}`);
  return state;
}

// One roll: every free slider moves by its right die minus its left die.
function rolled(sliders, dice) {
  return sliders.map((v, i) => (v === 0 || v === 14 ? v : Math.min(14, Math.max(0, v + dice[2 * i + 1] - dice[2 * i]))));
}

const allLocked = (state) => state.sliders.every((v) => v === 0 || v === 14);

// --- The tests.

describe('tugdice in the browser', () => {
  test('the title shows as the program draws it; Enter leaves it for the board', async () => {
    const page = await openPage();
    await waitFrames(page, 2);
    assertSamePixels(await screenshot(page, 'title'), titleFrame(), 'title');
    await leaveTitle(page);
    const state = await assertBoardShown(page, 'board-start');
    assert.deepEqual(state.sliders, [7, 7, 7, 7, 7]);
    await closePage(page);
  });

  for (const [how, button] of [['mouse', 0], ['mouse', 2], ['touch', 0]]) {
    test(`a ${how === 'touch' ? 'tap' : `click of mouse button ${button}`} leaves the title`, async () => {
      const page = await openPage({ touch: how === 'touch' });
      const [x, y] = [300, 600];
      if (how === 'touch') {
        await page.touchscreen.touchStart(x, y);
        await waitFor(page, () => tugdice.board().phase === 'board');
        await page.touchscreen.touchEnd();
      } else {
        const which = ['left', 'middle', 'right'][button];
        await page.mouse.move(x, y);
        await page.mouse.down({ button: which });
        await waitFor(page, () => tugdice.board().phase === 'board');
        await page.mouse.up({ button: which });
      }
      await closePage(page);
    });
  }

  test('Roll, Auto and Reset act by mouse and by touch; the board after Auto is drawn exactly', async () => {
    const page = await openPage({ touch: true });
    await leaveTitle(page);
    for (const how of ['mouse', 'touch']) {
      const start = await shownBoard(page);
      await press(page, how, kRoll);
      const after = await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d,
        JSON.stringify(start.dice)).then(() => shownBoard(page));
      assert.deepEqual(after.sliders, rolled(start.sliders, after.dice), `Roll by ${how}`);

      await press(page, how, kAuto);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
      assert.ok(allLocked(await assertBoardShown(page, `board-after-auto-${how}`)), `Auto by ${how}`);

      await press(page, how, kReset);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 7));
    }
    await closePage(page);
  });

  test('the minus and plus zones move a slider one step, by mouse and by touch', async () => {
    const page = await openPage({ touch: true });
    await leaveTitle(page);
    await press(page, 'mouse', kPlusSlider1);
    await waitFor(page, () => tugdice.board().sliders[0] === 8);
    await press(page, 'touch', kMinusSlider5);
    await waitFor(page, () => tugdice.board().sliders[4] === 6);
    const state = await assertBoardShown(page, 'board-zones');
    assert.deepEqual(state.sliders, [8, 7, 7, 7, 6]);
    await closePage(page);
  });

  test('a picked list.txt gives the board its commands', async () => {
    const page = await openPage();
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-list-'));
    try {
      fs.cpSync(path.join(webDir, 'art'), path.join(folder, 'art'), { recursive: true });
      const list = path.join(folder, 'art', 'list.txt');
      fs.writeFileSync(list, 'Hold the bridge\r\nRaid the depot\nScreen the left\n');
      const input = await page.$('#list-file');
      await input.uploadFile(list);
      await waitFor(page, () => TugList.bytes().length === 48);
      await page.click('#commands-done');
      await leaveTitle(page);
      await press(page, 'mouse', kAuto);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
      await assertBoardShown(page, 'board-own-commands', folder);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
    await closePage(page);
  });

  test('a picture that is not served is missing, as on the desktop', async () => {
    const page = await newPage();
    // Requests the service worker makes would not be seen here.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on('request', (r) => (r.url().endsWith('/art/blank.PNG')
      ? r.respond({ status: 404, contentType: 'text/plain', body: 'not here' }) : r.continue()));
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
    await page.goto(baseUrl);
    await waitFor(page, () => window.tugdice && tugdice.frames > 0 && tugdice.board().phase === 'title');
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-art-'));
    try {
      fs.cpSync(path.join(webDir, 'art'), path.join(folder, 'art'), { recursive: true });
      fs.rmSync(path.join(folder, 'art', 'blank.PNG'));
      await leaveTitle(page);
      await assertBoardShown(page, 'board-without-background', folder);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
    page.problems = page.problems.filter((p) => !/status of 404/.test(p)); // the picture left out
    await closePage(page);
  });

  test('losing the page focus clears a key press not yet taken in', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
      window.dispatchEvent(new FocusEvent('blur'));
    });
    await inputTakenIn(page);
    await waitFrames(page, 3);
    assert.equal((await board(page)).phase, 'title');
    await leaveTitle(page);
    await closePage(page);
  });

  test('Escape ends the program: the page says so, offers to start again, and nothing runs on', async () => {
    const page = await openPage();
    await leaveTitle(page);
    await page.keyboard.press('Escape');
    await waitFor(page, () => tugdice.phase === 'ended');
    const ended = await page.evaluate(() => ({
      status: tugdice.exitStatus,
      message: document.getElementById('message').textContent,
      canvasShown: !document.getElementById('screen').hidden,
      startAgainFocused: document.activeElement.id === 'start-again',
      frames: tugdice.frames,
    }));
    assert.equal(ended.status, 0);
    assert.match(ended.message, /tugdice has ended/);
    assert.match(ended.message, /Start again/);
    assert.equal(ended.canvasShown, false);
    assert.equal(ended.startAgainFocused, true);
    // The page's own animation frames go on; the program presents none.
    await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const next = () => (++n === 10 ? resolve() : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }));
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Enter');
    await page.mouse.click(500, 500);
    assert.equal(await frames(page), ended.frames);
    await page.screenshot({ path: path.join(shotDir, 'ended.png') });
    await closePage(page);
  });

  // Headless Chromium enters full screen, but a key press sent by the test
  // reaches the page even where a browser takes Escape to leave full screen
  // itself: the page then does the same, and the program never sees it.
  test('in full screen the page asks for no keyboard lock, and Escape leaves full screen with tugdice running on', async () => {
    const page = await openPage({
      height: kHeight,
      beforeLoad: () => {
        window.keyboardCalls = [];
        if (navigator.keyboard) navigator.keyboard.lock = (keys) => { keyboardCalls.push(keys); return Promise.resolve(); };
      },
    });
    await leaveTitle(page);
    await page.click('#fullscreen');
    await waitFor(page, () => document.fullscreenElement && document.fullscreenElement.id === 'stage');
    assert.deepEqual(await canvasBox(page), [0, 0, kWidth, kHeight], 'the canvas alone fills the screen');
    await page.keyboard.press('Escape');
    await waitFor(page, () => !document.fullscreenElement);
    await inputTakenIn(page);
    await waitFrames(page, 3);
    assert.equal((await board(page)).phase, 'board');
    assert.deepEqual(await page.evaluate(() => keyboardCalls), []);
    await page.keyboard.press('Escape');
    await waitFor(page, () => tugdice.phase === 'ended');
    await closePage(page);
  });

  for (const [width, height] of [[1280, 800], [768, 1024]]) {
    test(`in a ${width} x ${height} window the canvas is scaled to fit and taps land on its buttons`, async () => {
      const page = await openPage({ width, height, touch: true });
      const box = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const stage = document.getElementById('stage').getBoundingClientRect();
        return { left: r.left - stage.left, width: r.width, height: r.height, stage: stage.width,
          rendering: getComputedStyle(document.getElementById('screen')).imageRendering };
      });
      const scale = box.width / kWidth;
      assert.ok(Math.abs(box.height - kHeight * scale) <= 1, `canvas ${box.width} x ${box.height} keeps its aspect`);
      assert.ok(Math.abs(box.left - (box.stage - box.width) / 2) <= 1, 'centred across');
      // Enlarged, pixels stay sharp; shrunk, thin strokes of text must not drop out.
      assert.equal(box.rendering === 'auto', scale < 1, `image-rendering ${box.rendering} at scale ${scale}`);
      await page.screenshot({ path: path.join(shotDir, `title-${width}x${height}.png`) });
      await leaveTitle(page);
      await press(page, 'touch', kAuto);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
      await shownBoard(page);
      await page.screenshot({ path: path.join(shotDir, `board-after-auto-${width}x${height}.png`) });
      await closePage(page);
    });
  }
});
