// The board's place and look in the window, in each engine: laid out right
// on the first visit (before any resize), and shown through a filter that
// keeps every stroke of the text when shrunk, sharp pixel for pixel at 1:1
// and at twice the size; scaled to fit windows of other sizes, with the
// page's controls in the window and nothing to scroll. Each look is what the
// page shows (a screenshot of the page), not what its canvas holds. This
// file opens its browser afresh, so its first test sees a first visit,
// nothing of the page cached yet.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
  setUp,
  tearDown,
  shotDir,
  kWidth,
  kHeight,
  kPageHeight,
  kAuto,
  openPage,
  closePage,
  reloadPage,
  waitFor,
  waitFrames,
  inputTakenIn,
  canvasBox,
  pagePoint,
  press,
  shownBoard,
  leaveTitle,
  openCommands,
  webDir,
  newPage,
  titleShown,
  needs,
  has,
  kUpright,
  kPhones,
  kReset,
  kDefaultList,
  phone,
  dropFile,
  utf8,
} from './helpers.mjs';
import { decodePng, titleFrame, assertSamePixels, replayReport, withList } from './frames.mjs';
import { serveWith } from './served.mjs';

before(setUp);
after(tearDown);

// Where the board is and what is around it, as the page has laid it out.
const placement = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  const stage = document.getElementById('stage').getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height, stageLeft: stage.left, stageTop: stage.top,
    stageWidth: stage.width, stageHeight: stage.height };
});

// The page's pixels under the board, as a screenshot shows them.
async function shownPixels(page, name) {
  const [x, y, width, height] = await canvasBox(page);
  assert.ok([x, y, width, height].every(Number.isInteger), `the board on whole pixels: ${[x, y, width, height]}`);
  const bytes = await page.screenshot({ clip: { x, y, width, height } });
  fs.writeFileSync(path.join(shotDir, `${name}.png`), bytes);
  return decodePng(bytes);
}

// `image` (RGBA) shrunk to width x height by an area filter: each pixel the
// mean of the pixels under it, those partly under it in proportion.
function areaDownscale(image, width, height) {
  const out = { width, height, data: Buffer.alloc(width * height * 4) };
  const fx = image.width / width;
  const fy = image.height / height;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const sum = [0, 0, 0];
      let weight = 0;
      for (let sy = Math.floor(y * fy); sy < Math.min(image.height, Math.ceil((y + 1) * fy)); ++sy) {
        const wy = Math.min(sy + 1, (y + 1) * fy) - Math.max(sy, y * fy);
        for (let sx = Math.floor(x * fx); sx < Math.min(image.width, Math.ceil((x + 1) * fx)); ++sx) {
          const w = wy * (Math.min(sx + 1, (x + 1) * fx) - Math.max(sx, x * fx));
          const i = 4 * (sy * image.width + sx);
          for (let c = 0; c < 3; ++c) sum[c] += w * image.data[i + c];
          weight += w;
        }
      }
      const o = 4 * (y * width + x);
      for (let c = 0; c < 3; ++c) out.data[o + c] = Math.round(sum[c] / weight);
      out.data[o + 3] = 255;
    }
  }
  return out;
}

// The title's text: the lines of the explanation, in canvas pixels.
const kTextRegion = { left: 16, top: 300, right: 740, bottom: 478 };

describe('the board in the window', () => {
  test('the first layout, in a window wider than the board, is the one a resize gives: centred, filling the stage', async () => {
    const page = await openPage({ width: 1300, height: 1040 });
    // A first visit, then loads with the page cached: each laid out right.
    for (let load = 0; load < 3; ++load) {
      if (load > 0) await reloadPage(page);
      await waitFor(page, () => document.readyState === 'complete');
      await page.evaluate(() => document.fonts.ready.then(() => undefined));
      await waitFrames(page, 2);
      const first = await placement(page);
      await page.evaluate(() => window.dispatchEvent(new Event('resize')));
      await waitFrames(page, 2);
      const later = await placement(page);
      assert.deepEqual(first, later, `load ${load + 1}: laid out the same after a resize`);
      const { left, top, width, height, stageLeft, stageTop, stageWidth, stageHeight } = first;
      const seen = `load ${load + 1}: ${JSON.stringify(first)}`;
      assert.ok(Math.abs(left - stageLeft - (stageWidth - width) / 2) <= 1, `centred across: ${seen}`);
      assert.ok(Math.abs(top - stageTop - (stageHeight - height) / 2) <= 1, `centred down: ${seen}`);
      assert.ok(stageWidth - width <= 1 || stageHeight - height <= 1, `fills the stage: ${seen}`);
      assert.ok(Math.abs(height - width * kHeight / kWidth) <= 1, `keeps its aspect: ${seen}`);
      assert.ok(width > kWidth, `enlarged: ${seen}`);
    }
    await closePage(page);
  });

  // Above half its size the board is shrunk in one step, below in halves first.
  for (const [windowWidth, windowHeight] of [[1024, 600], [480, 360]]) {
    test(`shrunk in a ${windowWidth} x ${windowHeight} window, the board shades the edges of its text and looks like the title shrunk by an area filter`, async () => {
      const page = await openPage({ width: windowWidth, height: windowHeight });
      await waitFrames(page, 2);
      const [, , width, height] = await canvasBox(page);
      assert.ok(width < kWidth && height < kHeight, `shrunk: ${width} x ${height}`);
      const shot = await shownPixels(page, `title-${windowWidth}x${windowHeight}`);
      const expected = areaDownscale(titleFrame(), width, height);
      fs.writeFileSync(path.join(shotDir, `title-${windowWidth}x${windowHeight}-expected.png`),
        PNG.sync.write(Object.assign(new PNG({ width, height }), { data: expected.data })));

      // In the text, grey between the black and the white: strokes blended
      // into their surroundings, not picked or dropped whole.
      const s = width / kWidth;
      let lit = 0;
      let grey = 0;
      for (let y = Math.floor(kTextRegion.top * s); y < Math.ceil(kTextRegion.bottom * s); ++y) {
        for (let x = Math.floor(kTextRegion.left * s); x < Math.ceil(kTextRegion.right * s); ++x) {
          const v = shot.data[4 * (y * width + x)];
          if (v > 16) ++lit;
          if (v > 16 && v < 239) ++grey;
        }
      }
      console.log(`${grey} of ${lit} lit pixels of the text are grey`);
      assert.ok(lit > 1000 && grey > 0.5 * lit, `${grey} of ${lit} lit pixels of the text are grey`);

      // Close to the reference: within a level and a half on average (about one
      // off here; a board shrunk by picking pixels is about two off at the
      // larger size, three at the smaller), and every line of text (20 canvas
      // rows) as light as the reference's within a tenth (picking drops up to a
      // third of a line's light).
      let difference = 0;
      for (let i = 0; i < shot.data.length; i += 4) {
        for (let c = 0; c < 3; ++c) difference += Math.abs(shot.data[i + c] - expected.data[i + c]);
      }
      const mean = difference / (3 * width * height);
      console.log(`${width} x ${height}: ${mean.toFixed(2)} levels from the reference on average`);
      assert.ok(mean < 1.5, `differs from the reference by ${mean.toFixed(2)} levels on average`);
      const light = (image, y0, y1) => {
        let sum = 0;
        for (let i = 4 * y0 * width; i < 4 * y1 * width; i += 4) sum += image.data[i];
        return sum;
      };
      const lost = [];
      for (let line = 0; line < kHeight; line += 20) {
        const [y0, y1] = [Math.floor(line * s), Math.floor((line + 20) * s)];
        const [got, want] = [light(shot, y0, y1), light(expected, y0, y1)];
        if (want > 255 * 50 && Math.abs(got - want) > want / 10) lost.push(`line at ${line}: ${got} for ${want}`);
      }
      assert.deepEqual(lost, [], 'every line of text as light as the reference\'s');
      await closePage(page);
    });
  }

  for (const scale of [1, 2]) {
    test(`at ${scale}:1 the board shows the title pixel for pixel`, async () => {
      const page = await openPage({ width: kWidth * scale, height: kHeight * scale + (kPageHeight - kHeight) });
      await waitFrames(page, 2);
      const [, , width, height] = await canvasBox(page);
      assert.deepEqual([width, height], [kWidth * scale, kHeight * scale]);
      const shot = await shownPixels(page, `title-${scale}x`);
      // Each pixel of the board a square of scale x scale pixels of its colour.
      const sampled = { width: kWidth, height: kHeight, data: Buffer.alloc(kWidth * kHeight * 4) };
      let blurred = 0;
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const i = 4 * (y * width + x);
          const corner = 4 * ((y - (y % scale)) * width + (x - (x % scale)));
          if (shot.data.readUIntBE(i, 3) !== shot.data.readUIntBE(corner, 3)) ++blurred;
          if (x % scale === 0 && y % scale === 0) shot.data.copy(sampled.data, 4 * ((y / scale) * kWidth + x / scale), i, i + 4);
        }
      }
      assert.equal(blurred, 0, 'every board pixel a sharp square');
      assertSamePixels(sampled, titleFrame(), `the title at ${scale}:1`);
      await closePage(page);
    });
  }
});

// --- Laid out before the first paint.

// Put first in the page's head: the layout of every frame from the first one
// the whole page is in (whether the controls show and stand beside the
// board, the stage's box, the canvas's box), each change once, and the layout shifts
// the engine reports, where it reports them; it asks for `painted` in the
// frame after the first, which has then been painted.
const kProbe = `<script>
window.probe = { frames: [], shifts: null, asked: false };
if (window.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).includes('layout-shift')) {
  probe.shifts = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) if (!e.hadRecentInput) probe.shifts.push(e.value);
  }).observe({ type: 'layout-shift', buffered: true });
}
(function frame() {
  if (document.getElementById('commands')) {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.top, r.width, r.height];
    };
    const seen = JSON.stringify({ controls: getComputedStyle(document.getElementById('controls')).visibility === 'visible',
      beside: document.body.classList.contains('beside'), stage: box('stage'), screen: box('screen') });
    if (probe.frames[probe.frames.length - 1] !== seen) probe.frames.push(seen);
    if (!probe.asked) requestAnimationFrame(() => fetch('painted'));
    probe.asked = true;
  }
  if (probe.frames.length < 50) requestAnimationFrame(frame);
})();
</script>`;

// The page in a window of this size, its script (and the program's after
// it) held back until the page has painted: the first paint shows the page
// as its own markup and style have it, as on a slow network. Resolves to
// the probe's frames and shifts once the title shows.
async function firstFrames(width, height) {
  let painted;
  const paint = new Promise((resolve) => { painted = resolve; });
  const file = (name) => fs.readFileSync(path.join(webDir, name), 'utf8');
  const server = await serveWith((name, response) => {
    if (name === 'painted') {
      painted();
      response.writeHead(200, { 'Content-Type': 'text/plain' }).end('seen');
    } else if (name === 'index.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(file(name).replace('<head>\n', `<head>\n${kProbe}\n`));
    } else if (name === 'page.js') {
      paint.then(() => response.writeHead(200, { 'Content-Type': 'text/javascript' }).end(file(name)));
    } else {
      return false;
    }
    return true;
  });
  try {
    const page = await newPage({ width, height, origin: server.url });
    await page.goto(server.url);
    await titleShown(page);
    await waitFrames(page, 2);
    const probe = await page.evaluate(() => window.probe);
    await page.screenshot({ path: path.join(shotDir, `first-layout-${width}x${height}.png`) });
    await closePage(page);
    return { frames: probe.frames.map((f) => JSON.parse(f)), shifts: probe.shifts };
  } finally {
    await server.stop();
  }
}

describe('the board never moves once shown', () => {
  // Wide, the controls beside the board; at 1024 x 768, below it; a phone
  // held sideways, beside; upright, below, where the list's name takes them
  // onto a second line.
  for (const [width, height] of [[1920, 1080], [1350, 940], [1024, 768], [844, 390], kUpright]) {
    test(`${width} x ${height}: the controls and the board show where they end from the first frame that shows them`, async () => {
      const { frames } = await firstFrames(width, height);
      const last = frames[frames.length - 1];
      const seen = JSON.stringify(frames);
      const controlsShown = frames.filter((f) => f.controls);
      assert.ok(controlsShown.every((f) => f.beside === last.beside && f.stage.join() === last.stage.join()),
        `the controls and the stage: ${seen}`);
      const boardShown = frames.filter((f) => f.screen[2] > 0 && f.screen[3] > 0);
      assert.ok(boardShown.every((f) => f.screen.join() === last.screen.join()), `the board: ${seen}`);
      assert.ok(last.controls && boardShown.length > 0, `both shown in the end: ${seen}`);
    });

    test(`${width} x ${height}: the cumulative layout shift is at most 0.01`, needs('layoutShift'), async () => {
      const { shifts } = await firstFrames(width, height);
      assert.notEqual(shifts, null, 'the engine reports layout shifts');
      const sum = shifts.reduce((a, b) => a + b, 0);
      console.log(`${width} x ${height}: cumulative layout shift ${sum.toFixed(4)} (${shifts.length} shifts)`);
      assert.ok(sum <= 0.01, `cumulative layout shift ${sum}`);
    });
  }
});

describe('the board in windows of other sizes', () => {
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
});

// --- The order read across the table.

// The order line as the page shows it, where it shows it.
const orderShown = (page) => page.evaluate(() => {
  const line = document.getElementById('order-line');
  const r = line.getBoundingClientRect();
  const board = document.getElementById('screen').getBoundingClientRect();
  const style = getComputedStyle(line);
  const overlaps = r.left < board.right - 0.5 && board.left < r.right - 0.5 && r.top < board.bottom - 0.5 &&
    board.top < r.bottom - 0.5;
  return {
    text: line.textContent,
    shown: !line.classList.contains('visually-hidden') && r.width > 1 && r.height > 1,
    fontSize: parseFloat(style.fontSize),
    inWindow: r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5,
    whole: line.scrollHeight <= line.clientHeight + 1 && line.scrollWidth <= line.clientWidth + 1,
    overBoard: overlaps,
    scrolls: document.scrollingElement.scrollWidth > innerWidth || document.scrollingElement.scrollHeight > innerHeight,
    cell: 16 * board.height / 768,
  };
});

// Lists to play: the default commands, and one holding letters that the
// board's font lacks, with a byte that is no UTF-8 (the page leaves it out,
// as the board does).
const kOrderLists = [
  { name: 'the default commands', bytes: kDefaultList },
  { name: 'commands beyond ASCII', bytes: Buffer.concat([
    utf8('Überfall im Morgengrauen\nÉclaireurs en avant\n攻撃せよ\nΚράτα τη γέφυρα\nЗахватить высоту\n'),
    Buffer.from([0x48, 0x6f, 0x6c, 0x64, 0xff, 0x21, 0x0a]), // "Hold", a stray byte, "!"
    utf8('Rückzug 🏳\nNachschub\nAufklärung\nSturm\n'),
  ]) },
];

// The order line the replay tool prints for a board, as the page shows it:
// its bytes read as UTF-8, those that are none left out.
function replayOrderLine(state, list) {
  return withList(list, (folder) => {
    const bytes = Buffer.from(replayReport('key enter\nframes 3\n', folder, state).order, 'latin1');
    return Buffer.from(bytes.filter((b) => b !== 0xff)).toString('utf8');
  });
}

describe('the order read across the table', () => {
  for (const size of kPhones) {
    for (const list of kOrderLists) {
      test(`at ${size.join(' x ')}, with ${list.name}, the order after Auto shows as page text of 18 px and up, ` +
        'whole and in the window, the line the replay tool prints', async () => {
        const page = await openPage(phone(size));
        await dropFile(page, 'list.txt', list.bytes);
        // (The drop opens the commands panel, for its name.)
        await page.evaluate(() => document.getElementById('commands-done').click());
        await waitFor(page, () => document.getElementById('commands').hidden);
        // A tap on the title leaves it.
        await press(page, 'touch', [512, 400]);
        await waitFor(page, () => tugdice.board().phase === 'board');
        const empty = await orderShown(page);
        assert.equal(empty.text, 'A.I. Output = \'\'', 'no slider locked');
        await press(page, 'touch', kAuto);
        await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
        const state = await shownBoard(page);
        const shown = await orderShown(page);
        await page.screenshot({ path: path.join(shotDir, `order-${size.join('x')}-${kOrderLists.indexOf(list)}.png`) });
        assert.ok(shown.cell < 12, `the board's text cell is ${shown.cell} CSS px`);
        assert.deepEqual(shown, { ...shown, shown: true, inWindow: true, whole: true, overBoard: false, scrolls: false },
          JSON.stringify(shown));
        assert.ok(shown.fontSize >= 18, `${shown.fontSize} px`);
        assert.equal(shown.text, await replayOrderLine(state, list.bytes));
        if (list !== kOrderLists[0]) {
          assert.match(shown.text, /Überfall|Éclaireurs|攻撃せよ|Κράτα|Захватить|Rückzug 🏳|Aufklärung/, 'shown whole');
          assert.doesNotMatch(shown.text, /\uFFFD/, 'no replacement characters');
        }
        // Reset: the text follows the board in the frame that draws it.
        await press(page, 'touch', kReset);
        await waitFor(page, () => tugdice.board().sliders.every((v) => v === 7));
        assert.equal((await orderShown(page)).text, 'A.I. Output = \'\'');
        await closePage(page);
      });
    }
  }

  for (const size of [[1024, 768], [820, 1180]]) {
    test(`at ${size.join(' x ')} the board's own text is large enough: no copy shows`, async () => {
      const page = await openPage({ ...phone(size), dpr: has('dpr') ? 2 : 1 });
      await leaveTitle(page);
      await press(page, 'touch', kAuto);
      await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
      await shownBoard(page);
      const shown = await orderShown(page);
      assert.ok(shown.cell >= 12, `the board's text cell is ${shown.cell} CSS px`);
      assert.equal(shown.shown, false);
      assert.match(shown.text, /^A\.I\. Output = '.+'$/, 'said to screen readers all the same');
      await page.screenshot({ path: path.join(shotDir, `order-${size.join('x')}.png`) });
      await closePage(page);
    });
  }
});
