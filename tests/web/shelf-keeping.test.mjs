// How the shelf of command lists is kept: two tabs of one browser that
// change it at once, entries in storage that cannot be read, the layout of
// earlier versions moved to the new one, a storage that is full, the 16 KiB
// limit in bytes, a list shown as tugdice reads it and its bytes left as
// they are, drags that carry text, a name erased, and an engine without
// replaceChildren. The shelf's rules are tested without a page as well, in
// shelf-rules.test.mjs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  setUp, tearDown, shotDir, baseUrl, openPage, closePage, reloadPage, waitFor, needs, utf8,
  openCommands, dropFile, dropFiles, chooseList, shelf, stored, listText, listInUse, programList, warningsShown,
} from './helpers.mjs';

before(setUp);
after(tearDown);

const kMaxListBytes = 16 * 1024;
const kListKey = 'tugdice.shelf.2.';
const kOldShelfKey = 'tugdice.shelf.1';

const kArdennes = utf8('Hold the ford\nRaid the depot\n');
const kBulge = utf8('Dig in\nWait\n');
// Lines ended by a carriage return alone run together; a Latin-1 byte.
const kJoined = Buffer.from('Hold\rMove\nRaid\xe9\r\nScreen\n', 'latin1');
const kJoinedShown = 'HoldMove\nRaid\ufffd\nScreen\n';

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const entry = (name, bytes, at) => JSON.stringify({ name, list: base64(bytes), at });

// Local storage set to `items` ({key: text}), the tab's choice forgotten,
// and the page loaded again.
async function reloadWith(page, items) {
  await page.evaluate((items) => {
    localStorage.clear();
    sessionStorage.clear();
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, items);
  await reloadPage(page);
}

const storedItem = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const listKeys = (page) => page.evaluate((prefix) => Object.keys(localStorage).filter((k) => k.startsWith(prefix)).sort(),
  kListKey);

// The text box's new text, as a paste or a key press gives it.
const typeOver = (page, value) => page.evaluate((v) => {
  const box = document.getElementById('list-text');
  box.value = v;
  box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
}, value);

describe('two tabs', () => {
  test('a list added, changed or deleted in one tab shows in the other, and neither overwrites the other\'s', async () => {
    const one = await openPage();
    const two = await openPage({ keepList: true });
    const front = async (page) => { if (page.bringToFront) await page.bringToFront(); };
    const names = ['Default commands', 'Default commands copy', 'Default commands copy (2)'];
    for (const page of [one, two]) {
      await front(page);
      await openCommands(page);
      await page.click('#new-list');
    }
    for (const page of [one, two]) {
      await front(page);
      await waitFor(page, (n) => document.querySelectorAll('#shelf label').length === n, names.length);
      assert.deepEqual((await shelf(page)).names, names, 'both kept, each shown in both tabs');
    }

    // Typed in the second tab, a list changes in the first, where it is in
    // use; a list with bytes the box would not keep stays as it was.
    await dropFile(two, 'joined.txt', kJoined);
    await chooseList(two, names[2]);
    await front(one);
    await chooseList(one, names[2]);
    await front(two);
    await typeOver(two, 'Feint north\n');
    await front(one);
    await waitFor(one, () => document.getElementById('list-text').value === 'Feint north\n');
    assert.deepEqual(await programList(one), [...utf8('Feint north\n')], 'the program reads the change');
    await chooseList(one, 'joined');
    assert.deepEqual(await listInUse(one), [...kJoined], 'bytes no one edited are left as they are');

    // Deleted in the second tab while in use in the first: the first uses
    // the default commands, and may put the list back, for both.
    await chooseList(one, names[2]);
    await front(two);
    await deleteInUse(two);
    await front(one);
    await waitFor(one, () => document.getElementById('in-use').textContent === 'Default commands');
    assert.match(await warningsShown(one), /“Default commands copy \(2\)” was deleted in another window/);
    await one.click('#undo-delete');
    await front(two);
    await waitFor(two, (n) => document.querySelectorAll('#shelf label').length === n, names.length + 1);

    // Each tab keeps its own list in use over a reload, the default
    // commands too.
    await front(one);
    await chooseList(one, 'Default commands');
    await front(two);
    await chooseList(two, 'joined');
    await front(one);
    await reloadPage(one);
    assert.equal((await shelf(one)).chosen, 'Default commands');
    assert.deepEqual((await shelf(one)).names, [...names, 'joined']);
    await closePage(two);
    await closePage(one);
  });

  test('Undo pressed in a tab after another put the list back and edited it: the edit stays, the list shows once', async () => {
    const one = await openPage();
    const front = async (page) => { if (page.bringToFront) await page.bringToFront(); };
    await dropFile(one, 'Ardennes.txt', kArdennes);
    const two = await openPage({ keepList: true });
    await chooseList(two, 'Ardennes');
    // Deleted in the first tab while in use in the second: the second offers it back.
    await front(one);
    await deleteInUse(one);
    await front(two);
    await waitFor(two, () => !document.getElementById('undo-delete').hidden);
    // The first puts it back and edits it; the second's Undo is pressed all the same.
    await front(one);
    await one.click('#undo-delete');
    await waitFor(one, () => document.getElementById('in-use').textContent === 'Ardennes');
    await typeOver(one, 'Hold, then raid\n');
    await front(two);
    await waitFor(two, (id) => JSON.parse(localStorage.getItem(id)).list === btoa('Hold, then raid\n'),
      (await listKeys(two))[0]);
    await two.evaluate(() => document.getElementById('undo-delete').click());
    await chooseList(two, 'Ardennes');
    assert.deepEqual((await shelf(two)).names, ['Default commands', 'Ardennes'], 'on the shelf once');
    assert.deepEqual(await listInUse(two), [...utf8('Hold, then raid\n')], 'the later edit is what the shelf holds');
    const keys = await listKeys(two);
    assert.deepEqual(keys.length, 1);
    assert.equal(JSON.parse(await storedItem(two, keys[0])).list, base64(utf8('Hold, then raid\n')), 'and storage');
    await front(one);
    await reloadPage(one);
    assert.deepEqual((await shelf(one)).names, ['Default commands', 'Ardennes']);
    assert.deepEqual(await listInUse(one), [...utf8('Hold, then raid\n')]);
    await closePage(two);
    await closePage(one);
  });
});

async function deleteInUse(page) {
  await openCommands(page);
  await page.click('#delete-list');
  await waitFor(page, () => document.getElementById('in-use').textContent === 'Default commands');
}

describe('entries that cannot be read', () => {
  const good = { [`${kListKey}a`]: entry('Ardennes', kArdennes, 1), [`${kListKey}c`]: entry('Bulge', kBulge, 3) };
  // Each: what is wrong, the damaged entry, how the warning names it, and
  // its key's last part, where it is not "b".
  const kReserved = '(kept under an id the page gives its own lists)';
  const kDamaged = [
    ['not JSON', '{"name": "Kursk", "list": "SG9s', '“A list without a name” (not in the form this page writes)'],
    ['commands not base64', entry('Kursk', kBulge, 2).replace(/"list":"[^"]*"/, '"list":"not base64!"'),
      '“Kursk” (its commands are not base64)'],
    ['over 16 KiB', entry('Kursk', Buffer.alloc(kMaxListBytes + 1, 0x41), 2), '“Kursk” (over 16 KiB)'],
    ['under the id of the default commands', entry('Kursk', kBulge, 2), `“Kursk” ${kReserved}`, 'default'],
    ['under the id of a link\'s list', entry('Kursk', kBulge, 2), `“Kursk” ${kReserved}`, 'link'],
  ];
  for (const [what, damaged, named, id = 'b'] of kDamaged) {
    test(`an entry ${what} is set aside and named, the others kept, nothing overwritten until deleted`, async () => {
      const page = await openPage();
      const key = `${kListKey}${id}`;
      await reloadWith(page, { ...good, [key]: damaged, 'tugdice.chosen.2': 'c' });
      assert.deepEqual(await shelf(page), { names: ['Default commands', 'Ardennes', 'Bulge'], chosen: 'Bulge',
        shown: 'Bulge' });
      const warning = `${named} cannot be read from this browser's storage`;
      assert.ok((await warningsShown(page)).includes(warning), await warningsShown(page));
      if (what === kDamaged[1][0]) {
        await openCommands(page);
        await page.screenshot({ path: path.join(shotDir, 'shelf-damaged.png') });
      }
      await typeOver(page, 'Dig in\nWait\nHold\n');
      await chooseList(page, 'Ardennes');
      assert.equal(await storedItem(page, key), damaged, 'kept as stored');
      await page.click('#delete-damaged');
      await waitFor(page, () => document.getElementById('delete-damaged').hidden);
      assert.equal(await storedItem(page, key), null, 'deleted when the player asks');
      assert.deepEqual(await listKeys(page), [`${kListKey}a`, `${kListKey}c`]);
      assert.ok(!(await warningsShown(page)).includes(warning));
      await closePage(page);
    });
  }
});

describe('the layout of earlier versions', () => {
  const oldShelf = (lists, inUse) => JSON.stringify({ lists: lists.map(([name, bytes]) => ({ name,
    list: typeof bytes === 'string' ? bytes : base64(bytes) })), inUse });

  test('the old shelf is moved list by list, a damaged one set aside and named, a blank name made real', async () => {
    const page = await openPage();
    const old = oldShelf([['Ardennes', kArdennes], ['Kursk', '%%%'], ['  ', kJoined], ['Bulge', kBulge]], 3);
    await reloadWith(page, { [kOldShelfKey]: old });
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'Ardennes', 'List', 'Bulge'], chosen: 'Bulge',
      shown: 'Bulge' });
    assert.match(await warningsShown(page), /“Kursk” \(its commands are not base64\) cannot be read/);
    assert.equal(await storedItem(page, kOldShelfKey), null, 'the old key goes once all are moved');
    assert.equal((await listKeys(page)).length, 4, 'the damaged list is moved too, as it was');
    assert.ok((await stored(page)).includes('{\\"name\\":\\"List\\"'), 'the blank name is kept as a real one');
    await chooseList(page, 'List');
    assert.deepEqual(await listInUse(page), [...kJoined]);

    // Moved again, as after a move cut short, or by two tabs at once: no
    // list twice, and a list changed since keeps its change.
    await chooseList(page, 'Ardennes');
    await typeOver(page, 'Changed\n');
    const moved = await stored(page);
    await page.evaluate((k, v) => localStorage.setItem(k, v), kOldShelfKey, old);
    await reloadPage(page);
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'Ardennes', 'List', 'Bulge']);
    assert.equal(await stored(page), moved);
    assert.deepEqual(await listInUse(page), [...utf8('Changed\n')]);

    // An old shelf that cannot be read at all is set aside, under its key.
    await reloadWith(page, { [kOldShelfKey]: '{"lists": [', 'tugdice.list': base64(kBulge) });
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'My commands']);
    assert.match(await warningsShown(page), /“The lists kept by an earlier version” \(not in the form this page wrote\)/);
    assert.equal(await storedItem(page, kOldShelfKey), '{"lists": [');
    assert.equal(await storedItem(page, 'tugdice.list'), null);
    await closePage(page);
  });

  test('a move cut short by full storage loses no list, and ends at the next load', needs('beforeLoad'), async () => {
    const old = oldShelf([['Ardennes', kArdennes], ['Kursk', kJoined], ['Bulge', kBulge]], 1);
    const page = await openPage();
    await page.evaluate((k, v) => localStorage.setItem(k, v), kOldShelfKey, old);
    await page.close();
    // Room for one list more, then none.
    const full = await openPage({ keepList: true, beforeLoad: () => {
      const set = Storage.prototype.setItem;
      let room = 1;
      Storage.prototype.setItem = function (key, value) {
        if (key.startsWith('tugdice.shelf.2.') && room-- <= 0) throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, key, value);
      };
    } });
    assert.deepEqual(await shelf(full), { names: ['Default commands', 'Ardennes', 'Kursk', 'Bulge'], chosen: 'Kursk',
      shown: 'Kursk' });
    assert.deepEqual(await listInUse(full), [...kJoined]);
    assert.equal(await storedItem(full, kOldShelfKey), old, 'the old key stays');
    assert.equal((await listKeys(full)).length, 1);
    await full.close();
    const later = await openPage({ keepList: true });
    assert.deepEqual(await shelf(later), { names: ['Default commands', 'Ardennes', 'Kursk', 'Bulge'], chosen: 'Kursk',
      shown: 'Kursk' });
    assert.deepEqual([await storedItem(later, kOldShelfKey), (await listKeys(later)).length], [null, 3]);
    await closePage(later);
  });
});

describe('a full storage', () => {
  const unsaved = /“Ardennes” could not be saved \(this browser's storage is full or switched off\): as shown, it lasts only until the page is closed/;
  test('a typed edit storage has no room for is named until that list is written, whatever else is written meanwhile', async () => {
    const page = await openPage();
    await dropFiles(page, [['Ardennes.txt', kArdennes], ['Bulge.txt', kBulge]]);
    // Room for short entries only.
    await page.evaluate(() => {
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (value.length > 200) throw new DOMException('full', 'QuotaExceededError');
        return set.call(this, key, value);
      };
    });
    await typeOver(page, 'Hold the ford\n'.repeat(20));
    assert.match(await warningsShown(page), unsaved);
    // Other writes succeed: the choice, another list's edit.
    await chooseList(page, 'Bulge');
    await typeOver(page, 'Dig in\nWait\n');
    assert.match(await warningsShown(page), unsaved, 'still named');
    await page.screenshot({ path: path.join(shotDir, 'shelf-unsaved.png') });
    await chooseList(page, 'Ardennes');
    await typeOver(page, 'Hold the ford\nRaid\n');
    assert.doesNotMatch(await warningsShown(page), /could not be saved/, 'written at last');
    await reloadPage(page);
    assert.deepEqual(await listInUse(page), [...utf8('Hold the ford\nRaid\n')]);
    await chooseList(page, 'Bulge');
    assert.deepEqual(await listInUse(page), [...utf8('Dig in\nWait\n')]);
    await closePage(page);
  });
});

describe('what the box holds', () => {
  test('a list is limited to 16 KiB in bytes as typed: 16,384 bytes of CJK are kept, one character more is refused', async () => {
    const page = await openPage();
    await dropFile(page, 'mine.txt', kArdennes);
    const fits = `${'漢'.repeat(5461)}a`; // 16,384 bytes in UTF-8, a third of that in the box
    await typeOver(page, fits);
    assert.equal((await listInUse(page)).length, kMaxListBytes);
    const kept = await stored(page);
    await typeOver(page, `${fits}字`);
    assert.match(await warningsShown(page), /at most 16 KiB: this change would make it 16387 bytes, so it is not kept/);
    assert.equal(await listText(page), fits, 'the box shows the list again');
    assert.equal((await listInUse(page)).length, kMaxListBytes);
    assert.equal(await stored(page), kept);
    await closePage(page);
  });

  test('a paste of 100 MiB is refused at once, before it is encoded, and the list stays as it was', async () => {
    const page = await openPage();
    await dropFile(page, 'mine.txt', kArdennes);
    const kept = await stored(page);
    const pasted = await page.evaluate(() => {
      const real = TextEncoder.prototype.encode;
      let longest = 0;
      TextEncoder.prototype.encode = function (s) {
        longest = Math.max(longest, s === undefined ? 0 : s.length);
        return real.call(this, s);
      };
      const box = document.getElementById('list-text');
      box.value = `Hold the ford\n${'a'.repeat(100 * 1024 * 1024 - 14)}`;
      const start = performance.now();
      box.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
      const ms = performance.now() - start;
      TextEncoder.prototype.encode = real;
      return { longest, ms };
    });
    assert.ok(pasted.longest <= kMaxListBytes, `${pasted.longest} characters encoded`);
    // Generous: the box's own work with 100 MiB (the browser's, not the page's) takes a second or more on a busy machine.
    assert.ok(pasted.ms < 10_000, `${pasted.ms} ms to refuse it`);
    assert.match(await warningsShown(page), /at most 16 KiB: this change would make it at least 104857600 bytes, so it is not kept/);
    assert.deepEqual([await listText(page), await listInUse(page), await stored(page)],
      [kArdennes.toString(), [...kArdennes], kept]);
    await closePage(page);
  });

  test('lines joined by a lone carriage return: a warning, the box shows tugdice\'s lines, the bytes kept until edited', async () => {
    const page = await openPage();
    await dropFiles(page, [['joined.txt', kJoined], ['other.txt', kBulge]]);
    assert.equal(await listText(page), kJoinedShown);
    assert.match(await warningsShown(page), /carriage return alone: tugdice drops it, and the lines on either side run together/);
    await page.screenshot({ path: path.join(shotDir, 'shelf-joined-lines.png') });
    // Chosen again, reloaded: the same bytes.
    await chooseList(page, 'other');
    await chooseList(page, 'joined');
    await reloadPage(page);
    assert.deepEqual([await listInUse(page), await programList(page)], [[...kJoined], [...kJoined]]);
    // Edited, the list is what the box shows.
    await openCommands(page);
    await page.focus('#list-text');
    await page.evaluate(() => {
      const box = document.getElementById('list-text');
      box.setSelectionRange(box.value.length, box.value.length);
    });
    await page.keyboard.type('Wait\n');
    await waitFor(page, () => tugdice.list.bytes().length === 29);
    assert.deepEqual(await listInUse(page), [...utf8(`${kJoinedShown}Wait\n`)]);
    assert.doesNotMatch(await warningsShown(page), /carriage return/);
    await closePage(page);
  });
});

describe('the panel\'s small matters', () => {
  test('only a drag that carries files is taken by the page; text dragged into the box is left to the box', async () => {
    const page = await openPage();
    await openCommands(page);
    const dragged = await page.evaluate(() => {
      const drag = (type, target, data) => {
        const event = new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true });
        const taken = !target.dispatchEvent(event);
        return { taken, outline: document.body.classList.contains('dropping') };
      };
      const text = new DataTransfer();
      text.setData('text/plain', 'Flank them');
      const files = new DataTransfer();
      files.items.add(new File(['Flank them\n'], 'flank.txt'));
      const box = document.getElementById('list-text');
      const board = document.getElementById('screen');
      return {
        textOverBox: drag('dragover', box, text),
        textDropped: drag('drop', box, text),
        textOverBoard: drag('dragover', board, text),
        filesOverBoard: drag('dragover', board, files),
        filesOverBox: drag('dragover', box, files),
      };
    });
    assert.deepEqual(dragged, {
      textOverBox: { taken: false, outline: false },
      textDropped: { taken: false, outline: false },
      textOverBoard: { taken: false, outline: false },
      filesOverBoard: { taken: true, outline: true },
      filesOverBox: { taken: true, outline: true },
    });
    assert.deepEqual((await shelf(page)).names, ['Default commands'], 'text makes no list');
    await closePage(page);
  });

  test('a name erased is kept as a real one, also when the tab is closed before the field is left', async () => {
    const page = await openPage();
    await dropFile(page, 'Ardennes.txt', kArdennes);
    await openCommands(page);
    await page.focus('#list-name');
    await page.evaluate(() => document.getElementById('list-name').select());
    await page.keyboard.press('Backspace');
    await waitFor(page, () => document.getElementById('in-use').textContent === 'List');
    assert.equal(await page.evaluate(() => document.getElementById('list-name').value), '', 'the field as typed');
    await reloadPage(page);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'List'], chosen: 'List', shown: 'List' });
    await closePage(page);
  });

  test('without replaceChildren (Chrome and Edge 75 to 85) the panel shows, links and dropped files work', needs('beforeLoad'), async () => {
    const page = await openPage({
      url: `${baseUrl}#list=${Buffer.from(kArdennes).toString('base64url')}`,
      beforeLoad: () => {
        delete Element.prototype.replaceChildren;
        delete Document.prototype.replaceChildren;
        delete DocumentFragment.prototype.replaceChildren;
        delete Blob.prototype.arrayBuffer;
      },
    });
    await waitFor(page, () => !document.getElementById('commands').hidden);
    assert.deepEqual(await shelf(page), { names: ['Default commands', 'From a link'], chosen: 'From a link',
      shown: 'From a link' });
    assert.deepEqual(await programList(page), [...kArdennes]);
    await dropFile(page, 'Bulge.txt', kBulge);
    assert.deepEqual((await shelf(page)).names, ['Default commands', 'Bulge', 'From a link']);
    await closePage(page);
  });
});

