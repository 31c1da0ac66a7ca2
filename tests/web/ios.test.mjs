// The page on an iPhone or iPad, as far as each engine can show it: a
// home-screen icon and standalone display, no zoom or selection on the board
// and its controls, the board clear of a notch and a home bar, and full
// screen by WebKit's prefixed names where only those exist, or no button
// where the browser has no full screen for an element.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  setUp,
  tearDown,
  baseUrl,
  shotDir,
  newPage,
  openPage,
  closePage,
  waitFor,
  canvasBox,
  needs,
} from './helpers.mjs';
import { decodePng } from './frames.mjs';

before(setUp);
after(tearDown);

// Run in the page before its scripts: full screen as a browser has it.
const kFullscreen = {
  standard: () => {},
  // iPad Safari: only the prefixed names.
  prefixed: () => {
    const proto = Document.prototype;
    for (const name of ['fullscreenEnabled', 'fullscreenElement']) Object.defineProperty(proto, name, { get: () => undefined });
    Object.defineProperty(proto, 'webkitFullscreenEnabled', { get: () => true });
    Object.defineProperty(proto, 'webkitFullscreenElement', { get: () => window.asked || null });
    Element.prototype.requestFullscreen = () => { throw new Error('not in this browser'); };
    Element.prototype.webkitRequestFullscreen = function () { window.asked = this; };
  },
  // iPhone Safari: none.
  none: () => {
    const proto = Document.prototype;
    for (const name of ['fullscreenEnabled', 'webkitFullscreenEnabled']) Object.defineProperty(proto, name, { get: () => false });
  },
};

describe('the page on an iPhone or iPad', () => {
  test('a 180 px home-screen icon, standalone display, the page over the whole screen', async () => {
    const page = await openPage();
    const head = await page.evaluate(() => {
      const meta = (name) => (document.querySelector(`meta[name="${name}"]`) || {}).content;
      return {
        icon: document.querySelector('link[rel=apple-touch-icon]').href,
        sizes: document.querySelector('link[rel=apple-touch-icon]').getAttribute('sizes'),
        metas: ['apple-mobile-web-app-capable', 'mobile-web-app-capable', 'apple-mobile-web-app-status-bar-style'].map(meta),
        viewport: meta('viewport'),
      };
    });
    assert.deepEqual([head.sizes, head.metas], ['180x180', ['yes', 'yes', 'black']]);
    assert.match(head.viewport, /viewport-fit=cover/);
    const png = decodePng(Buffer.from(await page.evaluate(async (u) =>
      Array.from(new Uint8Array(await (await fetch(u)).arrayBuffer())), head.icon)));
    assert.deepEqual([png.width, png.height], [180, 180]);
    let clear = 0;
    for (let i = 3; i < png.data.length; i += 4) clear += png.data[i] !== 255;
    assert.equal(clear, 0, 'opaque: iOS shows what is transparent as black');
    await closePage(page);
  });

  test('no double-tap zoom or text selection on the board and its controls; the commands typed as text', async () => {
    const page = await openPage();
    const styles = await page.evaluate(() => Object.fromEntries(['#screen', '#stage', '#fullscreen', '#commands-button',
      '#list-text', 'body'].map((s) => {
      const c = getComputedStyle(document.querySelector(s));
      return [s, `${c.touchAction} ${c.userSelect || c.webkitUserSelect}`];
    })));
    assert.deepEqual(styles, {
      '#screen': 'none none', '#stage': 'none none', '#fullscreen': 'manipulation none',
      '#commands-button': 'manipulation none', '#list-text': 'manipulation text', body: 'manipulation none',
    });
    await closePage(page);
  });

  test('the board and the controls clear of a notch and a home bar', needs('cdp'), async () => {
    const page = await newPage({ width: 844, height: 390, touch: true });
    const cdp = await page.createCDPSession();
    // An iPhone held sideways: the notch on the left, the home bar below.
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, left: 47, right: 47, bottom: 21 } });
    await page.goto(baseUrl);
    await waitFor(page, () => window.tugdice && tugdice.frames > 0);
    const padding = await page.evaluate(() => ['Top', 'Right', 'Bottom', 'Left'].map((side) =>
      getComputedStyle(document.body)[`padding${side}`]));
    assert.deepEqual(padding, ['0px', '47px', '21px', '47px']);
    const [x, y, width, height] = await canvasBox(page);
    const controls = await page.evaluate(() => {
      const r = document.getElementById('controls').getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    });
    assert.ok(x >= 47 && x + width <= 844 - 47 && y >= 0 && y + height <= 390 - 21, `the board at ${[x, y, width, height]}`);
    assert.ok(controls[0] >= 47 && controls[2] <= 844 - 47 && controls[3] <= 390 - 21, `the controls at ${controls}`);
    await page.screenshot({ path: path.join(shotDir, 'safe-areas.png') });
    await cdp.detach();
    await closePage(page);
  });

  for (const [browser, shown] of [['standard', true], ['prefixed', true], ['none', false]]) {
    test(`full screen where a browser has ${{ standard: 'the standard names', prefixed: 'only WebKit\'s prefixed names', none: 'none for an element' }[browser]}`, needs('beforeLoad'), async () => {
      const page = await newPage();
      await page.evaluateOnNewDocument(kFullscreen[browser]);
      await page.goto(baseUrl);
      await waitFor(page, () => window.tugdice && tugdice.frames > 0);
      assert.equal(await page.evaluate(() => !document.getElementById('fullscreen').hidden), shown);
      if (browser === 'prefixed') {
        await page.click('#fullscreen');
        await waitFor(page, () => window.asked === document.getElementById('stage'));
      }
      await closePage(page);
    });
  }
});
