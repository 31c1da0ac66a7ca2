// Written into index.html's head at build time (make-page.mjs), to run before
// anything else loads, and read by the page's script as window.tugdiceEarly
// (loading.js):
//  - which build of the program this engine runs: the one with WebAssembly
//    SIMD where the engine validates a function that uses it (a v128 made by
//    i8x16.splat), else the one without; none without WebAssembly;
//  - the WebAssembly fetched and compiled, and the art fetched, while the
//    rest of the page loads (this stands before the style sheet, which a
//    script waits for);
//  - the page's own scripts watched: one that could not be had (a missing
//    file, or a network's sign-in page in its place, which does not run as
//    a script) is noted when it fails, for the page to say so; when the
//    page's script did not run at all (it failed, or came empty), it is said
//    here once the page has been read, rather than left black; and when the
//    page's scripts have not come after a while (a network that takes the
//    requests and never answers), that it is still fetching them.
import { kArt, kPageScript, kPlainBuild, kProgram, kSimdBuild } from './files.mjs';

// Whether this is the one-file tugdice.html, which carries the program and
// the art in itself (the build makes this script for each page).
/* global TUGDICE_ONE_FILE */

const early = {
  build: typeof WebAssembly !== 'object' ? null
    : WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
      10, 8, 1, 6, 0, 65, 0, 253, 15, 11])) ? kSimdBuild : kPlainBuild,
  compiled: null, // the build's compile, begun here
  buildCopy: null, // a copy of it for the worker, on a first visit
  art: null, // the art's fetches, by name
  scripts: { failed: null, say: null },
};
window.tugdiceEarly = early;

function fetchEarly() {
  if (early.build && WebAssembly.compileStreaming) {
    // On a first visit (no worker in charge yet) a copy is kept for the
    // worker, which would otherwise download it again where the engine gives
    // it no share of the page's cache.
    const firstVisit = 'serviceWorker' in navigator && !navigator.serviceWorker.controller;
    let copy = null;
    const fetched = fetch(early.build, { credentials: 'same-origin' })
      .then((r) => { if (firstVisit && r.ok) copy = r.clone(); return r; });
    early.buildCopy = fetched.then(() => copy, () => null);
    early.compiled = WebAssembly.compileStreaming(fetched);
    early.compiled.catch(() => {}); // the page fetches it again
  }
  early.art = {};
  for (const name of kArt) {
    early.art[name] = fetch(`art/${name}`, { priority: 'low' });
    early.art[name].catch(() => {}); // the page finds it missing
  }
}

// The scripts the page runs at once: its own first, then the program's.
const kWatched = [kPageScript, kProgram];
const kNoPage = 'tugdice could not fetch its page from the server: the network seems to be down, the server ' +
  'unreachable, or the network asks you to sign in first. Reload the page once you are online again.';
const kStillFetching = 'tugdice is still fetching its page from the server: the network is slow, or not ' +
  'answering. It starts as soon as it has it; if it does not, reload the page once you are online again.';
// How long the page's scripts may take before that is said (the page's own
// script says as much of the program, once it runs).
const kStalledAfter = 12_000; // ms

function show(text) {
  const message = document.getElementById('message');
  if (!message) return;
  document.getElementById('message-text').textContent = text;
  message.hidden = false;
  document.getElementById('screen').hidden = true;
}

function watchScripts() {
  const scripts = early.scripts;
  let read = false;
  let threw = false; // a script of the page's threw as it ran: the page's own fault, said by the browser
  addEventListener('error', (e) => {
    const url = String((e.target instanceof HTMLScriptElement ? e.target.src : e.filename) || '').split(/[?#]/)[0];
    const name = kWatched.find((n) => url.endsWith(`/${n}`));
    // (An error a script throws as it runs is a fault of the page's, not the network's.)
    if (e.error && e.error.name !== 'SyntaxError') threw = true;
    if (read || !name || scripts.failed || (e.error && e.error.name !== 'SyntaxError')) return;
    scripts.failed = name;
    if (scripts.say) scripts.say(name);
  }, true);
  const stalled = setTimeout(() => { if (!read) show(kStillFetching); }, kStalledAfter);
  document.addEventListener('DOMContentLoaded', () => {
    read = true;
    clearTimeout(stalled);
    // The page's script, once it has run, says what failed itself.
    if (scripts.say || threw || (!scripts.failed && window.tugdice)) return;
    show(kNoPage);
  });
}

// The one-file page, or a page opened from disk, fetches nothing.
if (!TUGDICE_ONE_FILE && location.protocol !== 'file:') fetchEarly();
watchScripts();
