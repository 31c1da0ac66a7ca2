// The page in one hand, on phones and tablets in each engine: a tap just
// beside a small button or zone finds it (and a mouse click is never moved),
// a list changed during a game is put to use by Start again with no keyboard,
// and the commands panel is made for touch. Chromium emulates the phone
// (touch, three device pixels a CSS pixel, a coarse pointer that does not
// hover); Firefox and WebKit show the same sizes, with touch as helpers.mjs
// gives it to each.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  setUp,
  tearDown,
  engine,
  has,
  webDir,
  shotDir,
  kRoll,
  kAuto,
  kDefaultList,
  openPage,
  closePage,
  waitFor,
  waitFrames,
  inputTakenIn,
  board,
  shownBoard,
  press,
  leaveTitle,
  titleShown,
  openCommands,
  programList,
  assertBoardShown,
  assertSamePixels,
  boardFrame,
  decodePng,
  pagePoint,
  expectedOrderLine,
  allLocked,
  utf8,
} from './helpers.mjs';

before(setUp);
after(tearDown);

// The phone and the tablet, each way up. WebKitGTK's MiniBrowser makes no
// window narrower than 447 CSS pixels: there the upright phone is that wide
// (its board still under half its size).
const kUpright = [engine === 'webkit' ? 447 : 390, 844];
const kPhones = [[844, 390], kUpright];
const kTablets = [[1180, 820], [820, 1180]];
// Three device pixels a CSS pixel, where the engine lets the test set it.
const phone = ([width, height]) => ({ width, height, touch: true, dpr: has('dpr') ? 3 : 1 });

// Where the canvas is on the page and how many CSS pixels a canvas pixel takes.
const canvasPlace = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return { left: r.left, top: r.top, scale: r.width / 1024 };
});

// The pixels the program says its buttons and zones act on, by name.
async function target(page, name) {
  const targets = await page.evaluate(() => Module.boardTargets);
  const index = { roll: 0, auto: 1, reset: 2, 'minus 5': 3 + 8, 'plus 1': 3 + 1 }[name];
  return targets[index];
}

// A tap at a page point, held until the program has taken it in.
async function tapAt(page, x, y) {
  await page.touchscreen.touchStart(x, y);
  await inputTakenIn(page);
  await page.touchscreen.touchEnd();
  await inputTakenIn(page);
}

async function clickAt(page, x, y) {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await inputTakenIn(page);
  await page.mouse.up();
  await inputTakenIn(page);
}

// The board after the input so far has acted: once a few frames have passed
// with nothing waiting.
async function settled(page) {
  await inputTakenIn(page);
  await waitFrames(page, 3);
  return shownBoard(page);
}

// What a press 8 CSS pixels beside each target does, and from which side
// (away from every other target); each acts once.
const kBeside = [
  { name: 'minus 5', side: 'left', acted: (b) => b.sliders[4] === 6 },
  { name: 'plus 1', side: 'right', acted: (b) => b.sliders[0] === 8 },
  { name: 'roll', side: 'above', acted: (b, start) => b.dice.join() !== start.dice.join() },
];

// A page point `gap` CSS pixels beside a target's pixels, from `side`, halfway along it.
function besidePoint(place, t, side, gap) {
  const px = (x) => place.left + x * place.scale;
  const py = (y) => place.top + y * place.scale;
  const midX = (px(t.left) + px(t.right + 1)) / 2;
  const midY = (py(t.top) + py(t.bottom + 1)) / 2;
  return {
    left: [px(t.left) - gap, midY],
    right: [px(t.right + 1) + gap, midY],
    above: [midX, py(t.top) - gap],
  }[side];
}

// Two fingers on the board: down at the first pair of points, moved through
// the others, lifted. In Chromium through the DevTools protocol, as a
// touch screen's events; elsewhere (neither driver puts two fingers down)
// as the page's touch events, dispatched by the test to the element under
// the first finger.
async function twoFingers(page, steps) {
  const at = (pair) => pair.map(([x, y], id) => ({ x, y, id }));
  if (engine === 'chromium') {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(steps[0]).slice(0, 1) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(steps[0]) });
    for (const pair of steps.slice(1)) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(pair) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
    return;
  }
  const dispatch = (type, down, changed) => page.evaluate((type, down, changed) => {
    if (type === 'touchstart' && !window.testFingers) window.testFingers = document.elementFromPoint(...changed[0]);
    const target = window.testFingers;
    const touch = ([x, y], identifier) => ({ identifier, target, clientX: x, clientY: y, pageX: x, pageY: y,
      screenX: x, screenY: y });
    const event = new TouchEvent(type, { bubbles: true, cancelable: true, composed: true });
    const touches = down.map(touch);
    for (const [name, list] of [['touches', touches], ['targetTouches', touches],
      ['changedTouches', changed.map((p, i) => touch(p, type === 'touchstart' ? down.length - 1 : i))]]) {
      Object.defineProperty(event, name, { value: list });
    }
    if (type === 'touchend') window.testFingers = null;
    target.dispatchEvent(event);
  }, type, down, changed);
  const [first, ...rest] = steps;
  await dispatch('touchstart', first.slice(0, 1), first.slice(0, 1));
  await dispatch('touchstart', first, first.slice(1));
  for (const pair of rest) await dispatch('touchmove', pair, pair);
  await dispatch('touchend', [], rest.length ? rest[rest.length - 1] : first);
}

// A pinch that spreads two fingers about a page point, from 60 to 360 CSS
// pixels apart, in five moves.
const spreadAbout = ([x, y]) => [60, 100, 160, 250, 360].map((d) => [[x - d / 2, y], [x + d / 2, y]]);

// The stage as the screen shows it, compared pixel for pixel with the
// replay tool's frame for the board, enlarged as the page shows it: every
// board pixel a square of whole device pixels.
async function assertZoomedBoardShown(page, name) {
  const state = await shownBoard(page);
  const view = await page.evaluate(() => {
    const s = document.getElementById('stage').getBoundingClientRect();
    const c = document.getElementById('screen').getBoundingClientRect();
    return { x: s.left, y: s.top, width: s.width, height: s.height, left: c.left, top: c.top,
      scale: c.width / 1024, ratio: devicePixelRatio };
  });
  const shot = decodePng(await page.screenshot({ clip: { x: view.x, y: view.y, width: view.width, height: view.height } }));
  fs.writeFileSync(path.join(shotDir, `${name}.png`), await page.screenshot({ clip: { x: view.x, y: view.y,
    width: view.width, height: view.height } }));
  const frame = boardFrame(state);
  const expected = { width: shot.width, height: shot.height, data: Buffer.alloc(shot.data.length) };
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const bx = Math.floor((x / view.ratio + view.x - view.left) / view.scale);
      const by = Math.floor((y / view.ratio + view.y - view.top) / view.scale);
      const from = 4 * (Math.min(Math.max(by, 0), 767) * 1024 + Math.min(Math.max(bx, 0), 1023));
      frame.data.copy(expected.data, 4 * (y * shot.width + x), from, from + 4);
    }
  }
  assertSamePixels(shot, expected, `the zoomed board ${JSON.stringify(state)}`);
  return state;
}

describe('a board you can look at closely', () => {
  test('at 844 x 390, two fingers zoom the board to 2:1 and move it; taps on a minus box and on Roll then act ' +
    'once, as the replay tool draws them; Whole board shows all of it again', async () => {
    const page = await openPage(phone([844, 390]));
    await leaveTitle(page);
    const fitted = (await canvasPlace(page)).scale;
    assert.equal(await page.evaluate(() => tugdice.touch.turnSaid()), false, 'sideways already: nothing to say');
    await twoFingers(page, spreadAbout(await pagePoint(page, [200, 700])));
    await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width === 2048);
    assert.equal((await board(page)).phase, 'board', 'the fingers pressed nothing');
    let start = await settled(page);
    assert.deepEqual(start.sliders, [7, 7, 7, 7, 7], 'the fingers pressed nothing');
    await tapAt(page, ...await pagePoint(page, [100, 663]));
    await waitFor(page, () => tugdice.board().sliders[0] === 6);
    assert.deepEqual((await assertZoomedBoardShown(page, 'touch-zoomed-minus')).sliders, [6, 7, 7, 7, 7]);

    // Two fingers moved together move the board: Roll comes into sight.
    const [dx] = [(await pagePoint(page, [518, 0]))[0] - (await pagePoint(page, [300, 0]))[0]];
    const [x, y] = [700, 200];
    await twoFingers(page, [0, 0.25, 0.5, 0.75, 1].map((f) => [[x - 40 - f * dx, y - f * 120], [x + 40 - f * dx, y - f * 120]]));
    const [rollX, rollY] = await pagePoint(page, [518, 748]);
    const stage = await page.evaluate(() => document.getElementById('stage').getBoundingClientRect().toJSON());
    assert.ok(rollX > stage.left && rollX < stage.right && rollY < stage.bottom, `Roll in sight at ${rollX}, ${rollY}`);
    start = await settled(page);
    await tapAt(page, rollX, rollY);
    await waitFor(page, (d) => tugdice.board().dice.join() !== d, start.dice.join());
    await assertZoomedBoardShown(page, 'touch-zoomed-roll');
    const rolled = await settled(page);
    await tapAt(page, rollX, rollY); // (a second tap rolls once more: no double tap on a target)
    await waitFor(page, (d) => tugdice.board().dice.join() !== d, rolled.dice.join());

    await tapControl(page, 'whole-board');
    await waitFor(page, (s) => Math.abs(document.getElementById('screen').getBoundingClientRect().width / 1024 - s) < 0.01, fitted);
    assert.equal(await page.evaluate(() => document.getElementById('whole-board').hidden), true);
    await closePage(page);
  });

  test('a double tap away from every target shows the whole board; in an upright phone the page says once to turn it', async () => {
    const page = await openPage(phone(kUpright));
    // Said (and shown for a few seconds, which a busy machine may have let
    // pass) where the engine reports a touch screen, as every phone does:
    // Chromium's emulation does; headless Firefox and WebKitGTK report none
    // whatever touch events they are given.
    const touchScreen = await page.evaluate(() => navigator.maxTouchPoints > 0 || 'ontouchstart' in window);
    if (engine === 'chromium') assert.equal(touchScreen, true, 'Chromium emulates a touch screen');
    assert.equal(await page.evaluate(() => tugdice.touch.turnSaid()), touchScreen, 'said on a touch screen');
    await page.screenshot({ path: path.join(shotDir, 'touch-turn-note-390x844.png') });
    await leaveTitle(page);
    await twoFingers(page, spreadAbout(await pagePoint(page, [512, 400])));
    await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width === 2048);
    const start = await settled(page);
    const [x, y] = await pagePoint(page, [512, 330]);
    await page.touchscreen.tap(x, y);
    await page.touchscreen.tap(x, y);
    await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width === innerWidth);
    assert.deepEqual(await settled(page), start, 'the taps did nothing on the board');
    await waitFor(page, () => document.getElementById('turn-note').hidden);
    await closePage(page);
  });
});

describe('taps that find their target', () => {
  for (const size of kPhones) {
    test(`at ${size.join(' x ')}, a tap 8 CSS pixels beside a minus box, a plus box and Roll acts on it once; ` +
      'one 40 pixels from every target does nothing; a mouse click beside one does nothing', async () => {
      const page = await openPage(phone(size));
      await leaveTitle(page);
      const place = await canvasPlace(page);
      for (const { name, side, acted } of kBeside) {
        const t = await target(page, name);
        const start = await settled(page);
        const [x, y] = besidePoint(place, t, side, 8);
        await clickAt(page, x, y);
        assert.deepEqual(await settled(page), start, `a mouse click 8 px ${side} of ${name} is not moved onto it`);
        const before = performance.now();
        await tapAt(page, x, y);
        await waitFor(page, (s) => JSON.stringify(tugdice.board()) !== s, JSON.stringify(start));
        const took = performance.now() - before;
        const now = await settled(page);
        assert.ok(acted(now, start), `a tap 8 px ${side} of ${name} acts on it: ${JSON.stringify(now)}`);
        if (name !== 'roll') {
          const changed = now.sliders.filter((v, i) => v !== start.sliders[i]).length;
          assert.equal(changed, 1, `one slider moved, one step: ${JSON.stringify(now.sliders)}`);
        }
        assert.ok(took < 5000, `the tap showed in ${took} ms`);
        // Back to the middle for the next target (Reset, tapped on itself).
        await press(page, 'touch', [372, 748]);
        await waitFor(page, () => tugdice.board().sliders.every((v) => v === 7));
      }
      // 40 CSS pixels from every target: above the minus box of slider 5 is
      // the board's header, far from all of them.
      const start = await settled(page);
      const t = await target(page, 'minus 5');
      const [x, y] = besidePoint(place, t, 'above', 44);
      const targets = await page.evaluate(() => Module.boardTargets);
      const canvasPoint = [(x - place.left) / place.scale, (y - place.top) / place.scale];
      for (const other of targets) {
        const dx = Math.max(other.left - canvasPoint[0], 0, canvasPoint[0] - other.right - 1);
        const dy = Math.max(other.top - canvasPoint[1], 0, canvasPoint[1] - other.bottom - 1);
        assert.ok(Math.hypot(dx, dy) * place.scale >= 40, 'the far point is far from every target');
      }
      await tapAt(page, x, y);
      assert.deepEqual(await settled(page), start, 'a tap far from every target does nothing');
      await page.screenshot({ path: path.join(shotDir, `touch-board-${size.join('x')}.png`) });
      await closePage(page);
    });
  }
});

// A folder holding the served art with `list` as its list.txt, for the
// replay tool; removed after `fn`.
async function withList(list, fn) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-touch-'));
  try {
    fs.cpSync(path.join(webDir, 'art'), path.join(folder, 'art'), { recursive: true });
    fs.writeFileSync(path.join(folder, 'art/list.txt'), list);
    return await fn(folder);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The line beside the page's controls: the list the game plays, and the one
// chosen for a new start when it is another.
const listLine = (page) => page.evaluate(() => ({
  plays: document.getElementById('in-use').textContent,
  next: document.getElementById('next-list-line').hidden ? null : document.getElementById('next-list').textContent,
}));

// A tap on the page (not the board) at a point: a touch in Chromium and
// Firefox, whose taps end in a click; WebKitGTK's WebDriver taps with the
// mouse, and touch events the test dispatches make no click, so there the
// driver's pointer clicks instead.
async function tapPage(page, x, y) {
  if (engine === 'webkit') {
    await page.mouse.click(x, y);
    return;
  }
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchEnd();
}

// A tap on one of the page's own controls, at its centre.
async function tapControl(page, id) {
  const [x, y] = await page.evaluate((i) => {
    const r = document.getElementById(i).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, id);
  await tapPage(page, x, y);
}

describe('Start again without a keyboard', () => {
  test('a list changed on the board is named as the next start\'s, never as played, and Start again by touch plays it', async () => {
    const list = utf8('Hold the bridge\nCross the river\n');
    const page = await openPage({ touch: true });
    await leaveTitle(page);
    assert.deepEqual(await listLine(page), { plays: 'Default commands', next: null });
    await openCommands(page);
    await page.evaluate((text) => {
      const field = document.getElementById('list-text');
      field.value = text;
      field.dispatchEvent(new Event('input'));
    }, list.toString('utf8'));
    await page.click('#commands-done');
    assert.deepEqual(await listLine(page), { plays: 'Default commands', next: 'My commands' },
      'the game still plays the default commands; the new list is the next start\'s');
    assert.deepEqual(await programList(page), [...kDefaultList], 'not read now');
    await page.screenshot({ path: path.join(shotDir, 'touch-next-list.png') });

    await tapControl(page, 'start-with-list');
    await waitFor(page, () => tugdice.runs === 2);
    await titleShown(page);
    assert.deepEqual(await listLine(page), { plays: 'My commands', next: null });
    assert.deepEqual(await programList(page), [...list]);
    await press(page, 'touch', [512, 400]);
    await waitFor(page, () => tugdice.board().phase === 'board');
    assert.deepEqual(await listLine(page), { plays: 'My commands', next: null }, 'read, and the same');
    await press(page, 'touch', kAuto);
    await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
    const state = await withList(list, (folder) => assertBoardShown(page, 'touch-new-list-board', folder));
    assert.ok(allLocked(state));
    const said = await page.evaluate(() => document.getElementById('order-line').textContent);
    assert.equal(said, expectedOrderLine(state.sliders, list), 'the order line comes from the new list');
    await closePage(page);
  });

  test('a copy of the played list, or the played list chosen again, offers nothing; Start again by the keyboard and by the mouse', async () => {
    const page = await openPage();
    await leaveTitle(page);
    await openCommands(page);
    // A copy holds the same commands: nothing to start again for.
    await page.click('#new-list');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'Default commands copy');
    assert.deepEqual(await listLine(page), { plays: 'Default commands copy', next: null });
    await page.evaluate(() => {
      const field = document.getElementById('list-text');
      field.value = 'Hold\nMove\n';
      field.dispatchEvent(new Event('input'));
    });
    await waitFor(page, () => !document.getElementById('next-list-line').hidden);
    // The default commands chosen again: what the game plays, nothing offered.
    await page.click('#shelf-default');
    await waitFor(page, () => document.getElementById('next-list-line').hidden);
    assert.deepEqual(await listLine(page), { plays: 'Default commands', next: null });
    const copy = await page.evaluate(() => document.querySelector('#shelf label:nth-child(2) input').id);
    await page.click(`#${copy}`);
    await page.click('#commands-done');
    assert.deepEqual(await listLine(page), { plays: 'Default commands', next: 'Default commands copy' });
    await page.focus('#start-with-list');
    await page.keyboard.press('Enter');
    await waitFor(page, () => tugdice.runs === 2);
    await titleShown(page);
    // Its Enter starts nothing else: the title still shows.
    await inputTakenIn(page);
    assert.equal((await board(page)).phase, 'title');
    await leaveTitle(page);
    // Changed in place, the list in use is the next start's too.
    await openCommands(page);
    await page.evaluate(() => {
      const field = document.getElementById('list-text');
      field.value += 'Another line\n';
      field.dispatchEvent(new Event('input'));
    });
    await page.click('#commands-done');
    assert.deepEqual(await listLine(page),
      { plays: 'Default commands copy', next: 'Default commands copy, changed' });
    await page.click('#start-with-list');
    await waitFor(page, () => tugdice.runs === 3);
    await titleShown(page);
    await closePage(page);
  });
});

// Whether the engine shows the page as a touch screen's: a coarse pointer
// that does not hover (Chromium's touch emulation; Firefox and WebKit keep
// their desk's pointer whatever touch they are given).
const coarse = (page) => page.evaluate(() => matchMedia('(pointer: coarse)').matches);

describe('the panel for touch', () => {
  for (const size of [...kPhones, ...kTablets]) {
    test(`at ${size.join(' x ')}, opened by a tap the panel focuses the list in use; fields are 16 px and up on ` +
      'a touch screen; the board takes no tap while it is open, and a tap outside it closes it', async () => {
      const page = await openPage(phone(size));
      await leaveTitle(page);
      const start = await settled(page);
      await tapControl(page, 'commands-button');
      await waitFor(page, () => !document.getElementById('commands').hidden);
      const focused = await page.evaluate(() => {
        const a = document.activeElement;
        return { tag: a.tagName, type: a.type, id: a.id };
      });
      assert.deepEqual(focused, { tag: 'INPUT', type: 'radio', id: 'shelf-default' }, 'the list in use, no text field');
      const touchScreen = await coarse(page);
      if (touchScreen) {
        const small = await page.evaluate(() => [...document.querySelectorAll('#commands input, #commands textarea')]
          .filter((f) => f.type !== 'radio' && f.type !== 'file' && parseFloat(getComputedStyle(f).fontSize) < 16)
          .map((f) => f.id));
        assert.deepEqual(small, [], 'no text field under 16 px');
        const hint = await page.evaluate(() => document.getElementById('commands-hint').innerText);
        assert.match(hint, /Pick files/);
        assert.doesNotMatch(hint, /Drop files/);
      } else {
        console.log(`${engine}: no coarse pointer here; the 16 px fields and the hint are checked in Chromium`);
      }
      await page.screenshot({ path: path.join(shotDir, `touch-panel-${size.join('x')}.png`) });
      // A tap on Roll's place: the panel or the shade over the board takes it.
      const [x, y] = await page.evaluate(([rx, ry]) => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return [r.left + (rx + 0.5) * r.width / 1024, r.top + (ry + 0.5) * r.height / 768];
      }, kRoll);
      await page.touchscreen.touchStart(x, y);
      await page.touchscreen.touchEnd();
      await inputTakenIn(page);
      assert.deepEqual(await settled(page), start, 'nothing rolled');
      // Beside the panel (the shade over the page's controls), a tap closes it.
      const outside = await page.evaluate(() => {
        const p = document.getElementById('commands').getBoundingClientRect();
        const spots = [[2, 2], [innerWidth - 3, innerHeight - 3], [innerWidth - 3, 2], [2, innerHeight - 3]];
        return spots.find(([sx, sy]) => sx < p.left || sx > p.right || sy < p.top || sy > p.bottom) || null;
      });
      if (outside) {
        await tapPage(page, ...outside);
        await waitFor(page, () => document.getElementById('commands').hidden);
        assert.deepEqual(await settled(page), start, 'the tap that closed it did nothing on the board');
      }
      await closePage(page);
    });
  }

  test('a small screen\'s panel covers the board; a long name is shown whole; a tapped button keeps no hover colour', async () => {
    const page = await openPage(phone([844, 390]));
    const name = 'Operation Blue Fox, second phase, northern flank';
    await openCommands(page);
    await page.click('#new-list');
    await page.evaluate((n) => {
      const field = document.getElementById('list-name');
      field.value = n;
      field.dispatchEvent(new Event('input'));
    }, name);
    const shown = await page.evaluate(() => {
      const panel = document.getElementById('commands').getBoundingClientRect();
      const board = document.getElementById('screen').getBoundingClientRect();
      const label = [...document.querySelectorAll('#shelf label span')].pop();
      return {
        covers: panel.left <= board.left + 1 && panel.top <= board.top + 1 && panel.right >= board.right - 1 &&
          panel.bottom >= board.bottom - 1,
        whole: label.scrollWidth <= label.clientWidth + 1 && label.textContent,
      };
    });
    assert.deepEqual(shown, { covers: true, whole: name });
    await page.click('#commands-done');
    if (await coarse(page)) {
      await tapControl(page, 'fullscreen');
      const colour = await page.evaluate(() => getComputedStyle(document.getElementById('fullscreen')).backgroundColor);
      assert.equal(colour, 'rgb(34, 34, 34)', 'the button\'s own colour, no hover');
      await page.evaluate(() => (document.fullscreenElement ? document.exitFullscreen() : null));
    }
    await closePage(page);
  });
});
