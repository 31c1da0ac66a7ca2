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
// (list-bytes.js reads a list's bytes for that, and encodes them).
'use strict';

window.TugList = (function () {
  // The shelf, as JSON: {lists: [{name, list: base64 of the bytes}], inUse:
  // the index of the list in use, -1 for the default commands}. A later
  // layout takes a new key and reads this one.
  const kShelfKey = 'tugdice.shelf.1';
  // Before the shelf, the one list the player had, as base64.
  const kOldKey = 'tugdice.list';
  const { kMaxListBytes, warningsFor, toBase64, fromBase64, toBase64url, readLink } = window.TugListBytes;
  // What a shelf in local storage has room for, many times over: 64 lists
  // of 16 KiB come to under 1.5 MB of base64.
  const kMaxLists = 64;
  const kMaxNameLength = 60;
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
  const backdrop = $('commands-backdrop');
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8');

  let defaultBytes = null; // the served art/list.txt, null when there is none
  let shelf = []; // the player's lists: {id, name, bytes}
  let nextId = 1;
  let inUse = 'default'; // 'default', 'link' or the id of a list on the shelf
  let shelfChoice = 'default'; // what is kept as in use: never the link's list
  let fromLink = null; // the bytes of a list opened from a link, not kept
  let offering = false; // the panel offers to keep the link's list
  let storageWorks = true;
  let deleted = null; // the list deleted last, while it may be put back: {entry, at}
  let note = ''; // said after the warnings: what became of the last change
  let typing = null; // the field being typed in, text or nameField: show() leaves it be
  // The list the running game read when it left its title, {id, name, bytes};
  // null while it has read none (its title shows, or it has ended).
  let played = null;
  const listeners = [];

  // --- Keeping the shelf.

  function loadShelf() {
    let kept;
    let old;
    try {
      kept = localStorage.getItem(kShelfKey);
      old = kept === null ? localStorage.getItem(kOldKey) : null;
    } catch (e) {
      storageWorks = false;
      return;
    }
    try {
      if (kept !== null) {
        const data = JSON.parse(kept);
        shelf = data.lists.slice(0, kMaxLists).map((l) => ({
          id: nextId++, name: String(l.name).slice(0, kMaxNameLength), bytes: fromBase64(l.list),
        }));
        shelfChoice = Number.isInteger(data.inUse) && shelf[data.inUse] ? shelf[data.inUse].id : 'default';
      } else if (old !== null) {
        shelf = [{ id: nextId++, name: 'My commands', bytes: fromBase64(old) }];
        shelfChoice = shelf[0].id;
        if (saveShelf()) localStorage.removeItem(kOldKey);
      }
    } catch (e) {
      // Not what this page wrote: the shelf starts empty, and is written
      // afresh at the next change.
      shelf = [];
      shelfChoice = 'default';
    }
  }

  // Writes the whole shelf; false when the browser keeps nothing.
  function saveShelf() {
    try {
      localStorage.setItem(kShelfKey, JSON.stringify({
        lists: shelf.map((l) => ({ name: l.name, list: toBase64(l.bytes) })),
        inUse: shelf.findIndex((l) => l.id === shelfChoice),
      }));
      storageWorks = true;
    } catch (e) {
      storageWorks = false;
    }
    return storageWorks;
  }

  // --- The lists.

  const entry = (id) => shelf.find((l) => l.id === id);

  function bytesInUse() {
    if (inUse === 'link') return fromLink;
    return inUse === 'default' ? defaultBytes : entry(inUse).bytes;
  }

  function nameOf(id) {
    if (id === 'link') return 'From a link';
    return id === 'default' ? 'Default commands' : entry(id).name;
  }

  // A name the shelf does not hold yet: `base`, or `base (2)` and so on.
  function freeName(base) {
    const name = base.trim().slice(0, kMaxNameLength) || 'List';
    const taken = new Set(shelf.map((l) => l.name));
    for (let n = 1; ; ++n) {
      const candidate = n === 1 ? name : `${name.slice(0, kMaxNameLength - 6)} (${n})`;
      if (!taken.has(candidate)) return candidate;
    }
  }

  // A list put on the shelf, or null (with a note) when the shelf is full.
  function add(name, bytes) {
    if (shelf.length >= kMaxLists) {
      note = `The shelf holds at most ${kMaxLists} lists: delete one to make room.`;
      return null;
    }
    const l = { id: nextId++, name: freeName(name), bytes };
    shelf.push(l);
    deleted = null;
    return l;
  }

  // The list in use becomes `id`; the program is told of its bytes.
  function choose(id) {
    inUse = id;
    linkOut.hidden = true; // a link shown there was to the list before
    if (id !== 'link') {
      shelfChoice = id;
      saveShelf();
    }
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

  function show() {
    const ids = ['default', ...shelf.map((l) => l.id), ...(fromLink ? ['link'] : [])];
    const hadFocus = shelfBox.contains(document.activeElement);
    if (shelfBox.dataset.ids !== ids.join()) {
      shelfBox.replaceChildren(...ids.map(shelfItem));
      shelfBox.dataset.ids = ids.join();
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
    if (typing !== text) text.value = b === null ? '' : decoder.decode(b);
    $('delete-list').disabled = !own;
    $('export-list').disabled = b === null;
    $('copy-link').disabled = b === null;
    const renamed = nameInUse();
    linkOffer.hidden = !offering || inUse !== 'link';
    undoButton.hidden = deleted === null;
    warnings.textContent = [...warningsFor(b), storageWorks ? '' : kStorageFails, note].filter(Boolean).join(' ');
    // The page lays out its controls, and the panel in the middle of the board, again.
    if (renamed || !panel.hidden) window.dispatchEvent(new Event('resize'));
  }

  const sameBytes = (a, b) => (a === null || b === null ? a === b
    : a.length === b.length && a.every((byte, i) => byte === b[i]));

  // The name of the list the game plays, as it is called now where it is
  // still on the shelf.
  function playedName() {
    return played.id === 'default' || played.id === 'link' || entry(played.id) ? nameOf(played.id) : played.name;
  }

  // Beside the page's controls: the list the game plays (the list in use
  // until the game has read one, or while it holds the same commands), and,
  // when the list in use holds other commands, that one as the next start's;
  // true when what is shown changed.
  function nameInUse() {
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
    note = words;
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
    const reads = files.map((file) => (file.size > kMaxListBytes
      ? Promise.resolve(refuse(`${file.name} is over 16 KiB, too large for a command list.`))
      : file.arrayBuffer().then((b) => new Uint8Array(b), () => refuse(`${file.name} could not be read.`))));
    Promise.all(reads).then((read) => {
      note = '';
      const added = read.map((b, i) => (b === null ? null : add(files[i].name.replace(/\.txt$/i, ''), b)))
        .filter(Boolean);
      const notes = [...refused, note].filter(Boolean);
      if (added.length > 0) choose(added[0].id);
      say(notes.join(' ') + (notes.length > 0 && added.length === 0 ? ' The list in use is unchanged.' : ''));
    });
  }

  function typed() {
    const b = encoder.encode(text.value);
    note = '';
    typing = text;
    if (inUse === 'link') {
      fromLink = b;
    } else if (inUse === 'default') {
      // The default commands stay as served: typing over them makes a list of the player's own.
      const l = add('My commands', b);
      if (l === null) {
        typing = null;
        show(); // the default commands shown again
        return;
      }
      inUse = l.id;
      shelfChoice = l.id;
    } else {
      entry(inUse).bytes = b;
    }
    choose(inUse);
    typing = null;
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
    fromLink = found.bytes;
    offering = true;
    linkName.value = freeName('From a link');
    note = '';
    choose('link');
  }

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
    $(`shelf-${inUse}`).focus();
  });
  $('commands-done').addEventListener('click', (e) => close(e.detail === 0));
  backdrop.addEventListener('click', () => close(false));
  // Escape closes the open panel wherever the keyboard is: the board takes
  // no key while it is open.
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && !panel.hidden) close(true);
  });
  shelfBox.addEventListener('change', (e) => {
    const id = e.target.value;
    note = '';
    choose(id === 'default' || id === 'link' ? id : Number(id));
  });
  nameField.addEventListener('input', () => {
    const l = entry(inUse);
    if (!l) return;
    l.name = nameField.value.slice(0, kMaxNameLength);
    saveShelf();
    typing = nameField;
    show();
    typing = null;
  });
  // A name left blank takes one.
  nameField.addEventListener('change', () => {
    const l = entry(inUse);
    if (l && !l.name.trim()) l.name = freeName('List');
    saveShelf();
    show();
  });
  text.addEventListener('input', typed);
  $('new-list').addEventListener('click', () => {
    const b = bytesInUse();
    note = '';
    const l = add(`${nameOf(inUse)} copy`, b === null ? new Uint8Array(0) : b.slice());
    if (l === null) {
      show();
      return;
    }
    choose(l.id);
    nameField.focus();
    nameField.select();
  });
  $('delete-list').addEventListener('click', () => {
    const l = entry(inUse);
    if (!l) return;
    deleted = { entry: l, at: shelf.indexOf(l) };
    shelf.splice(deleted.at, 1);
    note = `“${l.name}” is deleted.`;
    choose('default');
    undoButton.focus();
  });
  undoButton.addEventListener('click', () => {
    if (!deleted || shelf.length >= kMaxLists) return;
    shelf.splice(deleted.at, 0, deleted.entry);
    const id = deleted.entry.id;
    deleted = null;
    note = '';
    choose(id);
    $(`shelf-${id}`).focus();
  });
  $('export-list').addEventListener('click', exportList);
  $('copy-link').addEventListener('click', copyLink);
  $('link-keep').addEventListener('click', () => {
    note = '';
    const l = fromLink && add(linkName.value || 'From a link', fromLink);
    if (!l) {
      show();
      return;
    }
    fromLink = null;
    offering = false;
    choose(l.id);
    say(`Kept on the shelf as “${l.name}”.`);
  });
  $('link-dismiss').addEventListener('click', () => {
    offering = false;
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
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    addFiles(e.dataTransfer.files);
  });

  // The shelf is read, and the list in use named beside the controls, before
  // the page first lays them out: only the served list's bytes come later.
  loadShelf();
  inUse = shelfChoice;
  nameInUse();

  return {
    // The served list is known: the shelf is shown, and a link's list, if the
    // address carries one, put in use.
    start(served) {
      defaultBytes = served;
      show();
      openLink();
      listeners.forEach((f) => f(bytesInUse()));
      window.addEventListener('hashchange', openLink);
    },
    bytes: bytesInUse,
    // f(bytes) is called whenever the list in use changes.
    onChange: (f) => listeners.push(f),
    // Said in the panel after the warnings.
    say,
    close,
    // The list in use as it is now, to be told back to gameRead.
    snapshot: () => ({ id: inUse, name: nameOf(inUse), bytes: bytesInUse() }),
    // The game has read `list` (a snapshot), or plays none yet (null: its
    // title shows, it has ended): the line beside the controls names the
    // list it plays, and any other in use as the next start's.
    gameRead(list) {
      played = list;
      if (nameInUse()) window.dispatchEvent(new Event('resize'));
    },
    warningsFor,
  };
})();
