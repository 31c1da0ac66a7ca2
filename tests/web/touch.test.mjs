// The board in one hand, on phones in each engine: two fingers zoom and move
// the board and a tap then acts as the replay tool draws it, and a tap just
// beside a small button or zone finds it (a mouse click is never moved).
// Chromium emulates the phone (touch, three device pixels a CSS pixel, a
// coarse pointer that does not hover); Firefox and WebKit show the same
// sizes, with touch as helpers.mjs gives it to each. The page's own controls
// by touch are in touch-controls.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  setUp,
  tearDown,
  engine,
  shotDir,
  kUpright,
  kPhones,
  phone,
  openPage,
  closePage,
  waitFor,
  board,
  pagePoint,
  pressAt,
  press,
  settled,
  shownBoard,
  tapControl,
  leaveTitle,
} from './helpers.mjs';
import { assertSamePixels, boardFrame, decodePng } from './frames.mjs';

before(setUp);
after(tearDown);

// Where the canvas is on the page and how many CSS pixels a canvas pixel takes.
const canvasPlace = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  return { left: r.left, top: r.top, scale: r.width / 1024 };
});

// The pixels the program says its buttons and zones act on, by name.
async function target(page, name) {
  const targets = await page.evaluate(() => Module.boardTargets);
  const index = { roll: 0, auto: 1, reset: 2, 'minus 5': 3 + 8, 'minus 4': 3 + 6, 'plus 1': 3 + 1 }[name];
  return targets[index];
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

// The board's part of the stage as the screen shows it (all of the stage
// but the order line's room, where the page shows it), compared pixel for
// pixel with the replay tool's frame for the board, enlarged as the page
// shows it: every board pixel a square of whole device pixels.
async function assertZoomedBoardShown(page, name) {
  const state = await shownBoard(page);
  const view = await page.evaluate(() => {
    const s = document.getElementById('stage').getBoundingClientRect();
    const c = document.getElementById('screen').getBoundingClientRect();
    const line = document.getElementById('order-line');
    const l = line.getBoundingClientRect();
    const [beside, below] = line.classList.contains('shown') ? [l.height >= s.height - 1, l.width >= s.width - 1] : [false, false];
    const x = beside ? l.right : s.left;
    return { x, y: s.top, width: s.right - x, height: (below ? l.top : s.bottom) - s.top, left: c.left, top: c.top,
      scale: c.width / 1024, ratio: devicePixelRatio };
  });
  const bytes = await page.screenshot({ clip: { x: view.x, y: view.y, width: view.width, height: view.height } });
  fs.writeFileSync(path.join(shotDir, `${name}.png`), bytes);
  const shot = decodePng(bytes);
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

// Where each of the page's controls is, and the order line.
const controlBoxes = (page) => page.evaluate(() => [...document.querySelectorAll('#controls > *, #order-line')]
  .map((e) => `${e.id}: ${JSON.stringify(e.getBoundingClientRect())}`));

describe('a board you can look at closely', () => {
  test('at 844 x 390, two fingers zoom the board to 2:1 and move it; taps on a minus box and on Roll then act ' +
    'once, as the replay tool draws them; Whole board shows all of it again', async () => {
    const page = await openPage(phone([844, 390]));
    await leaveTitle(page);
    const fitted = (await canvasPlace(page)).scale;
    assert.equal(await page.evaluate(() => tugdice.touch.turnSaid()), false, 'sideways already: nothing to say');
    const controls = await controlBoxes(page);
    await twoFingers(page, spreadAbout(await pagePoint(page, [100, 700])));
    await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width === 2048);
    assert.equal(await page.evaluate(() => document.getElementById('whole-board').hidden), false, 'Whole board shows');
    assert.deepEqual(await controlBoxes(page), controls, 'nothing moved when Whole board appeared');
    assert.equal((await board(page)).phase, 'board', 'the fingers pressed nothing');
    let start = await settled(page);
    assert.deepEqual(start.sliders, [7, 7, 7, 7, 7], 'the fingers pressed nothing');
    await press(page, 'touch', [100, 663]);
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
    await pressAt(page, 'touch', [rollX, rollY]);
    await waitFor(page, (d) => tugdice.board().dice.join() !== d, start.dice.join());
    await assertZoomedBoardShown(page, 'touch-zoomed-roll');
    const rolled = await settled(page);
    await pressAt(page, 'touch', [rollX, rollY]); // (a second tap rolls once more: no double tap on a target)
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
    const controls = await controlBoxes(page);
    await twoFingers(page, spreadAbout(await pagePoint(page, [512, 400])));
    await waitFor(page, () => document.getElementById('screen').getBoundingClientRect().width === 2048);
    assert.deepEqual(await controlBoxes(page), controls, 'nothing moved when Whole board appeared');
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
        await pressAt(page, 'mouse', [x, y]);
        assert.deepEqual(await settled(page), start, `a mouse click 8 px ${side} of ${name} is not moved onto it`);
        const before = performance.now();
        await pressAt(page, 'touch', [x, y]);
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
      await pressAt(page, 'touch', [x, y]);
      assert.deepEqual(await settled(page), start, 'a tap far from every target does nothing');
      await page.screenshot({ path: path.join(shotDir, `touch-board-${size.join('x')}.png`) });
      await closePage(page);
    });
  }
});

// Taps 20 CSS pixels from a small target's centre, from every side that
// leads to no other target and from the side between two of them: each is
// taken by the target nearer to it. [target, offset from its centre in CSS
// pixels, the slider (1 the bottom row) that moves, and which way].
const kNearCentre = [
  ['minus 5', [-20, 0], 5, -1],
  ['minus 5', [0, -20], 5, -1],
  ['minus 5', [0, 20], 5, -1], // toward minus 4, still nearer minus 5
  ['minus 4', [0, -20], 4, -1], // toward minus 5, nearer minus 4
  ['plus 1', [14, 14], 1, +1],
  ['plus 1', [20, 0], 1, +1],
];

describe('targets a finger finds', () => {
  for (const size of kPhones) {
    test(`at ${size.join(' x ')}, a tap 20 CSS pixels from a minus or plus box's centre acts on it, and one ` +
      'nearer the next box acts on that one', async () => {
      const page = await openPage(phone(size));
      await leaveTitle(page);
      const place = await canvasPlace(page);
      for (const [name, [dx, dy], slider, step] of kNearCentre) {
        const start = await settled(page);
        const t = await target(page, name);
        const [x, y] = [place.left + (t.left + t.right + 1) / 2 * place.scale, place.top + (t.top + t.bottom + 1) / 2 * place.scale];
        await pressAt(page, 'touch', [x + dx, y + dy]);
        await waitFor(page, (s) => JSON.stringify(tugdice.board().sliders) !== s, JSON.stringify(start.sliders));
        const expected = start.sliders.map((v, i) => (i === slider - 1 ? v + step : v));
        assert.deepEqual((await settled(page)).sliders, expected, `a tap at ${dx}, ${dy} from ${name}'s centre`);
      }
      await closePage(page);
    });
  }
});
