// The shelf's rules apart from any page: web/shelf.js imported into Node,
// once for each tab, over a fake browser's storage that tabs share, can
// fill up, and tells the other tabs of each change when the test says so
// (as a browser queues storage events), so that the races between two tabs
// can be forced. The same in every engine, so run once whatever the engine.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { encodeList, kMaxListBytes } from '../../web/list-bytes.js';

const kListKey = 'tugdice.shelf.2.';
const kOldShelfKey = 'tugdice.shelf.1';
const utf8 = (text) => new TextEncoder().encode(text);
const text = (b) => new TextDecoder().decode(b);
const base64 = (b) => Buffer.from(b).toString('base64');
const entryOf = (name, list, at) => JSON.stringify({ name, list: base64(utf8(list)), at });

// One browser: its local storage shared by its tabs (`room`: the characters
// it holds, keys and values, before a write throws), and the tabs.
class Browser {
  constructor() {
    this.items = new Map();
    this.room = Infinity;
    this.tabs = [];
  }

  used() {
    let n = 0;
    for (const [key, value] of this.items) n += key.length + value.length;
    return n;
  }

  // A new tab with the page loaded in it: a module of its own.
  async open() {
    const tab = new Tab(this, this.tabs.length);
    tab.shelf = await import(`../../web/shelf.js?tab=${Browser.opened++}`);
    tab.shelf.useStorage(() => tab.local, () => tab.session);
    tab.shelf.loadShelf();
    this.tabs.push(tab);
    return tab;
  }

  // A change made through `from`, queued for every other tab.
  changed(from, key, newValue) {
    for (const tab of this.tabs) if (tab !== from) tab.queued.push({ storageArea: tab.local, key, newValue });
  }
}
Browser.opened = 0;

// A tab's storages: its own handle on the shared local storage, and a
// session storage of its own.
class Tab {
  constructor(browser) {
    this.queued = [];
    this.session = new Map();
    this.session.getItem = (key) => (this.session.has(key) ? this.session.get(key) : null);
    this.session.setItem = (key, value) => this.session.set(key, String(value));
    const items = browser.items;
    this.local = {
      get length() {
        return items.size;
      },
      key: (i) => Array.from(items.keys())[i] ?? null,
      getItem: (key) => (items.has(key) ? items.get(key) : null),
      setItem: (key, value) => {
        value = String(value);
        const old = items.get(key);
        const after = browser.used() - (old === undefined ? 0 : key.length + old.length) + key.length + value.length;
        if (after > browser.room) throw new DOMException('full', 'QuotaExceededError');
        items.set(key, value);
        if (old !== value) browser.changed(this, key, value);
      },
      removeItem: (key) => {
        if (items.delete(key)) browser.changed(this, key, null);
      },
    };
  }

  get state() {
    return this.shelf.state;
  }

  // The storage events queued for this tab, taken in.
  deliver() {
    for (const e of this.queued.splice(0)) this.shelf.takeChangeElsewhere(e);
  }

  names() {
    return this.state.lists.map((l) => l.name);
  }

  list(name) {
    return this.state.lists.find((l) => l.name === name);
  }
}

const stored = (browser, id) => {
  const raw = browser.items.get(kListKey + id);
  return raw === undefined ? null : text(Buffer.from(JSON.parse(raw).list, 'base64'));
};

describe('a write that fails', () => {
  test('a typed edit that storage has no room for is remembered until that list\'s own write succeeds', async () => {
    const browser = new Browser();
    const tab = await browser.open();
    const a = tab.shelf.add('Ardennes', utf8('Hold\n'));
    const b = tab.shelf.add('Bulge', utf8('Dig in\n'));
    browser.room = browser.used() + 200;
    assert.equal(tab.shelf.change(a, { bytes: utf8('x'.repeat(1000)) }), false);
    assert.deepEqual([...tab.state.unsaved], [a.id]);
    // Small writes that succeed (the choice, another list) say nothing of Ardennes.
    tab.shelf.storeChoice(b.id);
    assert.equal(tab.shelf.change(b, { bytes: utf8('Wait\n') }), true);
    assert.equal(tab.shelf.add('Kursk', utf8('Feint\n')) !== null, true);
    assert.deepEqual([...tab.state.unsaved], [a.id]);
    assert.equal(stored(browser, a.id), 'Hold\n', 'storage still holds the last change it took');
    // A new tab reads what storage holds; once Ardennes is written, nothing is unsaved.
    assert.equal(text((await browser.open()).list('Ardennes').bytes), 'Hold\n');
    assert.equal(tab.shelf.change(a, { bytes: utf8('Hold fast\n') }), true);
    assert.deepEqual([...tab.state.unsaved], []);
    assert.equal(stored(browser, a.id), 'Hold fast\n');
  });

  test('a list added, renamed or put back while storage is full stays unsaved; deleted, it is no longer named', async () => {
    const browser = new Browser();
    const tab = await browser.open();
    const a = tab.shelf.add('Ardennes', utf8('Hold\n'));
    tab.shelf.remove(a.id);
    browser.room = browser.used();
    const b = tab.shelf.add('Bulge', utf8('Dig in\n'));
    assert.deepEqual([...tab.state.unsaved], [b.id]);
    assert.equal(tab.shelf.change(b, { name: 'Bulge 1944' }), false);
    tab.shelf.remove(b.id);
    assert.deepEqual([...tab.state.unsaved], []);
    tab.state.deleted = a;
    assert.equal(tab.shelf.undo(), a);
    assert.deepEqual([...tab.state.unsaved], [a.id]);
    browser.room = Infinity;
    tab.shelf.change(a, { name: 'Ardennes' });
    assert.deepEqual([[...tab.state.unsaved], stored(browser, a.id)], [[], 'Hold\n']);
  });

  test('another tab\'s write of a list unsaved here is what both show: the later change', async () => {
    const browser = new Browser();
    const [one, two] = [await browser.open(), await browser.open()];
    const a = one.shelf.add('Ardennes', utf8('Hold\n'));
    two.deliver();
    browser.room = browser.used();
    one.shelf.change(a, { bytes: utf8('Hold the ford and the bridge\n') });
    browser.room = Infinity;
    two.shelf.change(two.list('Ardennes'), { bytes: utf8('Raid\n') });
    one.deliver();
    assert.deepEqual([...one.state.unsaved], []);
    assert.equal(text(one.list('Ardennes').bytes), 'Raid\n');
  });
});

describe('undo and another tab', () => {
  // Tab one deletes Ardennes, which tab two has in use: tab two offers to
  // put it back. Tab one puts it back and edits it; then tab two's Undo is
  // pressed, with the storage events of tab one's changes taken in before
  // the press, or only after it.
  for (const eventsFirst of [true, false]) {
    test(`Undo in a second tab never writes over the first tab's later edit (events ${eventsFirst ? 'before' : 'after'} the press)`, async () => {
      const browser = new Browser();
      const [one, two] = [await browser.open(), await browser.open()];
      const x = one.shelf.add('Ardennes', utf8('Hold\n'));
      two.deliver();
      two.state.inUse = x.id;
      one.shelf.remove(x.id);
      two.deliver();
      assert.equal(two.state.deleted && two.state.deleted.id, x.id, 'tab two may put it back');
      assert.equal(two.state.inUse, 'default');
      assert.equal(one.shelf.undo().id, x.id);
      one.shelf.change(one.list('Ardennes'), { bytes: utf8('Hold, then raid\n') });
      if (eventsFirst) {
        two.deliver();
        assert.equal(two.state.deleted, null, 'nothing to put back: the list is back');
      }
      two.shelf.undo();
      two.deliver();
      assert.equal(stored(browser, x.id), 'Hold, then raid\n', 'the later edit is kept');
      assert.deepEqual(two.state.lists.map((l) => l.id), [x.id], 'on the shelf once');
      assert.equal(text(two.list('Ardennes').bytes), 'Hold, then raid\n');
      assert.equal(two.state.deleted, null);
    });
  }

  test('a list deleted here and written again elsewhere cannot be put back over it; one deleted everywhere can', async () => {
    const browser = new Browser();
    const [one, two] = [await browser.open(), await browser.open()];
    const x = one.shelf.add('Ardennes', utf8('Hold\n'));
    const y = one.shelf.add('Bulge', utf8('Dig in\n'));
    two.deliver();
    const stale = two.list('Ardennes');
    one.shelf.remove(x.id);
    one.shelf.remove(y.id); // only the last is offered
    // Tab two, not yet told of the deletes, renames Ardennes: written again.
    two.shelf.change(stale, { name: 'Ardennes 1944' });
    one.deliver();
    assert.equal(one.state.deleted.id, y.id);
    assert.equal(one.shelf.undo().id, y.id);
    assert.deepEqual(one.names(), ['Ardennes 1944', 'Bulge']);
    two.deliver();
    assert.deepEqual(two.names(), ['Ardennes 1944', 'Bulge']);
  });

  test('a storage cleared elsewhere is read again whole; a list in use there is offered back', async () => {
    const browser = new Browser();
    const [one, two] = [await browser.open(), await browser.open()];
    const x = one.shelf.add('Ardennes', utf8('Hold\n'));
    one.state.inUse = x.id;
    browser.items.clear();
    one.shelf.takeChangeElsewhere({ storageArea: one.local, key: null, newValue: null });
    assert.deepEqual([one.names(), one.state.inUse, one.state.deleted.id], [[], 'default', x.id]);
    assert.equal(one.shelf.undo().id, x.id);
    two.deliver();
    assert.deepEqual(two.names(), ['Ardennes']);
    assert.equal(one.shelf.takeChangeElsewhere({ storageArea: {}, key: null, newValue: null }), false,
      'another storage is none of the shelf\'s');
  });
});

describe('entries the shelf cannot take', () => {
  // The ids the page gives its own lists: stored under one, an entry is set
  // aside, named, and deleted when the player asks.
  const kReserved = [
    ['default', entryOf('Default', 'Hold\n', 1), '“Default”'],
    ['link', entryOf('From a link', 'Raid\n', 2), '“From a link”'],
    ['', entryOf('', 'Wait\n', 3), '“A list without a name”'],
  ];
  test('entries under the page\'s own ids are set aside and named, on loading and from another tab, and deleted', async () => {
    const browser = new Browser();
    browser.items.set(`${kListKey}a`, entryOf('Ardennes', 'Hold\n', 0));
    for (const [id, raw] of kReserved.slice(0, 2)) browser.items.set(kListKey + id, raw);
    const [one, two] = [await browser.open(), await browser.open()];
    // Written by a tab of an other kind, as a change elsewhere.
    browser.items.set(kListKey, kReserved[2][1]);
    browser.changed(null, kListKey, kReserved[2][1]);
    one.deliver();
    two.deliver();
    for (const tab of [one, two]) {
      assert.deepEqual(tab.names(), ['Ardennes']);
      assert.deepEqual(tab.state.damaged.map((d) => [d.key, `“${d.name}”`, d.why]),
        kReserved.map(([id, , name]) => [kListKey + id, name, 'kept under an id the page gives its own lists']));
    }
    assert.deepEqual(one.shelf.deleteDamaged(), ['Default', 'From a link', 'A list without a name']);
    assert.deepEqual([...browser.items.keys()], [`${kListKey}a`]);
    two.deliver();
    assert.deepEqual(two.state.damaged, []);
  });
});

describe('the layout of earlier versions', () => {
  const oldShelf = JSON.stringify({ lists: [['Ardennes', 'Hold\n'], ['Kursk', 'Feint\n'], ['Bulge', 'Dig in\n']]
    .map(([name, list]) => ({ name, list: base64(utf8(list)) })), inUse: 1 });

  test('a move cut short by a full storage shows every list, names the ones not moved, and ends at the next load', async () => {
    const browser = new Browser();
    browser.items.set(kOldShelfKey, oldShelf);
    browser.room = browser.used() + 100; // one list moved, then none
    const tab = await browser.open();
    assert.deepEqual([tab.names(), tab.list('Kursk') && tab.state.inUse], [['Ardennes', 'Kursk', 'Bulge'],
      tab.list('Kursk').id]);
    assert.deepEqual(Array.from(tab.state.unsaved, (id) => tab.state.lists.find((l) => l.id === id).name),
      ['Kursk', 'Bulge']);
    assert.equal(browser.items.get(kOldShelfKey), oldShelf, 'the old key stays');
    // A list changed, once written, is kept as changed by the next move.
    browser.room = Infinity;
    tab.shelf.change(tab.list('Bulge'), { bytes: utf8('Wait\n') });
    assert.deepEqual(Array.from(tab.state.unsaved, (id) => tab.state.lists.find((l) => l.id === id).name), ['Kursk']);
    const later = await browser.open();
    assert.deepEqual(later.names(), ['Ardennes', 'Kursk', 'Bulge']);
    assert.deepEqual([...later.state.unsaved], []);
    assert.equal(text(later.list('Bulge').bytes), 'Wait\n');
    assert.equal(browser.items.get(kOldShelfKey), undefined, 'the move is done');
  });
});

describe('a list\'s text as bytes', () => {
  const k = kMaxListBytes;
  const kTexts = [
    ['16 KiB of ASCII', 'a'.repeat(k), { bytes: k }],
    ['16 KiB of CJK and one byte', '漢'.repeat((k - 1) / 3) + 'a', { bytes: k }],
    ['one CJK character more than fits', '漢'.repeat((k - 1) / 3 + 1), { size: k + 2, exact: true }],
    ['one unit more than 16 KiB', 'a'.repeat(k + 1), { size: k + 1, exact: false }],
    ['100 MiB pasted', 'a'.repeat(100 * 1024 * 1024), { size: 100 * 1024 * 1024, exact: false }],
  ];
  test('a text over 16 KiB is refused, and one longer than that in UTF-16 units before it is encoded', () => {
    const real = TextEncoder.prototype.encode;
    let longest = 0;
    TextEncoder.prototype.encode = function (s) {
      longest = Math.max(longest, s.length);
      return real.call(this, s);
    };
    try {
      for (const [what, list, want] of kTexts) {
        const got = encodeList(list.length, () => list);
        assert.deepEqual(got.bytes ? { bytes: got.bytes.length } : got, want, what);
      }
    } finally {
      TextEncoder.prototype.encode = real;
    }
    assert.equal(longest, k, 'nothing longer than the limit is encoded');
  });
});
