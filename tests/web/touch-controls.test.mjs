// The page's own controls in one hand, on phones and tablets in each engine:
// a list changed during a game is put to use by Start again with no
// keyboard, the commands panel is made for touch, every control is large
// enough for a finger (or a pointer), and the screen is kept awake. Chromium emulates the
// phone (touch, three device pixels a CSS pixel, a coarse pointer that does
// not hover); Firefox and WebKit show the same sizes, with touch as
// helpers.mjs gives it to each.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  setUp,
  tearDown,
  engine,
  shotDir,
  kRoll,
  kAuto,
  kDefaultList,
  kPhones,
  kTablets,
  phone,
  openPage,
  closePage,
  waitFor,
  inputTakenIn,
  board,
  settled,
  press,
  tapPage,
  tapControl,
  leaveTitle,
  titleShown,
  openCommands,
  programList,
  utf8,
  has,
  needs,
  kUpright,
  reloadPage,
} from './helpers.mjs';
import { assertBoardShown, expectedOrderLine, allLocked, withList } from './frames.mjs';

before(setUp);
after(tearDown);

// The line beside the page's controls: the list the game plays, and the one
// chosen for a new start when it is another.
const listLine = (page) => page.evaluate(() => ({
  plays: document.getElementById('in-use').textContent,
  next: document.getElementById('next-list-line').hidden ? null : document.getElementById('next-list').textContent,
}));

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

// --- Targets a finger finds, and a pointer.

// Every control the page shows now, with its box: a box or a radio button by
// the row it stands in (its label, which the whole of takes the tap), a
// text field as a field.
const controlsShown = (page) => page.evaluate(() => {
  const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible';
  return [...document.querySelectorAll('button, input, textarea, select, a[href]')].flatMap((e) => {
    const row = ['checkbox', 'radio'].includes(e.type) ? e.closest('label') : null;
    const target = row || e;
    if (!shown(target)) return [];
    const box = target.getBoundingClientRect();
    const field = !row && (e.tagName === 'TEXTAREA' || e.tagName === 'INPUT');
    return [{ name: e.id || e.textContent, width: box.width, height: box.height, field }];
  });
});

// The controls smaller than `least` CSS pixels (a field: only its height).
const tooSmall = (controls, least) => controls
  .filter((c) => c.height < least - 0.01 || (!c.field && c.width < least - 0.01))
  .map((c) => `${c.name} ${c.width.toFixed(1)} x ${c.height.toFixed(1)}`);

describe('targets a finger finds', () => {
  const kSizes = [[...kUpright, 3], [844, 390, 3], [1024, 768, 2], [820, 1180, 2]];
  for (const [width, height, dpr] of kSizes) {
    for (const pointer of ['coarse', 'fine']) {
      test(`at ${width} x ${height} with a ${pointer} pointer, every control shown is ${pointer === 'coarse' ? 44 : 24} ` +
        'CSS px square and up: by the board, in the commands panel, and when tugdice has ended', async () => {
        const page = await openPage({ width, height, touch: pointer === 'coarse', dpr: has('dpr') ? dpr : 1 });
        const isCoarse = await coarse(page);
        if (engine === 'chromium') assert.equal(isCoarse, pointer === 'coarse', 'the pointer emulated');
        if (pointer === 'coarse' && !isCoarse) console.log(`${engine}: no coarse pointer here; measured against 24`);
        const least = isCoarse ? 44 : 24;
        const small = [];
        const measure = async (when) => {
          const controls = await controlsShown(page);
          assert.ok(controls.length >= 2, `${when}: ${JSON.stringify(controls)}`);
          small.push(...tooSmall(controls, least).map((c) => `${when}: ${c}`));
        };
        await leaveTitle(page);
        await measure('by the board');
        await openCommands(page);
        await measure('the panel open');
        await page.screenshot({ path: path.join(shotDir, `targets-${width}x${height}-${pointer}-panel.png`) });
        await page.click('#commands-done');
        await page.keyboard.press('Escape');
        await waitFor(page, () => tugdice.phase === 'ended');
        await measure('ended');
        assert.deepEqual(small, [], `controls under ${least} CSS px`);
        await closePage(page);
      });
    }
  }
});

// --- The screen kept awake.

// A stand-in for the browser's screen wake lock, whose requests it counts,
// and a page hidden and shown again at the test's word (a browser lets a
// page's wake locks go as it hides it).
function wakeLockStandIn() {
  const log = { requests: 0, held: 0 };
  const sentinels = new Set();
  let hidden = false;
  const sentinel = () => {
    const s = new EventTarget();
    Object.assign(s, { type: 'screen', released: false });
    s.release = async () => {
      if (s.released) return;
      s.released = true;
      sentinels.delete(s);
      log.held -= 1;
      s.dispatchEvent(new Event('release'));
    };
    return s;
  };
  const wakeLock = {
    request: async () => {
      log.requests += 1;
      if (hidden) throw new DOMException('The page is hidden', 'NotAllowedError');
      const s = sentinel();
      sentinels.add(s);
      log.held += 1;
      return s;
    },
  };
  Object.defineProperty(navigator, 'wakeLock', { configurable: true, get: () => wakeLock });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  window.testWakeLock = log;
  window.testHide = (h) => {
    hidden = h;
    if (h) [...sentinels].forEach((s) => s.release());
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

const wakeState = (page) => page.evaluate(() => ({ ...window.testWakeLock, page: tugdice.wakeLockHeld(),
  box: document.getElementById('keep-awake').checked,
  shown: !document.getElementById('keep-awake-row').hidden }));
const lockHeld = (page, held) => waitFor(page, (h) => testWakeLock.held === (h ? 1 : 0) && tugdice.wakeLockHeld() === h, held);

describe('the screen kept awake', () => {
  test('a wake lock is held while tugdice runs and the page shows, asked for again when it shows again, let go ' +
    'when tugdice ends; Keep screen on turns it off, across a reload', needs('beforeLoad'), async () => {
    const page = await openPage({ ...phone(kUpright), beforeLoad: wakeLockStandIn });
    await lockHeld(page, true);
    assert.deepEqual(await wakeState(page), { requests: 1, held: 1, page: true, box: true, shown: true });
    await leaveTitle(page);
    await page.evaluate(() => testHide(true));
    await lockHeld(page, false);
    await page.evaluate(() => testHide(false));
    await lockHeld(page, true);
    assert.equal((await wakeState(page)).requests, 2, 'asked again once shown');
    await page.screenshot({ path: path.join(shotDir, 'keep-awake-390x844.png') });

    // Escape on the board ends tugdice: the lock let go; Start again takes it again.
    await page.keyboard.press('Escape');
    await waitFor(page, () => tugdice.phase === 'ended');
    await lockHeld(page, false);
    await tapControl(page, 'start-again');
    await titleShown(page);
    await lockHeld(page, true);

    // Turned off by a tap on its row, and still off after a reload.
    await tapControl(page, 'keep-awake-row');
    await lockHeld(page, false);
    await reloadPage(page);
    await titleShown(page);
    await page.evaluate(() => testHide(false)); // a visibility change, that asks for nothing
    assert.deepEqual(await wakeState(page), { requests: 0, held: 0, page: false, box: false, shown: true });
    await tapControl(page, 'keep-awake-row');
    await lockHeld(page, true);
    await closePage(page);
  });

  test('where the browser has no wake lock, its box is hidden and tugdice plays', needs('beforeLoad'), async () => {
    const page = await openPage({ ...phone([844, 390]),
      beforeLoad: () => Object.defineProperty(navigator, 'wakeLock', { configurable: true, get: () => undefined }) });
    await leaveTitle(page);
    assert.deepEqual(await page.evaluate(() => ({ hidden: document.getElementById('keep-awake-row').hidden,
      held: tugdice.wakeLockHeld() })), { hidden: true, held: false });
    await closePage(page);
  });
});
