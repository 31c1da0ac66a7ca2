// tugdice's page in a browser (headless Chromium, Firefox ESR or WebKitGTK:
// TUGDICE_ENGINE, see helpers.mjs), as scripts/serve-web serves the folder
// that scripts/build-web makes. A test that needs more of the browser than a
// player does says so, and is skipped, with the reason, where it has not. Boards on the screen are compared pixel for
// pixel with the frame that tugdice-replay draws for the same board state,
// read back from the page.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { startServer, stopServer } from './chromium.mjs';
import {
  root,
  setUp,
  tearDown,
  webDir,
  shotDir,
  kTimeout,
  kWidth,
  kHeight,
  kRoll,
  kAuto,
  kReset,
  kPlusSlider1,
  kMinusSlider5,
  kMinusSlider1,
  baseUrl,
  browser,
  newPage,
  titleShown,
  openPage,
  closePage,
  waitFor,
  board,
  frames,
  waitFrames,
  inputTakenIn,
  pagePoint,
  press,
  shownBoard,
  leaveTitle,
  decodePng,
  replayReport,
  titleFrame,
  canvasBox,
  screenshot,
  assertSamePixels,
  assertBoardShown,
  rolled,
  allLocked,
  kDefaultList,
  utf8,
  expectedOrderLine,
  stillOnTitle,
  listText,
  listInUse,
  programList,
  warningsShown,
  openCommands,
  dropFile,
  reloadPage,
  needs,
  has,
  keptForOffline,
} from './helpers.mjs';

before(setUp);
after(tearDown);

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

  // A click with no hold at all (down and up sent together) and a tap act as
  // a held press does: the program counts the button held for a frame period
  // from the query that took the press in. Each acts once.
  test('clicks and taps with no hold act once each, on a zone and on Roll; clicks 150 ms apart all act', async () => {
    const page = await openPage({ touch: true });
    await leaveTitle(page);
    const quickPress = async (how, canvasPoint) => {
      const [x, y] = await pagePoint(page, canvasPoint);
      if (how === 'touch') {
        await page.touchscreen.tap(x, y);
      } else {
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.up();
      }
    };
    for (const how of ['mouse', 'touch']) {
      let before = await shownBoard(page);
      await quickPress(how, kPlusSlider1);
      await waitFor(page, (v) => tugdice.board().sliders[0] === v, before.sliders[0] + 1);
      before = await shownBoard(page);
      await quickPress(how, kRoll);
      await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d, JSON.stringify(before.dice));
      const after = await shownBoard(page);
      assert.deepEqual(after.sliders, rolled(before.sliders, after.dice), `one roll by ${how}`);
    }

    // Held 80 ms, 150 ms from one press to the next.
    const pacedClick = async (canvasPoint) => {
      const [x, y] = await pagePoint(page, canvasPoint);
      await page.mouse.move(x, y);
      await page.mouse.down();
      await new Promise((resolve) => setTimeout(resolve, 80));
      await page.mouse.up();
      await new Promise((resolve) => setTimeout(resolve, 70));
    };
    await press(page, 'mouse', kReset);
    await waitFor(page, () => tugdice.board().sliders.every((v) => v === 7));
    for (let i = 0; i < 4; ++i) await pacedClick(kMinusSlider1);
    await waitFor(page, () => tugdice.board().sliders[0] === 3);
    const before = await shownBoard(page);
    await pacedClick(kMinusSlider1);
    await pacedClick(kRoll);
    await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d, JSON.stringify(before.dice));
    const after = await shownBoard(page);
    assert.deepEqual(after.sliders, rolled([2, 7, 7, 7, 7], after.dice), 'the minus click and then the roll');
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
      await waitFor(page, () => tugdice.list.bytes().length === 48);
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

  test('a picture that is not served is missing, as on the desktop', needs('interception'), async () => {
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
  test('in full screen the page asks for no keyboard lock, and Escape leaves full screen with tugdice running on', needs('beforeLoad'), async () => {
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
    // The page lays the canvas out again once the browser has resized it:
    // as large as the screen allows, centred (headless Chromium's screen is
    // the window's size, 1024 x 768; headless Firefox's is 1366 x 768).
    const fitted = () => {
      const scale = Math.min(innerWidth / 1024, innerHeight / 768);
      const [w, h] = [Math.floor(1024 * scale), Math.floor(768 * scale)];
      const box = [Math.floor((innerWidth - w) / 2), Math.floor((innerHeight - h) / 2), w, h];
      const r = document.getElementById('screen').getBoundingClientRect();
      return { box, fits: JSON.stringify([r.left, r.top, r.width, r.height]) === JSON.stringify(box),
        screen: `${innerWidth} x ${innerHeight}` };
    };
    await waitFor(page, `(${fitted})().fits`);
    const { box, screen } = await page.evaluate(fitted);
    assert.deepEqual(await canvasBox(page), box, `the canvas alone fills the ${screen} screen`);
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

describe('the page at the table', () => {
  test('a reload and a second visit work with the server stopped; a new build is taken when the server has one, for the next start', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-offline-'));
    let own = null;
    try {
      fs.cpSync(webDir, folder, { recursive: true });
      // A picture the server does not have is missing offline too, and keeps
      // nothing else from being kept.
      fs.rmSync(path.join(folder, 'art', 'draw.PNG'));
      own = await startServer(folder);
      const page = await openPage({ url: own.url });
      await keptForOffline(page);
      // A new build: a changed page and, with it, a new version of the worker.
      const index = path.join(folder, 'index.html');
      fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>tugdice</title>', '<title>tugdice, a new build</title>'));
      execFileSync('node', [path.join(root, 'web/pack.mjs'), path.join(root, 'web'), folder], { stdio: 'ignore' });
      // Served from what was kept at once; the new build taken meanwhile.
      await reloadPage(page);
      assert.equal(await page.title(), 'tugdice');
      await waitFor(page, () => !document.getElementById('new-build').hidden);
      await reloadPage(page);
      assert.equal(await page.title(), 'tugdice, a new build');

      await stopServer(own);
      own = null;
      await reloadPage(page);
      assert.equal(await page.title(), 'tugdice, a new build');
      assert.deepEqual(await page.evaluate(() => Promise.all(['blank.PNG', 'arrow.PNG', 'list.txt']
        .map((n) => fetch(`art/${n}`).then((r) => r.status, (e) => String(e))))), [200, 200, 200], 'the art is kept');
      await leaveTitle(page);
      const start = await shownBoard(page);
      await press(page, 'mouse', kRoll);
      await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d, JSON.stringify(start.dice));
      await assertBoardShown(page, 'offline-board', folder);
      const url = page.url();
      const missing = (p) => !/draw\.PNG|status of 404|net::ERR_FAILED/.test(p); // the picture left out
      page.problems = page.problems.filter(missing);
      await closePage(page);

      const again = await openPage({ url });
      await leaveTitle(again);
      again.problems = again.problems.filter(missing);
      await closePage(again);
    } finally {
      if (own) await stopServer(own);
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  test('installable: a manifest with its icons, a maskable one among them, a favicon, a theme colour; the page under 1 MB', needs('cdp'), async () => {
    const page = await openPage();
    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    await cdp.detach();
    assert.deepEqual(manifest.errors, []);
    const data = JSON.parse(manifest.data);
    assert.deepEqual([data.name, data.orientation, data.theme_color, data.background_color],
      ['tugdice', 'landscape', '#000000', '#000000']);
    const fetchPng = async (href) => decodePng(Buffer.from(await page.evaluate(async (u) =>
      Array.from(new Uint8Array(await (await fetch(u)).arrayBuffer())), new URL(href, manifest.url).href)));
    const sizes = [];
    for (const icon of data.icons) {
      const png = await fetchPng(icon.src);
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.src);
      sizes.push(`${icon.sizes} ${icon.purpose}`);
      if (icon.purpose !== 'maskable') continue;
      // Opaque to the edges, and only the background outside the circle a
      // home screen may cut it to (40 % of its side from the middle).
      const outside = [];
      for (let y = 0; y < png.height; ++y) {
        for (let x = 0; x < png.width; ++x) {
          const i = 4 * (y * png.width + x);
          const r = Math.hypot(x + 0.5 - png.width / 2, y + 0.5 - png.height / 2);
          if (png.data[i + 3] !== 255) outside.push(`(${x}, ${y}) not opaque`);
          else if (r > 0.4 * png.width && (png.data[i] | png.data[i + 1] | png.data[i + 2]) !== 0) outside.push(`(${x}, ${y})`);
        }
      }
      assert.deepEqual(outside.slice(0, 5), [], `${icon.src}: drawn outside the safe circle`);
    }
    assert.deepEqual(sizes, ['192x192 any', '512x512 any', '512x512 maskable']);
    const head = await page.evaluate(() => ({
      favicon: document.querySelector('link[rel=icon]').href,
      theme: document.querySelector('meta[name=theme-color]').content,
      bytes: [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
        .reduce((sum, e) => sum + e.transferSize + (e.transferSize ? 0 : e.encodedBodySize), 0),
    }));
    const favicon = await fetchPng(head.favicon);
    assert.deepEqual([favicon.width, favicon.height, head.theme], [32, 32, '#000000']);
    assert.ok(head.bytes < 1_000_000, `the page loads ${head.bytes} bytes`);
    await closePage(page);
  });

  test('without JavaScript the page says what it needs', needs('noJavaScript'), async () => {
    const page = await newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(baseUrl);
    const text = await page.evaluate(() => document.body.innerText);
    assert.match(text, /Turn on JavaScript/);
    await page.close(); // without scripts no test hook exists
  });

  test('tugdice.html opened from disk plays: the title, the board, a Roll', async () => {
    const page = await openPage({ url: pathToFileURL(path.join(webDir, 'tugdice.html')).href });
    await waitFrames(page, 2);
    assertSamePixels(await screenshot(page, 'one-file-title'), titleFrame(), 'title');
    await leaveTitle(page);
    const start = await shownBoard(page);
    await press(page, 'mouse', kRoll);
    const after = await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d, JSON.stringify(start.dice))
      .then(() => shownBoard(page));
    assert.deepEqual(after.sliders, rolled(start.sliders, after.dice));
    await assertBoardShown(page, 'one-file-board');
    await closePage(page);
    assert.ok(fs.statSync(path.join(webDir, 'tugdice.html')).size < 1_000_000, 'tugdice.html is under 1 MB');
  });

  test('index.html opened from disk says plainly what to do', async () => {
    const page = await newPage();
    await page.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
    await waitFor(page, () => window.tugdice && tugdice.phase === 'from-disk');
    const shown = await page.evaluate(() => {
      const m = document.getElementById('message');
      return { text: m.textContent, visible: !m.hidden && m.getBoundingClientRect().height > 0 };
    });
    assert.equal(shown.visible, true);
    assert.match(shown.text, /needs a web server/);
    assert.match(shown.text, /open tugdice\.html/);
    await page.close(); // the browser's refusals of the files beside it are expected here
  });

  for (const key of ['Enter', 'Space']) {
    test(`${key} on each of the page's controls acts on that control alone while the title shows`, needs('fileChooser'), async () => {
      const page = await openPage();
      // The space bar by the character it types, as every engine's driver knows it.
      const keyName = key === 'Space' ? ' ' : key;
      const focusAndPress = async (selector) => {
        await page.focus(selector);
        await page.keyboard.press(keyName);
      };
      await focusAndPress('#fullscreen');
      await waitFor(page, () => Boolean(document.fullscreenElement));
      await stillOnTitle(page, 'Full screen');
      await page.evaluate(() => document.exitFullscreen());
      await waitFor(page, () => !document.fullscreenElement);

      await focusAndPress('#commands-button');
      await waitFor(page, () => !document.getElementById('commands').hidden);
      await stillOnTitle(page, 'Your commands');

      const before = await listText(page);
      await focusAndPress('#list-text');
      await waitFor(page, (b) => document.getElementById('list-text').value !== b, before);
      await stillOnTitle(page, 'the commands typed in');

      await page.focus('#pick');
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kTimeout }), page.keyboard.press(keyName)]);
      await chooser.cancel();
      await stillOnTitle(page, 'Pick a file');

      // The text typed over the default commands made a list of the
      // player's own, chosen on the shelf; the arrow keys choose again.
      await page.focus('#shelf input:checked');
      await page.keyboard.press('ArrowUp');
      await waitFor(page, (b) => document.getElementById('list-text').value === b, kDefaultList.toString('utf8'));
      await page.keyboard.press(keyName);
      await stillOnTitle(page, 'Default commands');

      await focusAndPress('#commands-done');
      await waitFor(page, () => document.getElementById('commands').hidden &&
        document.activeElement.id === 'commands-button');
      await stillOnTitle(page, 'Done');

      // With no control focused, the key is tugdice's again: Enter leaves the title.
      await page.evaluate(() => document.activeElement.blur());
      if (key === 'Enter') await leaveTitle(page);
      await closePage(page);
    });
  }

  test('every control is reached by Tab in order, has a name and shows its focus', needs('accessibility'), async () => {
    const page = await openPage();
    const focused = async () => {
      const find = (node) => (node.focused ? node : (node.children || []).map(find).find(Boolean));
      const node = find(await page.accessibility.snapshot());
      const outline = await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2;
      });
      return node ? `${node.role} "${node.name}"${outline ? '' : ' (focus not shown)'}` : null;
    };
    const tabs = [];
    for (let i = 0; i < 2; ++i) {
      await page.keyboard.press('Tab');
      tabs.push(await focused());
    }
    await page.keyboard.press('Enter'); // opens the panel, whose shelf takes the focus
    tabs.push(await focused());
    for (let i = 0; i < 9; ++i) {
      await page.keyboard.press('Tab');
      tabs.push(await focused());
    }
    // Back past the buttons and the text, to the list's name and the shelf.
    await page.keyboard.down('Shift');
    for (let i = 0; i < 8; ++i) await page.keyboard.press('Tab');
    tabs.push(await focused());
    await page.keyboard.press('Tab');
    tabs.push(await focused());
    await page.keyboard.up('Shift');
    // Delete is left out while the default commands are in use.
    assert.deepEqual(tabs, ['button "Full screen"', 'button "Your commands"', 'radio "Default commands"',
      'textbox "Name"', 'textbox "Your commands, one a line"', 'button "New list"', 'button "Pick files…"',
      'button "Export"', 'button "Copy link"', 'button "Show code"',
      'button "Print card"', 'button "Done"', 'textbox "Name"', 'radio "Default commands"']);
    const tree = JSON.stringify(await page.accessibility.snapshot());
    assert.match(tree, /"role":"image","[^}]*"name":"tugdice's screen"/);
    await stillOnTitle(page, 'Tab');
    await closePage(page);
  });

  const kWindows = [[1024, 768, 1], [1024, 657, 1], [1024, 690, 1], [844, 390, 3], [768, 1024, 1], [1920, 1080, 1]];
  for (const [width, height, dpr] of kWindows) {
    test(`in a ${width} x ${height} window (device scale ${dpr}) the controls show without scrolling, the board takes the rest, a swipe scrolls nothing`, needs(...(dpr === 1 ? [] : ['dpr'])), async () => {
      const page = await openPage({ width, height, dpr, touch: true });
      const look = () => page.evaluate(() => {
        const box = (e) => e.getBoundingClientRect();
        const inWindow = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
        const shown = [...document.querySelectorAll('#controls button, #commands button, #commands textarea')]
          .filter((e) => e.getClientRects().length > 0);
        const canvas = box(document.getElementById('screen'));
        const stage = box(document.getElementById('stage'));
        const panel = document.getElementById('commands');
        const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        return {
          scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
          hidden: shown.filter((e) => !inWindow(box(e))).map((e) => e.id),
          onBoard: [...document.querySelectorAll('#controls button')].filter((e) => overlaps(box(e), canvas)).map((e) => e.id),
          canvasInWindow: inWindow(canvas),
          // The board fills what is left in one direction at least.
          fills: Math.abs(canvas.width - stage.width) <= 1 || Math.abs(canvas.height - stage.height) <= 1,
          left: stage.width * stage.height / (innerWidth * innerHeight),
          panelFits: panel.hidden || (inWindow(box(panel)) && panel.scrollHeight <= panel.clientHeight + 1),
        };
      });
      const closed = await look();
      assert.deepEqual(closed, { ...closed, scrolls: false, hidden: [], onBoard: [], canvasInWindow: true, fills: true });
      assert.ok(closed.left > 0.75, `the board has ${closed.left} of the window`);
      await page.screenshot({ path: path.join(shotDir, `layout-${width}x${height}.png`) });
      await openCommands(page);
      const open = await look();
      assert.deepEqual(open, { ...open, scrolls: false, hidden: [], panelFits: true });
      await page.screenshot({ path: path.join(shotDir, `layout-${width}x${height}-commands.png`) });
      await page.click('#commands-done');

      const [x, y] = await pagePoint(page, [512, 500]);
      await page.touchscreen.touchStart(x, y);
      // Kept in the window, where WebDriver's input must stay.
      for (let step = 1; step <= 5; ++step) await page.touchscreen.touchMove(x, Math.max(1, y - 60 * step));
      await page.touchscreen.touchEnd();
      await inputTakenIn(page);
      assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, document.scrollingElement.scrollTop]), [0, 0, 0]);
      await closePage(page);
    });
  }

  test('typed, picked and dropped lists are kept on the shelf over a reload, and read by tugdice, until the default commands are chosen again', needs('fileChooser'), async () => {
    const page = await openPage();
    await openCommands(page);
    assert.equal(await listText(page), kDefaultList.toString('utf8'), 'prefilled with the commands in use');

    await page.evaluate(() => document.getElementById('list-text').select());
    await page.keyboard.type('Hold the ford\nRaid the camp\n');
    await reloadPage(page);
    assert.equal(await listText(page), 'Hold the ford\nRaid the camp\n', 'typed');
    assert.deepEqual(await programList(page), [...utf8('Hold the ford\nRaid the camp\n')]);

    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-list-'));
    try {
      const picked = Buffer.from('Screen the left\r\nCharge\xe9\r\n', 'latin1');
      fs.writeFileSync(path.join(folder, 'mine.txt'), picked);
      await openCommands(page);
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kTimeout }), page.click('#pick')]);
      await chooser.accept([path.join(folder, 'mine.txt')]);
      await waitFor(page, (n) => tugdice.list.bytes().length === n, picked.length);
      await reloadPage(page);
      assert.deepEqual(await listInUse(page), [...picked], 'picked, its bytes as they are');
      assert.deepEqual(await programList(page), [...picked]);

      const dropped = utf8('Dig in\nFlank them\nWait\n');
      await dropFile(page, 'list.txt', dropped);
      await reloadPage(page);
      assert.deepEqual(await programList(page), [...dropped], 'dropped');
      // tugdice reads it when it leaves the title, and shows it.
      fs.cpSync(path.join(webDir, 'art'), path.join(folder, 'art'), { recursive: true });
      fs.writeFileSync(path.join(folder, 'art', 'list.txt'), dropped);
      await leaveTitle(page);
      await press(page, 'mouse', kAuto);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
      await assertBoardShown(page, 'board-dropped-commands', folder);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }

    await openCommands(page);
    await page.click('#shelf-default');
    await reloadPage(page);
    assert.equal(await listText(page), kDefaultList.toString('utf8'), 'the default commands again');
    assert.deepEqual(await programList(page), [...kDefaultList]);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#shelf label')].map((l) => l.textContent)),
      ['Default commands', 'My commands', 'mine', 'list'], 'the lists stay on the shelf');
    await closePage(page);
  });

  // Each case: a list, and what the panel says of it (nothing, for a list
  // tugdice shows whole). Every list is used all the same.
  const kWarnings = [
    ['accented letters', utf8('Défendre la forêt\nTenir\n'), /^tugdice cannot show “é” and “ê”: it leaves them out\.$/],
    ['a tab', utf8('Hold\tfast\n'), /^tugdice cannot show tab: it leaves it out\.$/],
    ['an empty file', Buffer.alloc(0), /^The list is empty: tugdice shows 0 for every command\.$/],
    ['only blank lines', utf8('\n \n'), /^The list has no commands: every one is blank\.$/],
    ['a PNG picture', fs.readFileSync(path.join(root, 'art/arrow.PNG')), /^This is a PNG picture, not text/],
    ['a JPEG picture', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46]), /^This is a JPEG picture, not text/],
    ['NUL bytes', utf8('Hold\0fast\n'), /^This is not plain text: it holds NUL bytes/],
    ['plain commands', utf8('Hold\r\nMove\r\n'), /^$/],
    ['code 127, which the font draws', utf8('Hold\x7f\n'), /^$/],
  ];
  test('the panel warns of a list tugdice cannot show whole, and uses it all the same', async () => {
    const page = await openPage();
    for (const [what, bytes, warning] of kWarnings) {
      await dropFile(page, 'list.txt', bytes);
      assert.match(await warningsShown(page), warning, what);
      assert.deepEqual(await programList(page), [...bytes], `${what}: used`);
    }
    await page.click('#shelf-default');
    assert.equal(await warningsShown(page), '');
    await closePage(page);
  });

  test('Start again after Escape: the title, the random source at its start, the kept list read anew', async () => {
    const page = await openPage();
    const dice = async () => {
      await leaveTitle(page);
      const titleFrames = await page.evaluate(() => tugdice.titleFrames);
      const report = replayReport(`frames ${titleFrames}\nkey enter\nframes 1\n`);
      assert.equal(Number(report['title-frames']), titleFrames);
      return [(await board(page)).dice.join(' '), report.dice];
    };
    const [first, firstExpected] = await dice();
    assert.equal(first, firstExpected, 'the first roll of the first run');
    // A list changed on the board is kept for the next start, not read now.
    await openCommands(page);
    await page.evaluate(() => document.getElementById('list-text').select());
    await page.keyboard.type('Hold\nMove\n');
    assert.match(await warningsShown(page), /read its commands already/);
    assert.deepEqual(await programList(page), [...kDefaultList]);
    await page.click('#commands-done');
    await page.keyboard.press('Escape');
    await waitFor(page, () => tugdice.phase === 'ended');
    await page.keyboard.press('Enter'); // on Start again, which has the focus
    await titleShown(page);
    assert.equal(await page.evaluate(() => tugdice.runs), 2);
    assert.deepEqual(await programList(page), [...utf8('Hold\nMove\n')]);
    const [second, secondExpected] = await dice();
    assert.equal(second, secondExpected, 'the first roll after Start again, from the random source at its start');
    const state = await shownBoard(page);
    assert.deepEqual(state.sliders, [7, 7, 7, 7, 7]);
    await closePage(page);
  });

  test('the order line is text for screen readers, in a live region not shown, after Auto', async () => {
    const page = await openPage();
    const region = () => page.evaluate(() => {
      const e = document.getElementById('order-line');
      const r = e.getBoundingClientRect();
      return { text: e.textContent, live: e.getAttribute('aria-live'), size: r.width * r.height };
    });
    assert.deepEqual(await region(), { text: '', live: 'polite', size: 1 }, 'nothing on the title');
    await leaveTitle(page);
    await waitFor(page, () => document.getElementById('order-line').textContent === "A.I. Output = ''");
    await press(page, 'mouse', kAuto);
    await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
    const state = await shownBoard(page);
    const shown = await region();
    assert.equal(shown.text, expectedOrderLine(state.sliders, kDefaultList));
    if (has('accessibility')) {
      assert.match(JSON.stringify(await page.accessibility.snapshot()), new RegExp(shown.text.replace(/[.*+?^${}()|[\]\\']/g, '.')));
    }
    await closePage(page);
  });
});
