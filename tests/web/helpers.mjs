// What the page's tests share: the served page, the browser, the waits for
// what the page shows, the player's presses and taps, and the page's lists.
// The frames the replay tool draws, to compare the page's boards with, are
// in frames.mjs.
//
// Environment: TUGDICE_ENGINE, the browser: chromium (the default), firefox
// (Firefox ESR over WebDriver BiDi) or webkit (WebKitGTK over WebDriver, see
// webkit.mjs); TUGDICE_URL, the page's address when a server is already
// running (run.mjs starts one for every engine), else each test file starts
// its own; TUGDICE_REPLAY (the replay tool; build/test/tools/tugdice-replay
// by default); CHROMIUM (/usr/bin/chromium by default), FIREFOX
// (/usr/bin/firefox-esr). Screenshots are kept in build/web-test/ENGINE/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { kPlainName, launchChromium, root, startServer } from './chromium.mjs';
import { launchWebKit } from './webkit.mjs';

export { root };
export const engine = process.env.TUGDICE_ENGINE || 'chromium';
export const webDir = path.join(root, 'build/web');
export const shotDir = path.join(root, 'build/web-test', engine);
export const replayTool = path.resolve(process.env.TUGDICE_REPLAY || path.join(root, 'build/test/tools/tugdice-replay'));

// Generous: the machine may be busy. Every wait polls for what it needs.
export const kTimeout = 30_000;
export const kWidth = 1024;
export const kHeight = 768;
// A window that shows the board at 1:1 with the page's controls below it.
export const kPageHeight = kHeight + 60;

// Centres of the buttons and of some zones, in canvas pixels.
export const kRoll = [518, 748];
export const kAuto = [686, 748];
export const kReset = [372, 748];
export const kPlusSlider1 = [940, 663];
export const kMinusSlider5 = [100, 143];
export const kMinusSlider1 = [100, 663];

let server;
export let baseUrl;
export let browser;
let userDataDir;

// What a test needs of the browser beyond what a player does, and why an
// engine lacks it. A test names what it needs (`test(name, needs('cdp'),
// fn)`) and is skipped, with the reason shown, where the engine lacks it.
const kLacks = {
  firefox: {
    cdp: 'Chromium\'s DevTools protocol (storage, the manifest as the browser reads it) is not served over WebDriver BiDi',
    interception: 'puppeteer cannot answer requests for the page in Firefox while bypassing its service worker',
    accessibility: 'puppeteer reads the accessibility tree through Chromium\'s DevTools protocol only',
    noJavaScript: 'Firefox ESR\'s WebDriver BiDi has no emulation.setScriptingEnabled to turn off scripts',
    layoutShift: 'Firefox reports no layout-shift performance entries',
  },
  webkit: {
    cdp: 'WebDriver has no DevTools protocol (storage, the manifest as the browser reads it)',
    interception: 'WebDriver cannot answer the page\'s requests',
    fileChooser: 'WebDriver gives the test no file chooser to answer',
    accessibility: 'WebDriver does not read the accessibility tree',
    noJavaScript: 'WebDriver cannot turn off scripts',
    beforeLoad: 'WebDriver runs no script before the page\'s own',
    dpr: 'WebDriver cannot set the device pixel ratio',
    tabs: 'the WebDriver session here drives one window: one page at a time',
    layoutShift: 'WebKit reports no layout-shift performance entries',
    stalledLoad: 'WebDriver answers no command while the page it opens is still loading',
    plainName: 'WebKitGTK takes names from the system\'s resolver only: no name for 127.0.0.1 that is not a secure context',
  },
};
export function needs(...facilities) {
  const lacking = facilities.filter((f) => kLacks[engine] && kLacks[engine][f]);
  return { skip: lacking.length ? `${engine}: ${lacking.map((f) => kLacks[engine][f]).join('; ')}` : false };
}
export const has = (facility) => !needs(facility).skip;

async function launchBrowser() {
  if (engine === 'chromium') {
    userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-chromium-'));
    return launchChromium(userDataDir);
  }
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      // Touch events on, as on a tablet; no /favicon.ico asked for by the
      // plain-text page that newPage clears the kept list from.
      extraPrefsFirefox: {
        'dom.w3c_touch_events.enabled': 1, 'browser.chrome.site_icons': false, 'network.dns.localDomains': kPlainName,
      },
    });
  }
  if (engine === 'webkit') return launchWebKit();
  throw new Error(`TUGDICE_ENGINE: no engine ${engine}; chromium, firefox or webkit`);
}

// Starts the page's server (unless TUGDICE_URL names one) and the browser,
// once for a test file.
export async function setUp() {
  assert.ok(fs.existsSync(path.join(webDir, 'tugdice.wasm')), 'build/web is missing: run scripts/build-web');
  assert.ok(fs.existsSync(replayTool), `no replay tool at ${replayTool}`);
  fs.mkdirSync(shotDir, { recursive: true });
  if (process.env.TUGDICE_URL) {
    baseUrl = process.env.TUGDICE_URL;
  } else {
    server = await startServer();
    baseUrl = server.url;
  }
  browser = await launchBrowser();
}

// Stops what setUp started.
export async function tearDown() {
  if (browser) await browser.close();
  if (server) server.kill();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
}

// --- The page.

// A new tab whose `problems` collect console errors, page errors and failed
// requests.
// The player's kept list is forgotten first unless `keepList`.
// In WebKit neither touch nor the device pixel ratio can be set (see
// webkit.mjs), nor does WebDriver report the console.
export async function newPage({ width = kWidth, height = kPageHeight, touch = false, dpr = 1, keepList = false,
  origin = baseUrl } = {}) {
  const page = await browser.newPage();
  if (!keepList && origin.startsWith('http')) {
    if (engine === 'chromium') {
      const cdp = await page.createCDPSession();
      await cdp.send('Storage.clearDataForOrigin', { origin: new URL(origin).origin, storageTypes: 'local_storage' });
      await cdp.detach();
    } else {
      // Forgotten from a page of the same origin, before the page opens
      // (WebKit's tab is the one before, with its session's list in use).
      await page.goto(new URL('art/list.txt', origin).href);
      await page.evaluate(() => {
        localStorage.clear();
        sessionStorage.clear();
      });
    }
  }
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request failed: ${r.url()}`));
  await page.setViewport({ width, height, hasTouch: touch, deviceScaleFactor: dpr });
  return page;
}

// Waits for the title screen of the page's current run.
export async function titleShown(page) {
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
export async function openPage({ beforeLoad = null, url = baseUrl, ...options } = {}) {
  const page = await newPage({ origin: url, ...options });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  await titleShown(page);
  return page;
}

// Closes a page whose program has not failed and whose console showed no
// error (WebKit's WebDriver shows no console: there the first check only).
export async function closePage(page) {
  const phase = await page.evaluate(() => window.tugdice && tugdice.phase);
  const problems = page.problems;
  await page.close();
  assert.notEqual(phase, 'failed', 'the program has not failed');
  assert.deepEqual(problems, [], 'the console shows no error');
}

export function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { polling: 'raf', timeout: kTimeout }, arg);
}

export const board = (page) => page.evaluate(() => tugdice.board());
export const frames = (page) => page.evaluate(() => tugdice.frames);

// Waits for `count` more frames, or until the program rests: it then makes no
// frames, each being the same as the last, until input comes.
export async function waitFrames(page, count) {
  const start = await frames(page);
  await waitFor(page, (n) => tugdice.frames >= n || (Module.pageInput && Module.pageInput.resting()), start + count);
}

// Waits until the program has taken in every input event the page queued.
export const inputTakenIn = (page) => waitFor(page, () => tugdice.inputPending() === 0);

// The canvas's box on the page: [left, top, width, height].
export const canvasBox = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return [r.left, r.top, r.width, r.height];
});

// Where canvas pixel (x, y) is on the page, at its centre.
export async function pagePoint(page, [x, y]) {
  const [left, top, width, height] = await canvasBox(page);
  return [left + (x + 0.5) * width / kWidth, top + (y + 0.5) * height / kHeight];
}

// A press at page point (x, y) held until the program has taken it in (a
// frame sees a press only if it finds the button down), then released: a
// click, or a tap.
export async function pressAt(page, how, [x, y]) {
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

// The same at canvas pixel (x, y).
export const press = async (page, how, canvasPoint) => pressAt(page, how, await pagePoint(page, canvasPoint));

// The board once the screen shows it: the same state before and after two
// more frames, so the last frame was drawn wholly from it.
export async function shownBoard(page) {
  for (;;) {
    const before = await board(page);
    await waitFrames(page, 2);
    const now = await board(page);
    if (JSON.stringify(before) === JSON.stringify(now)) return now;
  }
}

export async function leaveTitle(page) {
  await page.keyboard.press('Enter');
  await waitFor(page, () => tugdice.board().phase === 'board');
}

// The page's message (in place of the board when the program cannot run):
// its text, and whether it shows.
export const messageShown = (page) => page.evaluate(() => {
  const m = document.getElementById('message');
  return { text: m.textContent, visible: !m.hidden && m.getBoundingClientRect().height > 0 };
});

// Asserts that the input so far has left the title showing.
export async function stillOnTitle(page, what) {
  await inputTakenIn(page);
  await waitFrames(page, 3);
  assert.equal((await board(page)).phase, 'title', `${what}: tugdice still shows its title`);
}

// The board after the input so far has acted: once a few frames have passed
// with nothing waiting.
export async function settled(page) {
  await inputTakenIn(page);
  await waitFrames(page, 3);
  return shownBoard(page);
}

// --- Phones and tablets.

// The phone and the tablet, each way up. WebKitGTK's MiniBrowser makes no
// window narrower than 447 CSS pixels: there the upright phone is that wide
// (its board still under half its size).
export const kUpright = [engine === 'webkit' ? 447 : 390, 844];
export const kPhones = [[844, 390], kUpright];
export const kTablets = [[1180, 820], [820, 1180]];
// A window of that size: touch, and three device pixels a CSS pixel where
// the engine lets the test set it.
export const phone = ([width, height]) => ({ width, height, touch: true, dpr: has('dpr') ? 3 : 1 });

// A tap on the page (not the board) at a point: a touch in Chromium and
// Firefox, whose taps end in a click; WebKitGTK's WebDriver taps with the
// mouse, and touch events the test dispatches make no click, so there the
// driver's pointer clicks instead.
export async function tapPage(page, x, y) {
  if (engine === 'webkit') {
    await page.mouse.click(x, y);
    return;
  }
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchEnd();
}

// A tap on one of the page's own controls, at its centre.
export async function tapControl(page, id) {
  const [x, y] = await page.evaluate((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, id);
  await tapPage(page, x, y);
}

// --- The player's lists.

export const kDefaultList = fs.readFileSync(path.join(root, 'art/list.txt'));
export const utf8 = (text) => Buffer.from(text, 'utf8');

export const listText = (page) => page.evaluate(() => document.getElementById('list-text').value);
export const listInUse = (page) => page.evaluate(() => Array.from(tugdice.list.bytes() || []));
export const programList = (page) => page.evaluate(() => Array.from(Module.FS.readFile('/art/list.txt')));
export const warningsShown = (page) => page.evaluate(() => document.getElementById('list-warnings').textContent);

export async function openCommands(page) {
  await page.evaluate(() => { if (document.getElementById('commands').hidden) document.getElementById('commands-button').click(); });
  await waitFor(page, () => !document.getElementById('commands').hidden);
}

// Chooses a list by a click on its name on the shelf.
export async function chooseList(page, name) {
  await openCommands(page);
  const id = await page.evaluate((n) => [...document.querySelectorAll('#shelf label')]
    .find((l) => l.textContent === n).querySelector('input').id, name);
  await page.click(`#${id}`);
  // (Named beside the controls too, but only while the game has read no list.)
  await waitFor(page, (n) => [...document.querySelectorAll('#shelf label')]
    .some((l) => l.querySelector('input').checked && l.textContent === n), name);
}

// Files dropped on the board together, [[name, bytes]...]; the first of them
// becomes the list in use.
export async function dropFiles(page, files) {
  await page.evaluate((files) => {
    const data = new DataTransfer();
    for (const [name, bytes] of files) data.items.add(new File([new Uint8Array(bytes)], name));
    document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
  await waitFor(page, (b) => JSON.stringify(Array.from(tugdice.list.bytes())) === b, JSON.stringify(Array.from(files[0][1])));
}

// A file dropped on the board.
export const dropFile = (page, name, bytes) => dropFiles(page, [[name, bytes]]);

// The names on the shelf in order, the one in use, and the name beside the
// page's controls.
export const shelf = (page) => page.evaluate(() => {
  const items = [...document.querySelectorAll('#shelf label')];
  return {
    names: items.map((l) => l.textContent),
    chosen: items.filter((l) => l.querySelector('input').checked).map((l) => l.textContent).join(),
    shown: document.getElementById('in-use').textContent,
  };
});

// What the page keeps in local storage, as one text to compare.
export const stored = (page) => page.evaluate(() => {
  const keys = [];
  for (let i = 0; i < localStorage.length; ++i) keys.push(localStorage.key(i));
  return JSON.stringify(keys.filter((k) => k.startsWith('tugdice.')).sort().map((k) => [k, localStorage.getItem(k)]));
});

// Waits until the service worker has kept the page for use without the network.
export async function keptForOffline(page) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => undefined));
}

export async function reloadPage(page) {
  await page.reload();
  await titleShown(page);
}


// --- A server of the test's own, for a page whose network misbehaves.