// tugdice's page in a browser (headless Chromium, Firefox ESR or WebKitGTK:
// TUGDICE_ENGINE, see helpers.mjs), as scripts/serve-web serves the folder
// that scripts/build-web makes: the title and the board played by mouse and
// by touch, a picked list, a picture not served, the end and Start again,
// the order line for screen readers, and the page installed, without
// scripts and from disk. Boards on the screen are compared pixel for pixel
// with the frame that tugdice-replay draws for the same board state, read
// back from the page. The page's keys are in keys.test.mjs, its windows in
// layout.test.mjs, its shelf in shelf.test.mjs, offline in offline.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  root,
  setUp,
  tearDown,
  webDir,
  shotDir,
  kRoll,
  kAuto,
  kReset,
  kPlusSlider1,
  kMinusSlider5,
  kMinusSlider1,
  baseUrl,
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
  kDefaultList,
  utf8,
  programList,
  warningsShown,
  openCommands,
  dropFile,
  dropFiles,
  chooseList,
  tapControl,
  phone,
  messageShown,
  needs,
  has,
} from './helpers.mjs';
import {
  decodePng,
  replayReport,
  titleFrame,
  screenshot,
  assertSamePixels,
  assertBoardShown,
  rolled,
  allLocked,
  expectedOrderLine,
  rollWorks,
  withList,
  assertPlaysWith,
} from './frames.mjs';

before(setUp);
after(tearDown);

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
    const list = utf8('Hold the bridge\r\nRaid the depot\nScreen the left\n');
    await withList(list, async (folder) => {
      const input = await page.$('#list-file');
      await input.uploadFile(path.join(folder, 'art', 'list.txt'));
      await waitFor(page, () => tugdice.list.bytes().length === 48);
    });
    await page.click('#commands-done');
    await assertPlaysWith(page, list, 'board-own-commands');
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
});

// What the page says of the list a new start would play: in the panel (its
// own Start again beside it) and beside the controls, each as shown, or null.
const restartNotes = (page) => page.evaluate(() => {
  const shown = (id) => {
    const e = document.getElementById(id);
    return e.getClientRects().length > 0 ? e.textContent.replace(/\s+/g, ' ').trim() : null;
  };
  return { panel: shown('restart-note'), controls: shown('next-list-line') };
});
const kArdennes = utf8('Hold the ford\nRaid the depot\nScreen the left\nDig in\n');

describe('Start again with another list', () => {
  test('the note shows only while a new start would play other commands than the game, the panel open or closed', async () => {
    const page = await openPage();
    await dropFiles(page, [['Ardennes.txt', kArdennes], ['Kursk.txt', utf8('Counter-attack\nFeint north\n')],
      ['Ardennes again.txt', kArdennes]]);
    const done = () => page.click('#commands-done');
    await done();
    await leaveTitle(page);
    const typeList = async (text) => {
      await page.evaluate(() => document.getElementById('list-text').select());
      await page.keyboard.type(text);
    };
    const plays = (why) => `tugdice plays “Ardennes”${why} until it starts again. Start again`;
    const chosen = (name) => `Chosen: ${name}, from a new start Start again`;
    // Each: the list in use, made so with the panel open; the notes then
    // (the panel's, the controls'). The game plays Ardennes throughout.
    const kCases = [
      ['the list played', () => openCommands(page), null, null],
      ['another list', () => chooseList(page, 'Kursk'), plays(''), chosen('Kursk')],
      ['another list with the same commands', () => chooseList(page, 'Ardennes again'), null, null],
      ['the list played, chosen again', () => chooseList(page, 'Ardennes'), null, null],
      ['the list played, changed', () => typeList('Hold the ford\nDig in\n'), plays(' without its latest changes'),
        chosen('Ardennes, changed')],
      ['the list played, typed back as it was', () => typeList(kArdennes.toString('utf8')), null, null],
      ['the default commands, the list played deleted', () => page.click('#delete-list'), plays(''),
        chosen('Default commands')],
      ['the list played, brought back by Undo', () => page.click('#undo-delete'), null, null],
    ];
    for (const [what, make, panelNote, controlsNote] of kCases) {
      await openCommands(page);
      await make();
      assert.deepEqual(await restartNotes(page), { panel: panelNote, controls: controlsNote }, `${what}, the panel open`);
      await done();
      assert.deepEqual(await restartNotes(page), { panel: null, controls: controlsNote }, `${what}, the panel closed`);
    }
    assert.deepEqual(await programList(page), [...kArdennes], 'tugdice read its list once');
    await page.keyboard.press('Escape');
    await waitFor(page, () => tugdice.phase === 'ended');
    await chooseList(page, 'Kursk');
    assert.deepEqual(await restartNotes(page), { panel: null, controls: null }, 'the game ended: the next start reads it');
    await closePage(page);
  });

  test('Start again acts in one press with the panel open, its own or the one under the shade, and Enter then leaves the title', async () => {
    const page = await openPage();
    await dropFiles(page, [['Ardennes.txt', kArdennes], ['Kursk.txt', utf8('Counter-attack\nFeint north\n')]]);
    await page.click('#commands-done');
    await leaveTitle(page);
    // Each: the list chosen, and how Start again is pressed with the panel open.
    const kPresses = [
      ['Kursk', 'the panel\'s own', () => page.click('#restart-now')],
      ['Ardennes', 'the controls\', under the shade', async () => {
        const [x, y] = await page.evaluate(() => {
          const r = document.getElementById('start-with-list').getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];
        });
        assert.equal(await page.evaluate((px, py) => document.elementFromPoint(px, py).id, x, y), 'commands-backdrop');
        await page.mouse.click(x, y);
      }],
    ];
    for (const [name, what, pressIt] of kPresses) {
      const runs = await page.evaluate(() => tugdice.runs);
      await chooseList(page, name);
      await pressIt();
      await waitFor(page, (n) => tugdice.runs === n + 1, runs);
      await titleShown(page);
      assert.deepEqual(await page.evaluate(() => [document.getElementById('commands').hidden, document.activeElement.id]),
        [true, ''], `${what}: the panel closed, the keyboard tugdice's`);
      await leaveTitle(page);
      assert.deepEqual(Buffer.from(await programList(page)).toString('utf8').split('\n')[0],
        name === 'Kursk' ? 'Counter-attack' : 'Hold the ford', `${what}: the list chosen is read`);
    }
    await closePage(page);
  });

  test('on a sideways phone the note names no place, and a tap on its Start again starts again', async () => {
    const page = await openPage(phone([844, 390]));
    await dropFiles(page, [['Ardennes.txt', kArdennes], ['Kursk.txt', utf8('Counter-attack\nFeint north\n')]]);
    await tapControl(page, 'commands-done');
    await waitFor(page, () => document.getElementById('commands').hidden);
    await leaveTitle(page);
    await chooseList(page, 'Kursk');
    const notes = await restartNotes(page);
    assert.equal(notes.panel, 'tugdice plays “Ardennes” until it starts again. Start again');
    await page.screenshot({ path: path.join(shotDir, 'restart-note-844x390.png') });
    await tapControl(page, 'restart-now');
    await waitFor(page, () => tugdice.runs === 2);
    await titleShown(page);
    assert.equal(await page.evaluate(() => document.getElementById('commands').hidden), true);
    await closePage(page);
  });
});

describe('the page at the table', () => {
  test('installable: a manifest with its icons, a maskable one among them, a favicon, a theme colour', needs('cdp'), async () => {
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
    }));
    const favicon = await fetchPng(head.favicon);
    assert.deepEqual([favicon.width, favicon.height, head.theme], [32, 32, '#000000']);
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
    await rollWorks(page, 'one-file-board');
    await closePage(page);
    assert.ok(fs.statSync(path.join(webDir, 'tugdice.html')).size < 1_000_000, 'tugdice.html is under 1 MB');
  });

  test('index.html opened from disk says plainly what to do', async () => {
    const page = await newPage();
    await page.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
    await waitFor(page, () => window.tugdice && tugdice.phase === 'from-disk');
    const shown = await messageShown(page);
    assert.equal(shown.visible, true);
    assert.match(shown.text, /needs a web server/);
    assert.match(shown.text, /open tugdice\.html/);
    await page.close(); // the browser's refusals of the files beside it are expected here
  });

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
    assert.match(await page.evaluate(() => document.getElementById('restart-note').textContent),
      /tugdice plays “Default commands” until it starts again/);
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
