// The page from the keyboard, in each engine: in full screen Escape leaves
// full screen and tugdice runs on, with no keyboard lock asked for; Enter
// and Space on each of the page's controls act on that control alone while
// the title shows; once the panel closes, however it is closed, Enter is
// tugdice's, and a page opened from a link starts with Enter to answer the
// panel and Enter again; Tab reaches every control in order, each named and
// showing its focus.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  setUp,
  tearDown,
  kTimeout,
  kHeight,
  openPage,
  titleShown,
  closePage,
  waitFor,
  board,
  waitFrames,
  inputTakenIn,
  canvasBox,
  leaveTitle,
  stillOnTitle,
  kDefaultList,
  listText,
  needs,
  baseUrl,
} from './helpers.mjs';

before(setUp);
after(tearDown);

describe('the page from the keyboard', () => {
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
      await waitFor(page, () => document.getElementById('commands').hidden && document.activeElement === document.body);
      await stillOnTitle(page, 'Done');

      // The panel closed, the key is tugdice's again: Enter leaves the title.
      if (key === 'Enter') await leaveTitle(page);
      await closePage(page);
    });
  }

  // Each: how the panel is closed once opened from the keyboard.
  const kClosings = [
    ['Done', (page) => page.click('#commands-done')],
    ['Done from the keyboard', async (page) => {
      await page.focus('#commands-done');
      await page.keyboard.press('Enter');
    }],
    ['Escape', (page) => page.keyboard.press('Escape')],
    ['a tap beside the panel', (page) => page.mouse.click(5, 5)],
    ['Your commands from the keyboard', async (page) => {
      await page.focus('#commands-button');
      await page.keyboard.press('Enter');
    }],
  ];
  test('after the panel closes, however it is closed, Enter leaves the title', async () => {
    const page = await openPage();
    for (const [what, closeIt] of kClosings) {
      if (what !== kClosings[0][0]) {
        await page.reload();
        await titleShown(page);
      }
      await page.focus('#commands-button');
      await page.keyboard.press('Enter');
      await waitFor(page, () => !document.getElementById('commands').hidden);
      await closeIt(page);
      await waitFor(page, () => document.getElementById('commands').hidden);
      assert.equal(await page.evaluate(() => document.activeElement.id), '', `${what}: no control has the keyboard`);
      await stillOnTitle(page, what);
      await leaveTitle(page).catch((e) => { throw new Error(`${what}: Enter did not leave the title: ${e.message}`); });
    }
    await closePage(page);
  });

  // Each: the link's fragment, and the control that has the keyboard when
  // the panel opens with it.
  const kLinks = [
    ['a link with a name', '#list=SG9sZApNb3ZlClJhaWQK&name=Raid', 'link-keep'],
    ['a link without one', '#list=SG9sZApNb3ZlClJhaWQK', 'link-keep'],
    ['a broken link', '#list=SG9sZ', 'commands-done'],
  ];
  test('a page opened from a link starts with Enter to answer the panel and Enter again', async () => {
    const page = await openPage();
    for (const [what, fragment, focused] of kLinks) {
      await page.goto('about:blank');
      await page.goto(`${baseUrl}${fragment}`);
      await titleShown(page);
      await waitFor(page, () => !document.getElementById('commands').hidden);
      assert.equal(await page.evaluate(() => document.activeElement.id), focused, what);
      await page.keyboard.press('Enter');
      await waitFor(page, () => document.getElementById('commands').hidden);
      await stillOnTitle(page, `${what}: the panel answered`);
      await leaveTitle(page);
    }
    await closePage(page);
  });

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

  // The pictures are decoded in slices once the first title frame shows, and
  // the program goes on with them at once when input comes meanwhile: Enter
  // pressed as soon as the title shows, while they are being decoded, must
  // leave the title every time. Several loads, since when the key comes
  // during the decoding varies.
  test('Enter pressed as soon as the title shows leaves the title, load after load', async () => {
    const page = await openPage();
    for (let load = 0; load < 8; load++) {
      if (load > 0) {
        await page.reload();
        await titleShown(page);
      }
      await leaveTitle(page);
    }
    await closePage(page);
  });
});
