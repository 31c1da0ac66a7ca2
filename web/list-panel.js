// The "Your commands" panel as the shelf's state (shelf.js) shows it: the
// shelf's lists, the list in use in the box, its warnings (list-bytes.js),
// the name beside the page's controls; opened and closed. Whatever changes
// its size asks the page to lay it out again (layout.js).
import { relayout } from './layout.js';
import { joinNames, shownText, warningsFor } from './list-bytes.js';
import { bytesInUse, entry, nameOf, state, storeChoice } from './shelf.js';

const kStorageFails = 'This browser keeps nothing for this page (private browsing, storage full or ' +
  'switched off): the lists here last until the page is closed.';

// The panel's elements, which list.js listens to as well.
export const $ = (id) => document.getElementById(id);
export const panel = $('commands');
export const openButton = $('commands-button');
export const shelfBox = $('shelf');
export const nameField = $('list-name');
export const text = $('list-text');
export const linkOut = $('link-out');
export const undoButton = $('undo-delete');
export const damagedButton = $('delete-damaged');
export const backdrop = $('commands-backdrop');
const warnings = $('list-warnings');
const inUseLabel = $('in-use');
const nextLine = $('next-list-line');
const nextLabel = $('next-list');
const linkOffer = $('link-offer');
const restartNote = $('restart-note');
const restartWhy = $('restart-why');
// Called with the bytes in use whenever the list in use changes (onChange).
const listeners = [];
export const onChange = (f) => listeners.push(f);
export const tellListeners = () => listeners.forEach((f) => f(bytesInUse()));

// The list in use becomes `id`; the program is told of its bytes.
export function choose(id) {
  state.inUse = id;
  linkOut.hidden = true; // a link shown there was to the list before
  if (id !== 'link') storeChoice(id);
  tellListeners();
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

// The lists whose last change could not be written, named.
function unsavedNote() {
  const names = Array.from(state.unsaved, (id) => entry(id)).filter(Boolean).map((l) => `“${l.name}”`);
  if (names.length === 0) return '';
  return `${joinNames(names)} could not be saved (this browser's storage is full or switched off): as shown, ` +
    `${names.length > 1 ? 'they last' : 'it lasts'} only until the page is closed.`;
}

// What is said after the list's warnings: the damaged entries set aside,
// storage that keeps nothing, and the last change's note.
function shelfNotes() {
  const damaged = state.damaged.map((d) => `“${d.name}” (${d.why})`);
  return [
    damaged.length === 0 ? '' : `${joinNames(damaged)} cannot be read from this browser's storage: set aside, ` +
      `kept as stored until you delete ${damaged.length > 1 ? 'them' : 'it'}.`,
    state.storageWorks ? unsavedNote() : kStorageFails,
    state.note,
  ];
}

export function show() {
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
  if (renamed || !panel.hidden) relayout();
}

const sameBytes = (a, b) => (a === null || b === null ? a === b
  : a.length === b.length && a.every((byte, i) => byte === b[i]));

// The name of the list the game plays, as it is called now where it is
// still on the shelf.
function playedName() {
  const { played } = state;
  return played.id === 'default' || played.id === 'link' || entry(played.id) ? nameOf(played.id) : played.name;
}

// In the panel, while a new start would play other commands: what the game
// plays, and Start again at hand (page.js starts it); true when what is
// shown changed.
function showRestart(waits) {
  const { played, inUse } = state;
  const said = !waits ? '' : `tugdice plays “${playedName()}”${played.id === inUse ? ' without its latest changes' : ''} ` +
    'until it starts again.';
  const changed = restartWhy.textContent !== said || restartNote.hidden === waits;
  restartWhy.textContent = said;
  restartNote.hidden = !waits;
  return changed;
}

// Beside the page's controls: the list the game plays (the list in use
// until the game has read one, or while it holds the same commands), and,
// when the list in use holds other commands, that one as the next start's,
// with Start again in the panel too; true when what is shown changed.
export function nameInUse() {
  const { played, inUse } = state;
  // A new start would play other commands than the game plays now.
  const waits = played !== null && !sameBytes(played.bytes, bytesInUse());
  const name = waits ? playedName() : nameOf(inUse);
  const next = !waits ? '' : played.id === inUse ? `${nameOf(inUse)}, changed` : nameOf(inUse);
  const renamed = inUseLabel.textContent !== name || nextLabel.textContent !== next || nextLine.hidden === waits;
  inUseLabel.textContent = name;
  inUseLabel.title = name;
  nextLabel.textContent = next;
  nextLine.hidden = !waits;
  return showRestart(waits) || renamed;
}

// Said in the panel after the warnings until the next change.
export function say(words) {
  state.note = words;
  show();
}

export function open() {
  panel.hidden = false;
  backdrop.hidden = false;
  openButton.setAttribute('aria-expanded', 'true');
  relayout(); // the panel laid out
}

// Closed by Done, Escape, a tap beside it or Your commands, the keyboard
// goes back to tugdice: Enter, which its title asks for, leaves the title.
export function close() {
  panel.hidden = true;
  backdrop.hidden = true;
  openButton.setAttribute('aria-expanded', 'false');
  if (panel.contains(document.activeElement) || document.activeElement === openButton) {
    document.activeElement.blur();
  }
}
