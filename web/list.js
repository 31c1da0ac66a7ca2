// The player's commands on the page: the "Your commands" panel is a shelf of
// named lists kept in this browser (shelf.js), the default commands (the
// served art/list.txt) always first among them. The list chosen on the shelf
// is the list in use: the bytes tugdice reads when it leaves the title
// screen. The player adds lists (typed, picked or dropped files, one list a
// file), renames, changes, deletes and chooses them, downloads one as
// list.txt, and copies a link that carries one (docs/list-links.md). A link
// opened in the page is played at once and kept on the shelf only if the
// player says so. The panel (list-panel.js) warns of what tugdice will make of
// a list, but takes any list: a character it cannot show, an empty list, a
// file that is not text (list-bytes.js reads a list's bytes for that, and
// encodes them). The page's tabs share the shelf, each with a list in use of
// its own; a list's bytes are kept as they came until the player edits that
// list.
import { relayout } from './layout.js';
import {
  encodeList, joinNames, kMaxListBytes, nameForLink, readLink, shownText, toBase64url,
} from './list-bytes.js';
import { tenCommands } from './lines.js';
import {
  $, backdrop, choose, close, damagedButton, linkOut, nameField, nameInUse, onChange, open, openButton, panel, say,
  shelfBox, show, tellListeners, text, undoButton,
} from './list-panel.js';
import {
  add, bytesInUse, change, deleteDamaged, entry, freeName, kMaxNameLength, loadShelf, nameOf, remove, state,
  takeChangeElsewhere, undo,
} from './shelf.js';

const fileInput = $('list-file');
const linkName = $('link-name');
const linkText = $('link-text');
const linkOfferWords = $('link-offer-words');
const linkReplace = $('link-replace');
const linkDismiss = $('link-dismiss');

// Another tab changed the shelf: shown here once the page has started.
function changedElsewhere(e) {
  const before = bytesInUse();
  if (!takeChangeElsewhere(e) || !state.started) return; // shown when the page starts
  if (bytesInUse() !== before) tellListeners();
  show();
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

// The box's text, refused ({size, exact} as encodeList gives them): the
// list's own text again, the caret where the refused change began.
function refuseTyped({ size, exact }) {
  const caret = Math.max(0, text.selectionEnd - (text.textLength - shownText(bytesInUse() || new Uint8Array(0)).length));
  state.note = `A command list holds at most 16 KiB: this change would make it ${exact ? '' : 'at least '}${size} ` +
    'bytes, so it is not kept.';
  show();
  text.setSelectionRange(caret, caret);
}

// The player's edit of the list in use: its bytes are the box's text from
// now on (lines ending in a line feed, in UTF-8). The box's length comes
// first: a huge paste is refused without its text copied out of the box.
function typed() {
  const encoded = encodeList(text.textLength, () => text.value);
  if (!encoded.bytes) {
    refuseTyped(encoded);
    return;
  }
  const b = encoded.bytes;
  state.note = '';
  state.typing = text;
  if (state.inUse === 'link') {
    state.fromLink = b;
    state.linkEdited = true;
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
    change(entry(state.inUse), { bytes: b });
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

// The name a link gives the list in use: the player's own name for it, or
// the one its link gave it; none for the default commands, which are the
// page's own (docs/list-links.md).
function nameToHandOver() {
  if (state.inUse === 'default') return null;
  return state.inUse === 'link' ? state.linkName : nameOf(state.inUse);
}

function linkTo(b) {
  return `${location.href.replace(/#.*$/, '')}#list=${toBase64url(b)}${nameForLink(nameToHandOver())}`;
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

const kOfferWords = 'These commands came from a link. Keep them on the shelf?';
const kAskWords = 'Another link was opened, but the commands from the last link are changed here and not kept. ' +
  'Keep them on the shelf before the new link\'s commands take their place?';

// The panel offers to keep the link's list; with `next`, a link opened
// since (as readLink gives it), it asks first whether the changed list is to
// be kept.
function offerLink(next) {
  state.offering = true;
  state.nextLink = next;
  linkOfferWords.textContent = next ? kAskWords : kOfferWords;
  linkReplace.hidden = !next;
  linkDismiss.hidden = Boolean(next);
}

// The link's list (`found`, as readLink gives it) in use, in place of any
// link's list before, offered under the name the link gives it.
function takeLink(found) {
  state.fromLink = found.bytes;
  state.linkName = found.name;
  state.linkEdited = false;
  offerLink(null);
  linkName.value = freeName(found.name || 'From a link');
  state.note = '';
  choose('link');
  $('link-keep').focus(); // Enter keeps it, and Enter again leaves the title
}

// A link's list is played at once and kept only when the player says so;
// a link that carries no list is left alone. A link's list changed here and
// not kept is replaced by another link's only once the player says so. The
// fragment is taken out of the address once read (docs/list-links.md says
// why).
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
    $('commands-done').focus(); // Enter closes the panel, and Enter again leaves the title
    return;
  }
  if (state.fromLink !== null && state.linkEdited) {
    offerLink(found);
    state.note = '';
    choose('link');
    return;
  }
  takeLink(found);
}

// The name typed in is kept at each key press; a name erased is kept as a
// real one, and a name of another list's with a number (each shown in the
// field once the player leaves it), so that a tab closed meanwhile leaves
// no list without a name, and no two lists one name.
function renamed() {
  const l = entry(state.inUse);
  if (!l) return;
  const typed = nameField.value.slice(0, kMaxNameLength);
  const free = freeName(typed.trim() ? typed : 'List', l);
  const taken = typed.trim() !== '' && free !== typed.trim();
  change(l, { name: taken || !typed.trim() ? free : typed });
  state.note = taken ? `Another list is called “${typed.trim()}”: this one is “${free}”.` : '';
  state.typing = nameField;
  show();
  state.typing = null;
}

// Only a drag that carries files is taken by the page; a drag of text
// works as it does on any page (dropped into the text box, say).
const carriesFiles = (e) => Boolean(e.dataTransfer) && Array.from(e.dataTransfer.types || []).includes('Files');

// The panel's controls, and the drops and storage events of the page,
// listened to; the shelf is read, and the list in use named beside the
// controls, before the page first lays them out: only the served list's
// bytes come later.
export function startShelf() {
  openButton.addEventListener('click', () => {
    if (!panel.hidden) {
      close();
      return;
    }
    open();
    // The list in use, rather than a text field: a touch screen raises no
    // keyboard until the player asks for one.
    text.setSelectionRange(0, 0);
    text.scrollTop = 0;
    $(`shelf-${state.inUse}`).focus();
  });
  $('commands-done').addEventListener('click', () => close());
  backdrop.addEventListener('click', () => close());
  // Escape closes the open panel wherever the keyboard is: the board takes
  // no key while it is open, nor this one (its listener, on the window,
  // would find the panel closed and end the game).
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || panel.hidden) return;
    e.stopPropagation();
    close();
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
    const l = remove(state.inUse);
    if (!l) return;
    state.note = `“${l.name}” is deleted.`;
    choose('default');
    undoButton.focus();
  });
  undoButton.addEventListener('click', () => {
    state.note = '';
    const l = undo();
    if (!l) {
      show();
      return;
    }
    choose(l.id);
    $(`shelf-${l.id}`).focus();
  });
  damagedButton.addEventListener('click', () => {
    const names = deleteDamaged().map((name) => `“${name}”`);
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
    state.linkName = null;
    state.offering = false;
    const next = state.nextLink;
    if (next) {
      takeLink(next);
      say(`Kept on the shelf as “${l.name}”; the new link's commands are in use.`);
      return;
    }
    choose(l.id);
    say(`Kept on the shelf as “${l.name}”.`);
    close(); // the offer answered, the panel has done what it opened for
  });
  linkReplace.addEventListener('click', () => takeLink(state.nextLink));
  linkDismiss.addEventListener('click', () => {
    state.offering = false;
    show();
    close();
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
  loadShelf();
  nameInUse();
}

// The served list is known: the shelf is shown, and a link's list, if the
// address carries one, put in use.
export function start(served) {
  state.served = served;
  state.started = true;
  show();
  openLink();
  tellListeners();
  window.addEventListener('hashchange', openLink);
}

export { bytesInUse as bytes, onChange, say, close };

// The list in use as it is handed over: its name, bytes, link (null without
// a list, or for one too large for a link), and its ten commands as tugdice
// reads them.
export function handedOver() {
  const b = bytesInUse();
  return { name: nameToHandOver() || nameOf(state.inUse), bytes: b,
    link: b === null || b.length > kMaxListBytes ? null : linkTo(b), commands: tenCommands(b) };
}

// The list in use as it is now, to be told back to gameRead.
export const snapshot = () => ({ id: state.inUse, name: nameOf(state.inUse), bytes: bytesInUse() });

// The game has read `list` (a snapshot), or plays none yet (null: its
// title shows, it has ended): the line beside the controls names the
// list it plays, and any other in use as the next start's.
export function gameRead(list) {
  state.played = list;
  if (nameInUse()) relayout();
}
