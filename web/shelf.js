// The player's lists as this browser keeps them: the shelf in local storage,
// one key for each list, read and written here, and the lists' state, one
// object, which the panel (list-panel.js) shows. The rules of the shelf
// live here (add, edit, delete, undo, another tab's change), so that they
// run in Node with storage of its own (useStorage); the player's actions
// (list.js) call them. No page element is touched here.
import { kMaxListBytes, toBase64, fromBase64 } from './list-bytes.js';

// The shelf in local storage, one key for each list, so that two tabs that
// change different lists never overwrite each other: KEY + id holds
// {name, list: base64 of the bytes, at: its place on the shelf}, the lists
// shown in the order of `at`. A later layout takes new keys and reads these.
export const kListKey = 'tugdice.shelf.2.';
// The id of the list chosen last: in session storage for this tab (kept
// over a reload), in local storage for a tab opened later. Each tab has its
// own list in use; the lists themselves are shared.
const kChosenKey = 'tugdice.chosen.2';
// The whole shelf under one key, as the page kept it before: {lists:
// [{name, list}], inUse: an index or -1}; before that, the one list the
// player had, as base64. Both are moved to keys of their own.
const kOldShelfKey = 'tugdice.shelf.1';
const kOldKey = 'tugdice.list';
// What a shelf in local storage has room for, many times over: 64 lists
// of 16 KiB come to under 1.5 MB of base64.
export const kMaxLists = 64;
export const kMaxNameLength = 60;
// The longest entry a list of 16 KiB and its name take, with room to
// spare; a longer one is not read.
const kMaxEntryChars = 2 * kMaxListBytes;
// The ids the page gives the lists beside the shelf's ('' stands for the
// default commands where the choice is kept): an entry stored under one
// would be taken for them, so it is set aside.
const kReservedIds = ['', 'default', 'link'];

export const state = {
  served: null, // the served art/list.txt, null when there is none
  started: false, // the served list is known, and the shelf shown
  lists: [], // the player's lists, in their order: {id, name, bytes, at}
  damaged: [], // entries in storage that cannot be read, set aside: {key, name, why}
  inUse: 'default', // 'default', 'link' or the id of a list on the shelf
  fromLink: null, // the bytes of a list opened from a link, not kept
  linkName: null, // the name that link gave its list, or null
  offering: false, // the panel offers to keep the link's list
  linkEdited: false, // the link's list was changed here since it came
  nextLink: null, // a link opened since (as readLink gives it), while the player is asked
  storageWorks: true, // the shelf could be read when the page opened
  // The ids of the lists whose last write failed (storage full or switched
  // off): as shown, they last only until the page is closed.
  unsaved: new Set(),
  deleted: null, // the list deleted last, while it may be put back
  note: '', // said after the warnings: what became of the last change
  typing: null, // the field being typed in (list-panel.js): show() leaves it be
  // The list the running game read when it left its title, {id, name,
  // bytes}; null while it has read none (its title shows, or it has ended).
  played: null,
};
// --- Keeping the shelf.

// The browser's storages, looked up at each use: a browser that keeps
// nothing throws there. Node's tests give storages of their own.
let storages = { local: () => window.localStorage, session: () => window.sessionStorage };
export function useStorage(local, session) {
  storages = { local, session };
}

// `fn(localStorage)`'s result, or `otherwise` when the browser keeps
// nothing (storage switched off or full: a read or write throws). What
// one call gives says nothing of another's: each write is judged alone.
export function kept(fn, otherwise) {
  try {
    return fn(storages.local());
  } catch (e) {
    return otherwise;
  }
}

// A stored entry read: a list, or, when it is not what this page writes,
// a damaged entry that names it as best it can.
function readEntry(key, raw) {
  const id = key.slice(kListKey.length);
  const damaged = (why, name) => ({ damaged: { key, why, name: name || 'A list without a name' } });
  if (raw.length > kMaxEntryChars) return damaged('too large for a command list');
  let data;
  try {
    data = JSON.parse(raw);
  } catch (e) {
    return damaged('not in the form this page writes');
  }
  if (!data || typeof data !== 'object') return damaged('not in the form this page writes');
  const name = typeof data.name === 'string' ? data.name.slice(0, kMaxNameLength) : '';
  if (kReservedIds.includes(id)) return damaged('kept under an id the page gives its own lists', name);
  let bytes;
  try {
    bytes = fromBase64(data.list);
  } catch (e) {
    return damaged('its commands are not base64', name);
  }
  if (bytes.length > kMaxListBytes) return damaged('over 16 KiB', name);
  const at = Number.isFinite(data.at) ? data.at : 0;
  return { list: { id, name: name.trim() ? name : 'List', bytes, at } };
}

export const byPlace = (a, b) => a.at - b.at || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// The entry under `key` as `raw` says (null: gone), in place of what the
// shelf held for it.
function takeEntry(key, raw) {
  const id = key.slice(kListKey.length);
  state.lists = state.lists.filter((l) => l.id !== id);
  state.damaged = state.damaged.filter((d) => d.key !== key);
  state.unsaved.delete(id); // what is shown is what is stored
  if (raw === null) return;
  const read = readEntry(key, raw);
  if (read.list) state.lists.push(read.list);
  else state.damaged.push(read.damaged);
  state.lists.sort(byPlace);
}

function readShelf(storage) {
  state.lists = [];
  state.damaged = [];
  for (let i = 0; i < storage.length; ++i) {
    const key = storage.key(i);
    if (key !== null && key.startsWith(kListKey)) takeEntry(key, storage.getItem(key));
  }
}

// A short digest of a text, for the key of a list moved from the old
// layout: the same list moved twice goes under the same key.
function digest(s) {
  let h1 = 0x811c9dc5;
  let h2 = s.length;
  for (let i = 0; i < s.length; ++i) {
    h1 = Math.imul(h1 ^ s.charCodeAt(i), 0x01000193);
    h2 = Math.imul(h2 ^ s.charCodeAt(i), 0x5bd1e995);
  }
  return (h1 >>> 0).toString(36) + (h2 >>> 0).toString(36);
}

// The lists kept in the old layout, as entries of the new one: [[key,
// raw]...]; the key of the one that was in use; whether the old shelf
// cannot be read (it is then set aside under its own key, untouched).
function oldEntries(storage) {
  const entries = [];
  const entry = (name, list, at) => {
    const key = kListKey + 'm' + digest(JSON.stringify([name, list]));
    entries.push([key, JSON.stringify({ name, list, at })]);
    return key;
  };
  let inUse = null;
  const oldList = storage.getItem(kOldKey);
  if (oldList !== null) inUse = entry('My commands', oldList, -1);
  const oldShelf = storage.getItem(kOldShelfKey);
  let data = null;
  try {
    data = oldShelf === null ? null : JSON.parse(oldShelf);
  } catch (e) {
    // set aside
  }
  const unreadable = oldShelf !== null && !(data && Array.isArray(data.lists));
  if (!unreadable && data) {
    const oldName = (l) => (l && typeof l.name === 'string' && l.name.trim() ? l.name : 'List');
    const keys = data.lists.map((l, i) => entry(oldName(l), l && l.list, i));
    if (Number.isInteger(data.inUse) && keys[data.inUse]) inUse = keys[data.inUse];
  }
  return { entries, inUse, unreadable };
}

// Reads the shelf, the old layout moved to the new without loss: each
// list is written under its own key unless that key is there already
// (moved before, by an interrupted move or another tab, and perhaps
// changed since), and the old keys go only once every list is written.
// Where a write fails, the lists not moved are put on the shelf from the
// old keys, which stay. Gives whether every list was moved, and the id of
// the list the old layout had in use.
function readAndMove(storage) {
  const { entries, inUse, unreadable } = oldEntries(storage);
  let moved = 0;
  try {
    for (const [key, raw] of entries) {
      if (storage.getItem(key) === null) storage.setItem(key, raw);
      ++moved;
    }
    if (inUse && storage.getItem(kChosenKey) === null) storage.setItem(kChosenKey, inUse.slice(kListKey.length));
    storage.removeItem(kOldKey);
    if (!unreadable) storage.removeItem(kOldShelfKey);
  } catch (e) {
    // some lists stay in the old layout for now
  }
  readShelf(storage);
  // The lists not moved are still kept in the old layout, but a change to
  // one is kept only once it is written under its own key.
  for (const [key, raw] of entries.slice(moved)) {
    takeEntry(key, raw);
    if (entry(key.slice(kListKey.length))) state.unsaved.add(key.slice(kListKey.length));
  }
  if (unreadable) {
    state.damaged.push({ key: kOldShelfKey, why: 'not in the form this page wrote',
      name: 'The lists kept by an earlier version' });
  }
  return { oldChoice: inUse && inUse.slice(kListKey.length) };
}

// The list in use when the page opens: this tab's last choice, else the
// last chosen in any tab (or in the old layout), else the default commands.
function chosenBefore(storage, oldChoice) {
  const candidates = [kept(() => storages.session().getItem(kChosenKey), null), storage.getItem(kChosenKey),
    oldChoice];
  const id = candidates.find((c) => c === '' || (c && entry(c))); // '': the default commands
  return id ? id : 'default';
}

export function loadShelf() {
  state.unsaved = new Set();
  state.storageWorks = kept((storage) => {
    const moved = readAndMove(storage);
    state.inUse = chosenBefore(storage, moved.oldChoice);
    return true;
  }, false);
}

// Writes one list; false when the browser keeps nothing. A list whose
// write failed stays unsaved until a write of its own succeeds.
export function store(l) {
  const raw = JSON.stringify({ name: l.name, list: toBase64(l.bytes), at: l.at });
  const saved = kept((storage) => {
    storage.setItem(kListKey + l.id, raw);
    return true;
  }, false);
  if (saved) state.unsaved.delete(l.id);
  else state.unsaved.add(l.id);
  return saved;
}

export const unstore = (key) => kept((storage) => storage.removeItem(key));

export function storeChoice(id) {
  const value = id === 'default' ? '' : id;
  kept((storage) => {
    if (storage.getItem(kChosenKey) !== value) storage.setItem(kChosenKey, value);
    storages.session().setItem(kChosenKey, value);
  });
}

// Another tab changed the shelf: its lists are taken in, as storage holds them. A list in use
// here that another tab deleted gives way to the default commands, and
// may be put back from here; a deleted list that is back in storage (put
// back, or written again, in another tab) can no longer be put back from
// here. Nothing is written back. False when the change is none of the
// shelf's.
export function takeChangeElsewhere(e) {
  const storage = kept((s) => s, null);
  if (storage === null || e.storageArea !== storage) return false;
  if (e.key !== null && !e.key.startsWith(kListKey)) return false;
  const inUse = entry(state.inUse);
  // What storage holds now, not what the event carries: events come late,
  // and a later change may have come before them.
  if (e.key === null) readShelf(storage);
  else takeEntry(e.key, storage.getItem(e.key));
  if (state.deleted && kept((s) => s.getItem(kListKey + state.deleted.id), null) !== null) state.deleted = null;
  if (inUse && !entry(state.inUse)) {
    state.deleted = inUse;
    state.note = `“${inUse.name}” was deleted in another window.`;
    state.inUse = 'default';
  }
  return true;
}

// --- The lists.

export const entry = (id) => state.lists.find((l) => l.id === id);

export function bytesInUse() {
  if (state.inUse === 'link') return state.fromLink;
  return state.inUse === 'default' ? state.served : entry(state.inUse).bytes;
}

export function nameOf(id) {
  if (id === 'link') return state.linkName ? `${state.linkName} (from a link)` : 'From a link';
  return id === 'default' ? 'Default commands' : entry(id).name;
}

// A name the shelf does not hold yet (but for list `except`, being renamed):
// `base`, or `base (2)` and so on.
export function freeName(base, except = null) {
  const name = base.trim().slice(0, kMaxNameLength) || 'List';
  const taken = new Set([nameOf('default'), ...state.lists.filter((l) => l !== except).map((l) => l.name.trim())]);
  for (let n = 1; ; ++n) {
    const candidate = n === 1 ? name : `${name.slice(0, kMaxNameLength - 6)} (${n})`;
    if (!taken.has(candidate)) return candidate;
  }
}

// An id no other tab makes: the time and a random part.
const newId = () => `n${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;

// True, with a note, when the shelf has no room for another list.
function shelfFull() {
  if (state.lists.length < kMaxLists) return false;
  state.note = `The shelf holds at most ${kMaxLists} lists: delete one to make room.`;
  return true;
}

// A list put on the shelf, last, and kept; null (with a note) when the
// shelf is full.
export function add(name, bytes) {
  if (shelfFull()) return null;
  const last = state.lists.reduce((at, l) => Math.max(at, l.at), 0);
  const l = { id: newId(), name: freeName(name), bytes, at: Math.max(Date.now(), last + 1) };
  state.lists.push(l);
  state.deleted = null;
  store(l);
  return l;
}

// A list of the shelf changed ({name} or {bytes}) and kept.
export function change(l, fields) {
  Object.assign(l, fields);
  return store(l);
}

// The list `id` taken off the shelf and out of storage; it may be put back
// (undo) until another list is added. Null when there is no such list.
export function remove(id) {
  const l = entry(id);
  if (!l) return null;
  state.lists = state.lists.filter((other) => other !== l);
  state.unsaved.delete(id);
  state.deleted = l;
  unstore(kListKey + id);
  return l;
}

// The list deleted last, put back on the shelf and kept; null when it
// cannot be (gone, the shelf full). When another tab has put it back or
// written it meanwhile, what storage holds is taken instead: a list is
// never on the shelf twice, nor written over a later change.
export function undo() {
  const l = state.deleted;
  if (!l) return null;
  const key = kListKey + l.id;
  const stored = kept((storage) => storage.getItem(key), null);
  if (stored !== null || entry(l.id)) {
    state.deleted = null;
    if (stored !== null) takeEntry(key, stored);
    return entry(l.id) || null;
  }
  if (shelfFull()) return null;
  state.deleted = null;
  state.lists.push(l);
  state.lists.sort(byPlace);
  store(l);
  return l;
}

// The entries set aside deleted from storage; gives their names.
export function deleteDamaged() {
  const names = state.damaged.map((d) => d.name);
  state.damaged.forEach((d) => unstore(d.key));
  state.damaged = [];
  return names;
}
