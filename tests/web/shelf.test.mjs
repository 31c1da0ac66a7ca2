// The shelf of command lists on the page, their export and the links that
// carry a list. Only what every engine's driver offers is used here (the
// page's address, scripts run in it, clicks, focus, keys, the mouse, and the
// shared helpers) but for one test, which picks a file through the
// browser's file chooser.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  setUp,
  tearDown,
  shotDir,
  kTimeout,
  baseUrl,
  openPage,
  closePage,
  waitFor,
  needs,
  chooseList,
  kDefaultList,
  utf8,
  stillOnTitle,
  listText,
  listInUse,
  programList,
  warningsShown,
  openCommands,
  dropFile,
  dropFiles,
  reloadPage,
  shelf,
  stored,
} from './helpers.mjs';
import { assertPlaysWith } from './frames.mjs';

before(setUp);
after(tearDown);

const kMaxListBytes = 16 * 1024;

const linkTo = (bytes) => `${baseUrl}#list=${Buffer.from(bytes).toString('base64url')}`;

const kArdennes = utf8('Hold the ford\nRaid the depot\nScreen the left\nDig in\n');
const kKursk = utf8('Counter-attack\r\nFeint north\r\nWithdraw\r\n');

describe('the shelf', () => {
  test('several dropped files become lists named after them, kept over a reload; the one chosen is what tugdice shows', async () => {
    const page = await openPage();
    await dropFiles(page, [['Ardennes.txt', kArdennes], ['Kursk.TXT', kKursk], ['notes', utf8('Wait\n')]]);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Ardennes', 'Kursk', 'notes'],
      chosen: 'Ardennes', shown: 'Ardennes' }, 'the first dropped is in use');
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Ardennes', 'Kursk', 'notes'],
      chosen: 'Ardennes', shown: 'Ardennes' });
    assert.deepEqual(await programList(page), [...kArdennes]);

    await chooseList(page, 'Kursk');
    assert.equal(await listText(page), kKursk.toString('utf8').replace(/\r/g, ''), 'shown');
    assert.deepEqual(await programList(page), [...kKursk], 'written for the program while the title shows');
    await page.click('#commands-done');
    await assertPlaysWith(page, kKursk, 'shelf-board-kursk');

    // Chosen on the board, a list is kept as in use for the next start.
    await chooseList(page, 'Ardennes');
    assert.match(await page.evaluate(() => document.getElementById('restart-note').textContent),
      /tugdice plays “Kursk” until it starts again/);
    await reloadPage(page);
    assert.equal((await shelf(page)).chosen, 'Ardennes');
    await closePage(page);
  });

  test('a list is renamed and deleted; a name is only ever text; the default commands stay', async () => {
    const page = await openPage();
    await dropFiles(page, [['one.txt', kArdennes], ['two.txt', kKursk]]);
    await openCommands(page);
    await page.focus('#list-name');
    await page.evaluate(() => document.getElementById('list-name').select());
    const name = 'Bulge <img src=x onerror="window.hurt=1"> & 1944';
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await stillOnTitle(page, 'Enter in the name');
    assert.deepEqual(await shelf(page), { names: ['Default commands', name, 'two'], chosen: name, shown: name });
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', name, 'two'], chosen: name, shown: name },
      'the new name is kept');
    assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('img').length, window.hurt === undefined]),
      [0, true]);

    await openCommands(page);
    await page.click('#delete-list');
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'two'], chosen: 'Default commands',
      shown: 'Default commands' }, 'the default commands are used in its place');
    assert.deepEqual(await programList(page), [...kDefaultList]);
    assert.match(await warningsShown(page), /is deleted/);
    await page.click('#undo-delete');
    assert.deepEqual(await shelf(page), { names: ['Default commands', name, 'two'], chosen: name, shown: name },
      'put back where it was, in use again');
    assert.deepEqual(await programList(page), [...kArdennes]);
    await page.click('#delete-list');
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'two'], chosen: 'Default commands',
      shown: 'Default commands' }, 'deleted for good');

    // No two lists share a name: one taken is numbered, and the player told.
    await openCommands(page);
    await page.click('#new-list');
    await page.focus('#list-name');
    await page.evaluate(() => document.getElementById('list-name').select());
    await page.keyboard.type('two');
    assert.match(await warningsShown(page), /Another list is called “two”: this one is “two \(2\)”/);
    await page.keyboard.press('Tab');
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'two', 'two (2)'], chosen: 'two (2)',
      shown: 'two (2)' });
    assert.equal(await page.evaluate(() => document.getElementById('list-name').value), 'two (2)');
    await page.evaluate(() => document.getElementById('list-name').select());
    await page.keyboard.type('Default commands');
    await page.keyboard.press('Tab');
    assert.equal((await shelf(page)).chosen, 'Default commands (2)');
    await page.click('#delete-list');

    // The default commands are neither deleted nor renamed nor changed.
    await openCommands(page);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('delete-list').disabled,
      document.getElementById('list-name').readOnly]), [true, true]);
    await page.evaluate(() => document.getElementById('list-text').select());
    await page.keyboard.type('Mine\n');
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'two', 'My commands'], chosen: 'My commands',
      shown: 'My commands' }, 'typing over the default commands makes a list of the player\'s own');
    await chooseList(page, 'Default commands');
    assert.equal(await listText(page), kDefaultList.toString('utf8'));
    await closePage(page);
  });

  test('the shelf is worked from the keyboard, and keys there never reach tugdice', async () => {
    const page = await openPage();
    await dropFiles(page, [['one.txt', kArdennes], ['two.txt', kKursk]]);
    await chooseList(page, 'Default commands');
    await page.focus('#shelf-default');
    await page.keyboard.press('ArrowDown');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'one');
    await page.keyboard.press('ArrowDown');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'two');
    assert.deepEqual(await programList(page), [...kKursk]);
    await page.keyboard.press('Enter');
    await stillOnTitle(page, 'Enter on the shelf');
    await page.focus('#new-list');
    await page.keyboard.press('Enter');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'two copy' &&
      document.activeElement.id === 'list-name');
    await page.keyboard.type('Three');
    await page.focus('#delete-list');
    await page.keyboard.press(' ');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'Default commands');
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'one', 'two']);
    await stillOnTitle(page, 'the shelf\'s buttons');
    await closePage(page);
  });

  test('a file over 16 KiB is left out, saying so; the shelf held before a shelf becomes its first list', async () => {
    const page = await openPage();
    await dropFiles(page, [['fits.txt', Buffer.alloc(kMaxListBytes, 0x41)], ['large.txt', Buffer.alloc(kMaxListBytes + 1, 0x41)]]);
    await waitFor(page, () => /large\.txt is over 16 KiB/.test(document.getElementById('list-warnings').textContent));
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'fits']);

    // The one list kept by the page before it had a shelf.
    await page.evaluate(() => {
      localStorage.clear();
      localStorage.setItem('tugdice.list', btoa('Old\nList\n'));
    });
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'My commands'], chosen: 'My commands',
      shown: 'My commands' });
    assert.deepEqual(await programList(page), [...utf8('Old\nList\n')]);
    assert.deepEqual(await page.evaluate(() => [localStorage.getItem('tugdice.list'),
      Object.keys(localStorage).filter((k) => k.startsWith('tugdice.shelf.')).length]), [null, 1]);
    await closePage(page);
  });

  test('Export downloads list.txt with the exact bytes of the list in use', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      window.exported = [];
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => {
        exported.push({ blob });
        return make.call(URL, blob);
      };
      HTMLAnchorElement.prototype.click = function () { exported[exported.length - 1].name = this.download; };
    });
    const kLists = [
      ['the default commands', null],
      ['CR LF, a NUL, a Latin-1 byte, no final line feed', Buffer.from('Hold\r\nMove\0Raid\xe9\r\rx', 'latin1')],
      ['a UTF-8 byte order mark', Buffer.from([0xef, 0xbb, 0xbf, 0x41, 0x0a])],
      ['no bytes', Buffer.alloc(0)],
    ];
    for (const [what, bytes] of kLists) {
      if (bytes) await dropFile(page, 'game.txt', bytes);
      await openCommands(page);
      await page.focus('#export-list');
      await page.keyboard.press('Enter');
      const n = kLists.findIndex(([w]) => w === what) + 1;
      await waitFor(page, (count) => exported.length === count, n);
      const got = await page.evaluate(async () => {
        const last = exported[exported.length - 1];
        return { name: last.name, bytes: Array.from(new Uint8Array(await last.blob.arrayBuffer())) };
      });
      assert.deepEqual(got, { name: 'list.txt', bytes: [...(bytes || kDefaultList)] }, what);
    }
    await stillOnTitle(page, 'Export');
    await closePage(page);
  });

  test('storage that fails gives a warning, and the page plays with the lists of this visit', async () => {
    const kFailures = [
      ['switched off', () => {
        for (const f of ['getItem', 'setItem', 'removeItem']) {
          Storage.prototype[f] = () => { throw new DOMException('The operation is insecure.', 'SecurityError'); };
        }
      }],
      ['full', () => {
        let n = 0;
        for (let size = 1 << 20; size >= 1; size >>= 1) {
          try {
            for (;;) localStorage.setItem(`filler-${n++}`, 'x'.repeat(size));
          } catch (e) {
            // full at this size: smaller next
          }
        }
      }],
    ];
    for (const [what, fail] of kFailures) {
      const page = await openPage();
      await page.evaluate(fail);
      await dropFiles(page, [['one.txt', kArdennes], ['two.txt', kKursk]]);
      // Each list whose write failed is named, until a write of its own succeeds.
      const unsaved = /“one” and “two” could not be saved \(this browser's storage is full or switched off\): as shown, they last only until the page is closed/;
      assert.match(await warningsShown(page), unsaved, what);
      await chooseList(page, 'two');
      assert.deepEqual(await programList(page), [...kKursk], `${what}: the list chosen is read`);
      assert.match(await warningsShown(page), unsaved, what);
      await page.evaluate(() => {
        for (const key of Object.keys(localStorage)) if (key.startsWith('filler-')) localStorage.removeItem(key);
      }).catch(() => {});
      await closePage(page);
    }
  });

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
    const picked = Buffer.from('Screen the left\r\nCharge\xe9\r\n', 'latin1');
    try {
      fs.writeFileSync(path.join(folder, 'mine.txt'), picked);
      await openCommands(page);
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kTimeout }), page.click('#pick')]);
      await chooser.accept([path.join(folder, 'mine.txt')]);
      await waitFor(page, (n) => tugdice.list.bytes().length === n, picked.length);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
    await reloadPage(page);
    assert.deepEqual(await listInUse(page), [...picked], 'picked, its bytes as they are');
    assert.deepEqual(await programList(page), [...picked]);

    const dropped = utf8('Dig in\nFlank them\nWait\n');
    await dropFile(page, 'list.txt', dropped);
    await reloadPage(page);
    assert.deepEqual(await programList(page), [...dropped], 'dropped');
    // tugdice reads it when it leaves the title, and shows it.
    await assertPlaysWith(page, dropped, 'board-dropped-commands');

    await openCommands(page);
    await page.click('#shelf-default');
    await reloadPage(page);
    assert.equal(await listText(page), kDefaultList.toString('utf8'), 'the default commands again');
    assert.deepEqual(await programList(page), [...kDefaultList]);
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'My commands', 'mine', 'list'],
      'the lists stay on the shelf');
    await closePage(page);
  });
});

describe('links that carry a list', () => {
  test('Copy link gives the page address and the list in base64url; the clipboard refused, the link shows in a field', async () => {
    const page = await openPage();
    await page.evaluate(() => {
      window.copied = [];
      Object.defineProperty(navigator, 'clipboard', { configurable: true,
        value: { writeText: (t) => (copied.push(t), Promise.resolve()) } });
    });
    await openCommands(page);
    await page.click('#copy-link');
    await waitFor(page, () => copied.length === 1);
    const [link] = await page.evaluate(() => copied);
    assert.equal(link, linkTo(kDefaultList));
    assert.ok(link.length < 400, `a link to the ten default commands is ${link.length} characters`);
    assert.match(await warningsShown(page), new RegExp(`link is copied \\(${link.length} characters\\)`));

    const mine = Buffer.from('\xff\xfe\xfd>?\n', 'latin1'); // base64 would give + and /
    await dropFile(page, 'mine.txt', mine);
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Denied', 'NotAllowedError'));
    });
    await page.click('#copy-link');
    await waitFor(page, () => !document.getElementById('link-out').hidden);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('link-text').value, document.activeElement.id]),
      [`${linkTo(mine)}&name=mine`, 'link-text']);
    await stillOnTitle(page, 'Copy link');
    await closePage(page);
  });

  test('a link opened in a fresh browser plays with its list at once, changes nothing kept, and is kept when asked', async () => {
    const list = utf8('Hold <b>the</b> bridge\n<img src=x onerror="window.hurt=1">\r\nRaid\n');
    const page = await openPage({ url: linkTo(list) });
    assert.deepEqual(await listInUse(page), [...list]);
    assert.deepEqual(await programList(page), [...list]);
    const shown = await page.evaluate(() => ({
      address: location.href,
      panel: !document.getElementById('commands').hidden,
      offer: !document.getElementById('link-offer').hidden && document.getElementById('link-offer').textContent,
      text: document.getElementById('list-text').value,
      markup: document.querySelectorAll('b, img').length,
      hurt: window.hurt !== undefined,
    }));
    assert.equal(shown.address, baseUrl, 'the fragment is taken out of the address');
    assert.equal(shown.panel, true);
    assert.match(shown.offer, /came from a link/);
    assert.deepEqual([shown.text, shown.markup, shown.hurt], [list.toString('utf8').replace(/\r/g, ''), 0, false]);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'From a link'], chosen: 'From a link',
      shown: 'From a link' });
    assert.equal(await stored(page), '[]', 'nothing kept');
    await page.click('#commands-done');
    await assertPlaysWith(page, list, 'shelf-board-from-link');

    await openCommands(page);
    await page.focus('#link-name');
    await page.evaluate(() => document.getElementById('link-name').select());
    await page.keyboard.type('Club night');
    await page.click('#link-keep');
    await waitFor(page, () => document.getElementById('link-offer').hidden);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Club night'], chosen: 'Club night',
      shown: 'Club night' });
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Club night'], chosen: 'Club night',
      shown: 'Club night' });
    assert.deepEqual(await listInUse(page), [...list]);
    await closePage(page);
  });

  test('a second link asks before its list replaces the first link\'s changed here; one left as it came is replaced', async () => {
    const page = await openPage({ url: linkTo(kArdennes) });
    const open = async (bytes) => {
      await page.evaluate((f) => { location.hash = f; }, linkTo(bytes).slice(baseUrl.length));
      await waitFor(page, () => location.hash === '');
    };
    const edit = (text) => page.evaluate((v) => {
      const box = document.getElementById('list-text');
      box.value = v;
      box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText' }));
    }, text);
    const asked = () => page.evaluate(() => !document.getElementById('link-replace').hidden &&
      document.getElementById('link-dismiss').hidden && document.getElementById('link-offer-words').textContent);
    await open(kKursk);
    assert.deepEqual(await listInUse(page), [...kKursk], 'as it came: replaced at once');
    assert.equal(await asked(), false);

    // Changed, then kept when asked: on the shelf as changed, and the new link's list in use.
    await edit('Counter-attack\nHold\n');
    await open(kArdennes);
    assert.match(await asked(), /^Another link was opened, but the commands from the last link are changed here and not kept/);
    assert.deepEqual(await listInUse(page), [...utf8('Counter-attack\nHold\n')], 'unchanged until the player says');
    await page.screenshot({ path: path.join(shotDir, 'shelf-second-link.png') });
    await page.evaluate(() => { document.getElementById('link-name').value = 'Kept changes'; });
    await page.click('#link-keep');
    await waitFor(page, () => document.getElementById('link-replace').hidden);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Kept changes', 'From a link'],
      chosen: 'From a link', shown: 'From a link' });
    assert.deepEqual(await listInUse(page), [...kArdennes]);
    assert.match(await page.evaluate(() => document.getElementById('link-offer-words').textContent), /^These commands came from a link/);

    // Changed, then replaced when asked: the change goes, nothing more is kept.
    const kept = await stored(page);
    await edit('Dig in\n');
    await open(kKursk);
    assert.ok(await asked());
    await page.click('#link-replace');
    await waitFor(page, () => document.getElementById('link-replace').hidden);
    assert.deepEqual(await listInUse(page), [...kKursk]);
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'Kept changes', 'From a link']);
    assert.equal(await stored(page), kept);
    await closePage(page);
  });

  // Each: a fragment, and what the panel says of it.
  const kBadLinks = [
    ['the base64 alphabet, not base64url', '#list=SG9sZA+/', /link is broken/],
    ['padding', '#list=SG9sZA==', /link is broken/],
    ['a length no base64 has', '#list=SG9sZ', /link is broken/],
    ['a space', '#list=SG9s%20ZA', /link is broken/],
    ['one byte over 16 KiB', `#list=${Buffer.alloc(kMaxListBytes + 1, 0x41).toString('base64url')}`, /over 16 KiB/],
    ['half a megabyte of characters (Firefox takes no address of a megabyte)', `#list=${'A'.repeat(1 << 19)}`, /over 16 KiB/],
  ];
  test('a broken or oversized link says so, and changes neither the list in use nor the shelf', async () => {
    const page = await openPage();
    await dropFile(page, 'mine.txt', kArdennes);
    const kept = await stored(page);
    const unchanged = async (what) => {
      assert.deepEqual(await listInUse(page), [...kArdennes], `${what}: the list in use`);
      assert.deepEqual(await programList(page), [...kArdennes], `${what}: the list tugdice reads`);
      assert.equal(await stored(page), kept, `${what}: the shelf`);
      assert.equal(await page.evaluate(() => location.hash), '', `${what}: the fragment is taken out`);
    };
    // As the page loads, then while it is open.
    await page.goto('about:blank');
    await page.goto(`${baseUrl}${kBadLinks[0][1]}`);
    await waitFor(page, () => window.tugdice && tugdice.board() && tugdice.board().phase === 'title');
    assert.match(await warningsShown(page), kBadLinks[0][2]);
    await unchanged(`${kBadLinks[0][0]}, on load`);
    for (const [what, fragment, said] of kBadLinks) {
      await page.evaluate(() => tugdice.list.say(''));
      await page.evaluate((f) => { location.hash = f; }, fragment);
      await waitFor(page, (s) => new RegExp(s).test(document.getElementById('list-warnings').textContent), said.source);
      await unchanged(what);
    }

    // The largest list a link carries, and a link that is not a list's.
    const largest = Buffer.alloc(kMaxListBytes, 0x42);
    await page.evaluate((f) => { location.hash = f; }, `#list=${largest.toString('base64url')}&later=1`);
    await waitFor(page, (n) => tugdice.list.bytes().length === n, kMaxListBytes);
    assert.deepEqual(await listInUse(page), [...largest]);
    assert.equal(await stored(page), kept, 'a link changes nothing on the shelf');
    // Not kept: the offer goes, the list stays in use for this visit, the shelf as it was.
    await page.click('#link-dismiss');
    await waitFor(page, () => document.getElementById('link-offer').hidden);
    assert.equal((await listInUse(page)).length, kMaxListBytes);
    assert.equal(await stored(page), kept, 'nor does not keeping it');
    await reloadPage(page);
    assert.deepEqual(await listInUse(page), [...kArdennes], 'the shelf\'s own choice after a reload');
    await page.evaluate(() => { location.hash = '#somewhere'; });
    await stillOnTitle(page, 'another fragment');
    assert.equal(await page.evaluate(() => location.hash), '#somewhere', 'another fragment is left alone');
    assert.deepEqual(await listInUse(page), [...kArdennes]);
    await closePage(page);
  });

  test('the list box shows ten commands whole, with no scrollbar, with a mouse and on a tablet', async () => {
    for (const options of [{}, { width: 820, height: 1180, touch: true }]) {
      const page = await openPage(options);
      await openCommands(page);
      const box = await page.evaluate(() => {
        const t = document.getElementById('list-text');
        return { lines: t.value.split('\n').length, scrolls: t.scrollHeight > t.clientHeight || t.scrollWidth > t.clientWidth };
      });
      await page.screenshot({ path: path.join(shotDir, `shelf-list-box-${options.width || 1024}.png`) });
      assert.deepEqual(box, { lines: 11, scrolls: false }, JSON.stringify(options));
      await closePage(page);
    }
  });

  test('the panel with a link\'s offer fits a phone\'s window', async () => {
    const page = await openPage({ width: 844, height: 390, dpr: 3, touch: true, url: linkTo(kArdennes) });
    await waitFor(page, () => !document.getElementById('link-offer').hidden);
    const look = await page.evaluate(() => {
      const inWindow = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
      const panel = document.getElementById('commands');
      return {
        hidden: [...panel.querySelectorAll('button, input, textarea')]
          .filter((e) => e.getClientRects().length > 0 && !inWindow(e.getBoundingClientRect())).map((e) => e.id),
        fits: inWindow(panel.getBoundingClientRect()) && panel.scrollHeight <= panel.clientHeight + 1,
        textHeight: document.getElementById('list-text').getBoundingClientRect().height,
      };
    });
    await page.screenshot({ path: path.join(shotDir, 'shelf-link-844x390.png') });
    assert.deepEqual({ ...look, textHeight: look.textHeight >= 40 }, { hidden: [], fits: true, textHeight: true });
    await closePage(page);
  });
});
