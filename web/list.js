// The player's commands on the page: the "Your commands" panel is a shelf of
// named lists kept in this browser, the default commands (the served
// art/list.txt) always first among them. The list chosen on the shelf is the
// list in use: the bytes tugdice reads when it leaves the title screen. The
// player adds lists (typed, picked or dropped files, one list a file),
// renames, changes, deletes and chooses them, downloads one as list.txt, and
// copies a link that carries one (docs/list-links.md). A link opened in the
// page is played at once and kept on the shelf only if the player says so.
// The panel warns of what tugdice will make of a list, but takes any list: a
// character it cannot show, an empty list, a file that is not text
// (list-bytes.js reads a list's bytes for that, and encodes them). The
// page's tabs share the shelf, each with a list in use of its own; a list's
// bytes are kept as they came until the player edits that list.
'use strict';

window.TugList = (function () {
  // The shelf in local storage, one key for each list, so that two tabs that
  // change different lists never overwrite each other: KEY + id holds
  // {name, list: base64 of the bytes, at: its place on the shelf}, the lists
  // shown in the order of `at`. A later layout takes new keys and reads these.
  const kListKey = 'tugdice.shelf.2.';
  // The id of the list chosen last: in session storage for this tab (kept
  // over a reload), in local storage for a tab opened later. Each tab has its
  // own list in use; the lists themselves are shared.
  const kChosenKey = 'tugdice.chosen.2';
  // The whole shelf under one key, as the page kept it before: {lists:
  // [{name, list}], inUse: an index or -1}; before that, the one list the
  // player had, as base64. Both are moved to keys of their own.
  const kOldShelfKey = 'tugdice.shelf.1';
  const kOldKey = 'tugdice.list';
  const {
    kMaxListBytes, warningsFor, shownText, joinNames, toBase64, fromBase64, toBase64url, readLink,
  } = window.TugListBytes;
  // What a shelf in local storage has room for, many times over: 64 lists
  // of 16 KiB come to under 1.5 MB of base64.
  const kMaxLists = 64;
  const kMaxNameLength = 60;
  // The longest entry a list of 16 KiB and its name take, with room to
  // spare; a longer one is not read.
  const kMaxEntryChars = 2 * kMaxListBytes;
  const kStorageFails = 'This browser keeps nothing for this page (private browsing, storage full or ' +
    'switched off): the lists here last until the page is closed.';

  const $ = (id) => document.getElementById(id);
  const panel = $('commands');
  const openButton = $('commands-button');
  const shelfBox = $('shelf');
  const nameField = $('list-name');
  const text = $('list-text');
  const warnings = $('list-warnings');
  const fileInput = $('list-file');
  const inUseLabel = $('in-use');
  const nextLine = $('next-list-line');
  const nextLabel = $('next-list');
  const linkOffer = $('link-offer');
  const linkName = $('link-name');
  const linkOut = $('link-out');
  const linkText = $('link-text');
  const undoButton = $('undo-delete');
  const damagedButton = $('delete-damaged');
  const backdrop = $('commands-backdrop');
  const encoder = new TextEncoder();

  const state = {
    served: null, // the served art/list.txt, null when there is none
    started: false, // the served list is known, and the shelf shown
    lists: [], // the player's lists, in their order: {id, name, bytes, at}
    damaged: [], // entries in storage that cannot be read, set aside: {key, name, why}
    inUse: 'default', // 'default', 'link' or the id of a list on the shelf
    fromLink: null, // the bytes of a list opened from a link, not kept
    offering: false, // the panel offers to keep the link's list
    storageWorks: true,
    deleted: null, // the list deleted last, while it may be put back
    note: '', // said after the warnings: what became of the last change
    typing: null, // the field being typed in, text or nameField: show() leaves it be
    // The list the running game read when it left its title, {id, name,
    // bytes}; null while it has read none (its title shows, or it has ended).
    played: null,
  };
  const listeners = [];

  // --- Keeping the shelf.

  // `fn(localStorage)`'s result, or `otherwise` when the browser keeps
  // nothing (storage switched off or full: a read or write throws).
  function kept(fn, otherwise) {
    try {
      const result = fn(window.localStorage);
      state.storageWorks = true;
      return result;
    } catch (e) {
      state.storageWorks = false;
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

  const byPlace = (a, b) => a.at - b.at || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

  // The entry under `key` as `raw` says (null: gone), in place of what the
  // shelf held for it.
  function takeEntry(key, raw) {
    const id = key.slice(kListKey.length);
    state.lists = state.lists.filter((l) => l.id !== id);
    state.damaged = state.damaged.filter((d) => d.key !== key);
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
    for (const [key, raw] of entries.slice(moved)) takeEntry(key, raw);
    if (unreadable) {
      state.damaged.push({ key: kOldShelfKey, why: 'not in the form this page wrote',
        name: 'The lists kept by an earlier version' });
    }
    return { complete: moved === entries.length, oldChoice: inUse && inUse.slice(kListKey.length) };
  }

  // The list in use when the page opens: this tab's last choice, else the
  // last chosen in any tab (or in the old layout), else the default commands.
  function chosenBefore(storage, oldChoice) {
    const candidates = [kept(() => window.sessionStorage.getItem(kChosenKey), null), storage.getItem(kChosenKey),
      oldChoice];
    const id = candidates.find((c) => c === '' || (c && entry(c))); // '': the default commands
    return id ? id : 'default';
  }

  function loadShelf() {
    const complete = kept((storage) => {
      const moved = readAndMove(storage);
      state.inUse = chosenBefore(storage, moved.oldChoice);
      return moved.complete;
    }, false);
    if (!complete) state.storageWorks = false;
  }

  // Writes one list; false when the browser keeps nothing.
  function store(l) {
    const raw = JSON.stringify({ name: l.name, list: toBase64(l.bytes), at: l.at });
    return kept((storage) => {
      storage.setItem(kListKey + l.id, raw);
      return true;
    }, false);
  }

  const unstore = (key) => kept((storage) => storage.removeItem(key));

  function storeChoice(id) {
    const value = id === 'default' ? '' : id;
    kept((storage) => {
      if (storage.getItem(kChosenKey) !== value) storage.setItem(kChosenKey, value);
      window.sessionStorage.setItem(kChosenKey, value);
    });
  }

  // Another tab changed the shelf: its lists are taken in. A list in use
  // here that another tab deleted gives way to the default commands, and
  // may be put back from here. Nothing is written back.
  function changedElsewhere(e) {
    let storage = null;
    try {
      storage = window.localStorage;
    } catch (error) {
      return;
    }
    if (e.storageArea !== storage) return;
    if (e.key !== null && !e.key.startsWith(kListKey)) return;
    const before = bytesInUse();
    const inUse = entry(state.inUse);
    if (e.key === null) readShelf(storage);
    else takeEntry(e.key, e.newValue);
    if (inUse && !entry(state.inUse)) {
      state.deleted = inUse;
      state.note = `“${inUse.name}” was deleted in another window.`;
      state.inUse = 'default';
    }
    if (!state.started) return; // shown when the page starts
    if (bytesInUse() !== before) listeners.forEach((f) => f(bytesInUse()));
    show();
  }

  // --- The lists.

  const entry = (id) => state.lists.find((l) => l.id === id);

  function bytesInUse() {
    if (state.inUse === 'link') return state.fromLink;
    return state.inUse === 'default' ? state.served : entry(state.inUse).bytes;
  }

  function nameOf(id) {
    if (id === 'link') return 'From a link';
    return id === 'default' ? 'Default commands' : entry(id).name;
  }

  // A name the shelf does not hold yet: `base`, or `base (2)` and so on.
  function freeName(base) {
    const name = base.trim().slice(0, kMaxNameLength) || 'List';
    const taken = new Set(state.lists.map((l) => l.name));
    for (let n = 1; ; ++n) {
      const candidate = n === 1 ? name : `${name.slice(0, kMaxNameLength - 6)} (${n})`;
      if (!taken.has(candidate)) return candidate;
    }
  }

  // An id no other tab makes: the time and a random part.
  const newId = () => `n${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;

  // A list put on the shelf, last, and kept; null (with a note) when the
  // shelf is full.
  function add(name, bytes) {
    if (state.lists.length >= kMaxLists) {
      state.note = `The shelf holds at most ${kMaxLists} lists: delete one to make room.`;
      return null;
    }
    const last = state.lists.reduce((at, l) => Math.max(at, l.at), 0);
    const l = { id: newId(), name: freeName(name), bytes, at: Math.max(Date.now(), last + 1) };
    state.lists.push(l);
    state.deleted = null;
    store(l);
    return l;
  }

  // The list in use becomes `id`; the program is told of its bytes.
  function choose(id) {
    state.inUse = id;
    linkOut.hidden = true; // a link shown there was to the list before
    if (id !== 'link') storeChoice(id);
    listeners.forEach((f) => f(bytesInUse()));
    show();
  }

  // --- The panel.

  function shelfItem(id) {
    const label = document.createElement('label');
    const radio = document.createElement('input');
    radio.type = 'radio';
    radio.name = 'shelf';
    radio.value = String(id);
    radio.id = `shelf-${id}`;
    const name = document.createElement('span');
    name.textContent = nameOf(id);
    label.append(radio, name);
    return label;
  }

  // The box's children become `items` (as replaceChildren, which Chrome and
  // Edge before 86 lack).
  function setChildren(box, items) {
    while (box.lastChild) box.lastChild.remove();
    box.append(...items);
  }

  // What is said after the list's warnings: the damaged entries set aside,
  // storage that keeps nothing, and the last change's note.
  function shelfNotes() {
    const damaged = state.damaged.map((d) => `“${d.name}” (${d.why})`);
    return [
      damaged.length === 0 ? '' : `${joinNames(damaged)} cannot be read from this browser's storage: set aside, ` +
        `kept as stored until you delete ${damaged.length > 1 ? 'them' : 'it'}.`,
      state.storageWorks ? '' : kStorageFails,
      state.note,
    ];
  }

  function show() {
    const { inUse, typing } = state;
    const ids = ['default', ...state.lists.map((l) => l.id), ...(state.fromLink ? ['link'] : [])];
    const hadFocus = shelfBox.contains(document.activeElement);
    if (shelfBox.dataset.ids !== JSON.stringify(ids)) {
      setChildren(shelfBox, ids.map(shelfItem));
      shelfBox.dataset.ids = JSON.stringify(ids);
    }
    ids.forEach((id, i) => {
      const item = shelfBox.children[i];
      item.querySelector('span').textContent = nameOf(id);
      item.querySelector('input').checked = id === inUse;
      item.classList.toggle('chosen', id === inUse);
    });
    if (hadFocus && !shelfBox.contains(document.activeElement)) $(`shelf-${inUse}`).focus();

    const b = bytesInUse();
    const own = inUse !== 'default' && inUse !== 'link';
    if (typing !== nameField) nameField.value = nameOf(inUse);
    nameField.readOnly = !own;
    if (typing !== text) text.value = b === null ? '' : shownText(b);
    $('delete-list').disabled = !own;
    $('export-list').disabled = b === null;
    $('copy-link').disabled = b === null;
    const renamed = nameInUse();
    linkOffer.hidden = !state.offering || inUse !== 'link';
    undoButton.hidden = state.deleted === null;
    damagedButton.hidden = state.damaged.length === 0;
    warnings.textContent = [...warningsFor(b), ...shelfNotes()].filter(Boolean).join(' ');
    // The page lays out its controls, and the panel in the middle of the board, again.
    if (renamed || !panel.hidden) window.dispatchEvent(new Event('resize'));
  }

  const sameBytes = (a, b) => (a === null || b === null ? a === b
    : a.length === b.length && a.every((byte, i) => byte === b[i]));

  // The name of the list the game plays, as it is called now where it is
  // still on the shelf.
  function playedName() {
    const { played } = state;
    return played.id === 'default' || played.id === 'link' || entry(played.id) ? nameOf(played.id) : played.name;
  }

  // Beside the page's controls: the list the game plays (the list in use
  // until the game has read one, or while it holds the same commands), and,
  // when the list in use holds other commands, that one as the next start's;
  // true when what is shown changed.
  function nameInUse() {
    const { played, inUse } = state;
    const waits = played !== null && !sameBytes(played.bytes, bytesInUse());
    const name = waits ? playedName() : nameOf(inUse);
    const next = !waits ? '' : played.id === inUse ? `${nameOf(inUse)}, changed` : nameOf(inUse);
    const renamed = inUseLabel.textContent !== name || nextLabel.textContent !== next || nextLine.hidden === waits;
    inUseLabel.textContent = name;
    inUseLabel.title = name;
    nextLabel.textContent = next;
    nextLine.hidden = !waits;
    return renamed;
  }

  // Said in the panel after the warnings until the next change.
  function say(words) {
    state.note = words;
    show();
  }

  function open() {
    panel.hidden = false;
    backdrop.hidden = false;
    openButton.setAttribute('aria-expanded', 'true');
    window.dispatchEvent(new Event('resize')); // the page lays the panel out
  }

  // Closed from the keyboard, the focus goes back to the button that opened
  // the panel; closed with a pointer, the keyboard goes back to tugdice.
  function close(fromKeyboard) {
    panel.hidden = true;
    backdrop.hidden = true;
    openButton.setAttribute('aria-expanded', 'false');
    if (fromKeyboard) openButton.focus();
    else if (panel.contains(document.activeElement) || document.activeElement === openButton) {
      document.activeElement.blur();
    }
  }

  // A file's bytes (Blob.arrayBuffer is missing from Chrome and Edge 75).
  const readFile = (file) => (file.arrayBuffer ? file.arrayBuffer() : new Response(file).arrayBuffer());

  // Files become lists on the shelf, each named after its file, in the order
  // given; the first of them is used.
  function addFiles(files) {
    files = Array.from(files || []);
    if (files.length === 0) return;
    open();
    const refused = [];
    const refuse = (why) => {
      refused.push(why);
      return null;
    };
    const tooLarge = (file) => refuse(`${file.name} is over 16 KiB, too large for a command list.`);
    const reads = files.map((file) => (file.size > kMaxListBytes ? Promise.resolve(tooLarge(file))
      : readFile(file).then((b) => (b.byteLength > kMaxListBytes ? tooLarge(file) : new Uint8Array(b)),
        () => refuse(`${file.name} could not be read.`))));
    Promise.all(reads).then((read) => {
      state.note = '';
      const added = read.map((b, i) => (b === null ? null : add(files[i].name.replace(/\.txt$/i, ''), b)))
        .filter(Boolean);
      const notes = [...refused, state.note].filter(Boolean);
      if (added.length > 0) choose(added[0].id);
      say(notes.join(' ') + (notes.length > 0 && added.length === 0 ? ' The list in use is unchanged.' : ''));
    });
  }

  // The box's text, refused: the list's own text again, the caret where the
  // refused change began.
  function refuseTyped(size) {
    const caret = Math.max(0, text.selectionEnd - (text.value.length - shownText(bytesInUse() || new Uint8Array(0)).length));
    state.note = `A command list holds at most 16 KiB: this change would make it ${size} bytes, so it is not kept.`;
    show();
    text.setSelectionRange(caret, caret);
  }

  // The player's edit of the list in use: its bytes are the box's text from
  // now on (lines ending in a line feed, in UTF-8).
  function typed() {
    const b = encoder.encode(text.value);
    if (b.length > kMaxListBytes) {
      refuseTyped(b.length);
      return;
    }
    state.note = '';
    state.typing = text;
    if (state.inUse === 'link') {
      state.fromLink = b;
    } else if (state.inUse === 'default') {
      // The default commands stay as served: typing over them makes a list of the player's own.
      const l = add('My commands', b);
      if (l === null) {
        state.typing = null;
        show(); // the default commands shown again
        return;
      }
      state.inUse = l.id;
    } else {
      const l = entry(state.inUse);
      l.bytes = b;
      store(l);
    }
    choose(state.inUse);
    state.typing = null;
  }

  function exportList() {
    const b = bytesInUse();
    if (b === null) return;
    const url = URL.createObjectURL(new Blob([b], { type: 'text/plain' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = 'list.txt';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
  }

  function linkTo(b) {
    return `${location.href.replace(/#.*$/, '')}#list=${toBase64url(b)}`;
  }

  function copyLink() {
    const b = bytesInUse();
    if (b === null) return;
    if (b.length > kMaxListBytes) {
      say('This list is over 16 KiB, too large for a link.');
      return;
    }
    const link = linkTo(b);
    const showField = () => {
      linkOut.hidden = false;
      linkText.value = link;
      linkText.focus();
      linkText.select();
      say('Copy the link from the field below.');
    };
    linkOut.hidden = true;
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      showField();
      return;
    }
    navigator.clipboard.writeText(link).then(() => say(`The link is copied (${link.length} characters).`), showField);
  }

  // A link's list is played at once and kept only when the player says so;
  // a link that carries no list is left alone. The fragment is taken out of
  // the address once read (docs/list-links.md says why).
  function openLink() {
    const found = readLink(location.hash);
    if (found === null) return;
    try {
      history.replaceState(history.state, '', location.href.replace(/#.*$/, ''));
    } catch (e) {
      // Kept in the address: a reload reads it again.
    }
    open();
    if (found.error) {
      say(found.error === 'large'
        ? 'The link carries a list over 16 KiB, too large for a command list. The list in use is unchanged.'
        : 'The link is broken: its list is not valid base64url. The list in use is unchanged.');
      return;
    }
    state.fromLink = found.bytes;
    state.offering = true;
    linkName.value = freeName('From a link');
    state.note = '';
    choose('link');
  }

  // The name typed in is kept at each key press; a name erased is kept as a
  // real one (shown in the field once the player leaves it), so that a tab
  // closed meanwhile leaves no list without a name.
  function renamed() {
    const l = entry(state.inUse);
    if (!l) return;
    const name = nameField.value.slice(0, kMaxNameLength);
    l.name = name.trim() ? name : freeName('List');
    store(l);
    state.typing = nameField;
    show();
    state.typing = null;
  }

  // Only a drag that carries files is taken by the page; a drag of text
  // works as it does on any page (dropped into the text box, say).
  const carriesFiles = (e) => Boolean(e.dataTransfer) && Array.from(e.dataTransfer.types || []).includes('Files');

  openButton.addEventListener('click', (e) => {
    if (!panel.hidden) {
      close(e.detail === 0);
      return;
    }
    open();
    // The list in use, rather than a text field: a touch screen raises no
    // keyboard until the player asks for one.
    text.setSelectionRange(0, 0);
    text.scrollTop = 0;
    $(`shelf-${state.inUse}`).focus();
  });
  $('commands-done').addEventListener('click', (e) => close(e.detail === 0));
  backdrop.addEventListener('click', () => close(false));
  // Escape closes the open panel wherever the keyboard is: the board takes
  // no key while it is open.
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && !panel.hidden) close(true);
  });
  shelfBox.addEventListener('change', (e) => {
    state.note = '';
    choose(e.target.value);
  });
  nameField.addEventListener('input', renamed);
  nameField.addEventListener('change', () => show());
  text.addEventListener('input', typed);
  $('new-list').addEventListener('click', () => {
    const b = bytesInUse();
    state.note = '';
    const l = add(`${nameOf(state.inUse)} copy`, b === null ? new Uint8Array(0) : b.slice());
    if (l === null) {
      show();
      return;
    }
    choose(l.id);
    nameField.focus();
    nameField.select();
  });
  $('delete-list').addEventListener('click', () => {
    const l = entry(state.inUse);
    if (!l) return;
    state.lists = state.lists.filter((other) => other !== l);
    state.deleted = l;
    unstore(kListKey + l.id);
    state.note = `“${l.name}” is deleted.`;
    choose('default');
    undoButton.focus();
  });
  undoButton.addEventListener('click', () => {
    const l = state.deleted;
    if (!l || state.lists.length >= kMaxLists) return;
    state.lists.push(l);
    state.lists.sort(byPlace);
    store(l);
    state.deleted = null;
    state.note = '';
    choose(l.id);
    $(`shelf-${l.id}`).focus();
  });
  damagedButton.addEventListener('click', () => {
    const names = state.damaged.map((d) => `“${d.name}”`);
    state.damaged.forEach((d) => unstore(d.key));
    state.damaged = [];
    say(`${joinNames(names)} ${names.length > 1 ? 'are' : 'is'} deleted.`);
    text.focus();
  });
  $('export-list').addEventListener('click', exportList);
  $('copy-link').addEventListener('click', copyLink);
  $('link-keep').addEventListener('click', () => {
    state.note = '';
    const l = state.fromLink && add(linkName.value || 'From a link', state.fromLink);
    if (!l) {
      show();
      return;
    }
    state.fromLink = null;
    state.offering = false;
    choose(l.id);
    say(`Kept on the shelf as “${l.name}”.`);
  });
  $('link-dismiss').addEventListener('click', () => {
    state.offering = false;
    show();
    text.focus();
  });
  // Asked from within Enter's own key press, Chromium opens no file chooser;
  // a moment later, still within the press's activation, it does.
  $('pick').addEventListener('click', () => setTimeout(() => fileInput.click()));
  fileInput.addEventListener('change', () => {
    addFiles(fileInput.files);
    fileInput.value = '';
  });
  document.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  for (const type of ['dragleave', 'dragend']) {
    document.addEventListener(type, () => document.body.classList.remove('dropping'));
  }
  document.addEventListener('drop', (e) => {
    document.body.classList.remove('dropping');
    if (!carriesFiles(e)) return;
    e.preventDefault();
    addFiles(e.dataTransfer.files);
  });
  window.addEventListener('storage', changedElsewhere);

  // The shelf is read, and the list in use named beside the controls, before
  // the page first lays them out: only the served list's bytes come later.
  loadShelf();
  nameInUse();

  return {
    // The served list is known: the shelf is shown, and a link's list, if the
    // address carries one, put in use.
    start(served) {
      state.served = served;
      state.started = true;
      show();
      openLink();
      listeners.forEach((f) => f(bytesInUse()));
      window.addEventListener('hashchange', openLink);
    },
    bytes: bytesInUse,
    // The list in use as it is handed over: its name, bytes and link (null
    // without a list, or for one too large for a link).
    handedOver() {
      const b = bytesInUse();
      return { name: nameOf(state.inUse), bytes: b, link: b === null || b.length > kMaxListBytes ? null : linkTo(b) };
    },
    // f(bytes) is called whenever the list in use changes.
    onChange: (f) => listeners.push(f),
    // Said in the panel after the warnings.
    say,
    close,
    // The list in use as it is now, to be told back to gameRead.
    snapshot: () => ({ id: state.inUse, name: nameOf(state.inUse), bytes: bytesInUse() }),
    // The game has read `list` (a snapshot), or plays none yet (null: its
    // title shows, it has ended): the line beside the controls names the
    // list it plays, and any other in use as the next start's.
    gameRead(list) {
      state.played = list;
      if (nameInUse()) window.dispatchEvent(new Event('resize'));
    },
    warningsFor,
  };
})();
