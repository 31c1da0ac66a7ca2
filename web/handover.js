// The list in use handed across the table: its link as a QR code for a
// phone's camera ("Show code"), to the system's share sheet where the browser
// has one ("Share…"), and on a printed card for the game's box ("Print
// card": the list's name, its ten commands as tugdice reads them, and the
// code). The codes are made by qrcode.js (the npm package qrcode-generator),
// fetched the first time the panel opens rather than with the page, which
// shows its first frame without it; the one-file tugdice.html carries it
// inline. A code is drawn module by module onto a canvas, never from markup.
// The page loads this module once it has loaded, or when the panel opens
// (page.js), and gives it the list in use and the layout (start); it imports
// nothing of the page's, so that the page's own script holds none of it.

// Level M: a code with a smudge or a screen's glare on a seventh of it
// still reads.
const kLevel = 'M';
// The most bytes a code at level M holds (version 40, byte mode). A link
// is ASCII, one byte a character.
const kMaxCodeBytes = 2331;
// The blank margin of white modules every reader needs around a code.
const kQuietModules = 4;
// On the screen, a module is at least this many CSS pixels, for a phone
// held over it, and no more than the most, so that a code at arm's length
// still fits the camera's view.
const kMinModulePx = 3;
const kMaxModulePx = 6;
// On the card, a module's printed size, the code's least, and the pixels
// a module of the card's canvas has (a printer's dots come from those).
const kCardModuleMm = 0.6;
const kCardMinMm = 40;
const kCardModulePixels = 8;
// A command is about 26 characters on the board; the card shows at most
// this many of one, so that any list prints on one page.
const kMaxCardChars = 80;
const kTooLong = (n) => `This list's link is too long for a code (${n.toLocaleString('en')} characters; a code holds ` +
  `${kMaxCodeBytes.toLocaleString('en')}). Copy link or Export hand it over all the same.`;
const kTooLarge = 'This list is over 16 KiB, too large for a link or a code. Export hands it over all the same.';
// A link to a page opened from a file names a file of this computer.
const kFromDisk = ' This page was opened from a file, so its link opens only on this computer: ' +
  'a served copy of the page gives a code for other devices.';
// A print from the browser's menu while the page has no QR code maker.
const kNoCodeYet = 'The page has not fetched its QR code maker (qrcode.js): Print card, in Your commands, ' +
  'fetches it and prints the code too.';
const kNoLibrary = 'The code could not be made: the page could not fetch its QR code maker (qrcode.js). ' +
  'Copy link or Export hand the list over all the same.';

const $ = (id) => document.getElementById(id);
const panel = $('commands');
const stage = $('stage');
const shelfArea = panel.querySelector('.shelf-area');
const shelfBox = $('shelf');
const codeView = $('code-view');
const codeCanvas = $('code');
const codeNote = $('code-note');
const showButton = $('show-code');
const shareButton = $('share-link');
const printButton = $('print-card');
const doneButton = $('commands-done');
const card = {
  name: $('card-name'),
  cells: commandCells($('card-commands')),
  canvas: $('card-code'),
  note: $('card-note'),
  address: $('card-address'),
};
const decoder = new TextDecoder('utf-8');

// The card's table: a row for each slider, top row first, its left end's
// command and its right end's, numbered as in the list; the cells where
// the commands go.
function commandCells(table) {
  const cells = [];
  for (let row = 0; row < 5; ++row) {
    const tr = table.insertRow();
    for (let end = 0; end < 2; ++end) {
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = String(2 * row + end + 1);
      const command = document.createElement('span');
      tr.insertCell().append(number, command);
      cells.push(command);
    }
  }
  return cells;
}

let library = null; // the promise of qrcode.js's maker
let made = { link: null, qr: null }; // the last code made, by its link
let showing = false;

// --- The codes.

// qrcode.js, fetched once (again after a failure); the one-file page has it.
function loadLibrary() {
  if (!library) {
    library = window.qrcode ? Promise.resolve(window.qrcode) : new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'qrcode.js';
      script.onload = () => (window.qrcode ? resolve(window.qrcode) : reject(new Error('qrcode.js: no maker')));
      script.onerror = () => reject(new Error('qrcode.js: not fetched'));
      document.head.append(script);
    });
    library.catch(() => { library = null; });
  }
  return library;
}

// The code for a link, or null when the link is too long for one (once
// qrcode.js is there).
function codeFor(link) {
  if (made.link === link) return made.qr;
  let qr = null;
  if (link.length <= kMaxCodeBytes) {
    // Byte mode (the link's base64url has small letters, which the
    // alphanumeric mode lacks); the smallest version that holds it.
    qr = window.qrcode(0, kLevel);
    qr.addData(link, 'Byte');
    qr.make();
  }
  made = { link, qr };
  return qr;
}

// Draws the code with its quiet zone, `pixels` a module, black on white.
function drawCode(canvas, qr, pixels) {
  const n = qr.getModuleCount();
  const side = (n + 2 * kQuietModules) * pixels;
  if (canvas.width !== side) [canvas.width, canvas.height] = [side, side];
  const c = canvas.getContext('2d', { alpha: false });
  c.fillStyle = '#fff';
  c.fillRect(0, 0, side, side);
  c.fillStyle = '#000';
  for (let row = 0; row < n; ++row) {
    for (let col = 0; col < n; ++col) {
      if (qr.isDark(row, col)) c.fillRect((col + kQuietModules) * pixels, (row + kQuietModules) * pixels, pixels, pixels);
    }
  }
  canvas.dataset.modules = String(n);
}

// What the list in use hands over: {name, bytes, link, commands, qr, why}, `why`
// saying why there is no code when there is none (`noLibrary` when
// qrcode.js is not there).
function handedOver(noLibrary = kNoLibrary) {
  const given = list.handedOver();
  if (given.link === null) return { ...given, qr: null, why: given.bytes === null ? '' : kTooLarge };
  if (!window.qrcode) return { ...given, qr: null, why: noLibrary };
  const qr = codeFor(given.link);
  return { ...given, qr, why: qr ? '' : kTooLong(given.link.length) };
}

// --- The code on the screen, in the panel in place of the list's text.

// CSS pixels a module: whole ones, as many as the room allows between the
// least and the most, and among those the most that are whole device
// pixels too (any number, at 1, 2 or 3 device pixels to the CSS pixel;
// an even one at 1.5). The code is laid out with no size first, to
// measure what the panel leaves it.
function modulePixels(modules) {
  const ratio = window.devicePixelRatio || 1;
  codeCanvas.style.width = codeCanvas.style.height = '0';
  const other = panel.offsetHeight - shelfArea.offsetHeight;
  // (An engine without gaps in flex boxes says "normal".)
  const gap = (element, which) => parseFloat(getComputedStyle(element)[which]) || 0;
  const roomHeight = stage.getBoundingClientRect().height - other - codeNote.offsetHeight - gap(codeView, 'rowGap');
  const roomWidth = shelfArea.clientWidth - shelfBox.offsetWidth - gap(shelfArea, 'columnGap');
  const fits = Math.max(kMinModulePx, Math.min(kMaxModulePx, Math.floor(Math.min(roomHeight, roomWidth) / modules)));
  for (let css = fits; css >= kMinModulePx; --css) if (Number.isInteger(css * ratio)) return css;
  return fits;
}

// The canvas moved onto whole device pixels (by a relative offset, which
// engines lay out as a position, where a transform's fraction would be
// drawn filtered): a code between them would be resampled, its modules'
// edges smeared or uneven. At a whole number of device pixels to the CSS
// pixel it goes to a whole CSS pixel: engines place boxes in steps of a
// 64th of a pixel, in which a third of one cannot be had exactly.
function snapToPixels(canvas) {
  const ratio = window.devicePixelRatio || 1;
  canvas.style.left = canvas.style.top = '0';
  const box = canvas.getBoundingClientRect();
  const shift = (v) => (Number.isInteger(ratio) ? Math.round(v) - v : (Math.round(v * ratio) - v * ratio) / ratio);
  canvas.style.left = `${shift(box.left)}px`;
  canvas.style.top = `${shift(box.top)}px`;
}

// Shows the code of the list in use, or why there is none, fitted to the
// room the panel has; the page places the panel again when its size
// changed.
function showCode() {
  const { name, link, qr, why } = handedOver();
  const before = [panel.offsetWidth, panel.offsetHeight].join();
  codeCanvas.hidden = !qr;
  const note = !qr ? why : `“${name}”: point a phone's camera at the code to open this list there.` +
    (location.protocol === 'file:' ? kFromDisk : '');
  if (codeNote.textContent !== note) codeNote.textContent = note;
  if (qr) {
    const modules = qr.getModuleCount() + 2 * kQuietModules;
    const css = modulePixels(modules);
    const pixels = Math.round(css * (window.devicePixelRatio || 1));
    const drawn = `${pixels} ${link}`;
    if (codeCanvas.dataset.drawn !== drawn) {
      drawCode(codeCanvas, qr, pixels);
      codeCanvas.dataset.drawn = drawn;
    }
    codeCanvas.style.width = codeCanvas.style.height = `${modules * css}px`;
    codeCanvas.setAttribute('aria-label', `QR code of the link to “${name}”`);
  }
  if ([panel.offsetWidth, panel.offsetHeight].join() !== before) layout.relayout();
  if (qr) snapToPixels(codeCanvas);
}

function openCode() {
  showing = true;
  panel.classList.add('showing-code');
  codeView.hidden = false;
  showButton.setAttribute('aria-pressed', 'true');
  codeCanvas.hidden = true;
  codeNote.textContent = 'Making the code…';
  layout.relayout();
  loadLibrary().then(() => { if (showing) showCode(); }, () => { if (showing) codeNote.textContent = kNoLibrary; });
}

function closeCode() {
  showing = false;
  panel.classList.remove('showing-code');
  codeView.hidden = true;
  showButton.setAttribute('aria-pressed', 'false');
  layout.relayout();
}

// --- The card.

// A command as the card prints it: as the player wrote it, in UTF-8 (the
// board shows only its ASCII letters, the panel warns of the rest), without
// the control characters the board leaves out, cut short when long.
export function printable(command) {
  const text = decoder.decode(command).replace(/[\u0000-\u001f\u0080-\u009f]/g, '');
  const chars = Array.from(text);
  return chars.length > kMaxCardChars ? `${chars.slice(0, kMaxCardChars - 1).join('')}…` : text;
}

function fillCard(noLibrary) {
  const { name, commands, qr, why } = handedOver(noLibrary);
  card.name.textContent = name;
  commands.forEach((command, i) => {
    card.cells[i].textContent = printable(command);
  });
  card.canvas.hidden = !qr;
  card.note.textContent = qr ? 'Scan the code with a phone to play this list in tugdice.' : why;
  card.address.textContent = location.href.replace(/#.*$/, '');
  if (qr) {
    drawCode(card.canvas, qr, kCardModulePixels);
    card.canvas.style.width = `${Math.max(kCardMinMm, (qr.getModuleCount() + 2 * kQuietModules) * kCardModuleMm)}mm`;
  }
}

// --- Sharing.

function share() {
  const { name, link } = list.handedOver();
  if (link === null) {
    list.say(kTooLarge);
    return;
  }
  navigator.share({ title: name, url: link }).catch((e) => {
    // Closed by the player: nothing to say.
    if (e && e.name !== 'AbortError') list.say('The browser could not share the link: Copy link gives it.');
  });
}

// --- Wiring.

let list = null; // the list in use: handedOver(), say(), bytes(), onChange(f) (list.js)
let layout = null; // relayout(), onRelayout(f) (layout.js)
const enable = (bytes) => {
  for (const button of [showButton, shareButton, printButton]) button.disabled = bytes === null;
};
// Share… only where the browser has a share sheet (looked for again
// whenever the panel opens).
const offerShare = () => { shareButton.hidden = typeof navigator.share !== 'function'; };
// The panel opened fetches qrcode.js, which its code and card need.
const panelOpened = () => {
  offerShare();
  loadLibrary().catch(() => {});
};

// The buttons listened to, the list followed, and the panel watched: `page`
// is {list, layout}, list.js's handedOver(), say(), bytes() and onChange(f),
// and layout.js's relayout() and onRelayout(f).
export function start(page) {
  ({ list, layout } = page);

  showButton.addEventListener('click', () => (showing ? closeCode() : openCode()));
  offerShare();
  enable(list.bytes());
  shareButton.addEventListener('click', share);
  printButton.addEventListener('click', () => {
    loadLibrary().catch(() => {}).then(() => {
      fillCard();
      window.print();
    });
  });
  // The card follows the list for a print from the browser's menu too (with
  // its code once qrcode.js is there).
  window.addEventListener('beforeprint', () => {
    fillCard(kNoCodeYet);
    loadLibrary().catch(() => {});
  });
  // While the code shows, Escape and Done close it, before they would close
  // the panel: these listeners, on the way down to the key or the button,
  // come first.
  panel.addEventListener('keydown', (e) => {
    if (!showing || e.key !== 'Escape') return;
    e.stopPropagation();
    closeCode();
  }, true);
  panel.addEventListener('click', (e) => {
    if (!showing || e.target !== doneButton) return;
    e.stopPropagation();
    closeCode();
  }, true);
  list.onChange(enable);
  // Whatever changes the panel (the list, its name, the window) asks the
  // page to place it again; the code follows, in the next frame.
  let fitAsked = false;
  layout.onRelayout(() => {
    if (!showing || !window.qrcode || fitAsked) return;
    fitAsked = true;
    requestAnimationFrame(() => {
      fitAsked = false;
      if (showing && !panel.hidden) showCode();
    });
  });
  // The panel closed puts the list's text back; opened, it fetches qrcode.js.
  new MutationObserver(() => {
    if (panel.hidden && showing) closeCode();
    if (!panel.hidden) panelOpened();
  }).observe(panel, { attributes: true, attributeFilter: ['hidden'] });
  if (!panel.hidden) panelOpened();
}

// The QR code version of a link's code (1 to 40), or null when it is too
// long for one: for the page's tests, and anyone curious.
export const version = (link) => loadLibrary().then(() => {
  const qr = codeFor(link);
  return qr && (qr.getModuleCount() - 17) / 4;
});
