// The screen kept awake while a game is on: the player moves pieces on the
// real board between turns, and a phone or tablet would dim and lock
// meanwhile. The page holds a screen wake lock while the program runs and
// the page is visible, asks for it again each time the page is shown (the
// browser lets it go whenever the page is hidden), and lets it go when the
// program ends. The "Keep screen on" box turns it off, remembered in this
// browser; where the browser has no wake lock the box is hidden.

const kStoreKey = 'tugdice.keepScreenOn';

const box = document.getElementById('keep-awake');
const row = document.getElementById('keep-awake-row');

let running = false; // the program runs
let lock = null; // the lock held, or the promise of one asked for
let asked = 0; // counts the requests, so that a late answer is dropped

const wanted = () => running && box.checked && document.visibilityState === 'visible';

function release() {
  asked += 1;
  const held = lock;
  lock = null;
  if (held) Promise.resolve(held).then((l) => (l ? l.release() : null)).catch(() => {});
}

// Held when wanted, let go when not: called whenever any of the three changes.
function update() {
  if (!navigator.wakeLock) return;
  if (!wanted()) {
    release();
    return;
  }
  if (lock) return;
  const request = ++asked;
  // Refused (a browser may, on low battery say): asked again the next time
  // the page is shown.
  // eslint-disable-next-line compat/compat -- feature-tested above
  lock = navigator.wakeLock.request('screen').then((l) => {
    if (request !== asked) {
      l.release().catch(() => {});
      return null;
    }
    lock = l;
    l.addEventListener('release', () => { if (lock === l) lock = null; });
    return l;
  }, () => {
    if (request === asked) lock = null;
    return null;
  });
}

function remembered() {
  try {
    return localStorage.getItem(kStoreKey) !== 'off';
  } catch (e) {
    return true; // storage refused: the lock, as by default
  }
}

function remember(on) {
  try {
    if (on) localStorage.removeItem(kStoreKey);
    else localStorage.setItem(kStoreKey, 'off');
  } catch (e) {
    // Not kept: the box still acts for this visit.
  }
}

export function startWakeLock() {
  if (!navigator.wakeLock) {
    row.hidden = true;
    return;
  }
  box.checked = remembered();
  box.addEventListener('change', () => {
    remember(box.checked);
    update();
  });
  document.addEventListener('visibilitychange', update);
}

// The program started or ended.
export function programRuns(runs) {
  running = runs;
  update();
}

// Whether the page holds a wake lock now (for the tests).
export const held = () => Boolean(lock) && !(lock instanceof Promise);
