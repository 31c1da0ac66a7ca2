// Choosing and loading the build of the program: its WebAssembly, as
// index.html began to fetch and compile it (early.js), made an instance of
// with the program's imports, and the art, fetched for its files. The
// one-file tugdice.html carries both in itself, as base64 (tugdicePack,
// which pack.mjs writes into it), and is read instead.
import { kPlainBuild, kSimdBuild } from './files.mjs';

const early = window.tugdiceEarly || {};
const pack = window.tugdicePack || null;
// A build that does not compile gives way to this one.
const kOtherBuild = { [kSimdBuild]: kPlainBuild };

// The build of the program for this engine (early.js chose it): with
// WebAssembly SIMD or without; null where there is no WebAssembly.
export const chosenBuild = early.build || null;

// The page's own scripts, as early.js watches them: `failed` names one that
// could not be had; say(name) is called when one fails later.
export const scripts = early.scripts || {};

// Whether this is the one-file tugdice.html.
export const oneFile = Boolean(pack);

// Opened from disk, a page may not read the files beside it: only the
// one-file page runs so.
export const fromDiskAlone = () => location.protocol === 'file:' && !pack;

const fromBase64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));

// Loads the program for `report`: noNetwork(why) when it could not be had,
// tooOld(why) when the engine cannot run it, buildIs(name) when it falls
// back to the other build, failed(why) otherwise. Returns the Module's
// instantiateWasm.
export function loader(report) {
  function fetchBuild(name) {
    return fetch(name).then((r) => {
      if (!r.ok) throw new Error(`${name}: ${r.status}`);
      return r.arrayBuffer();
    }).catch((why) => { report.noNetwork(why); throw why; });
  }
  // A build fetched again should the early compile have failed (a server
  // that does not call it application/wasm). One that does not compile gives
  // way to the build without SIMD; when that one does not compile either,
  // the browser is too old for tugdice.
  function compileBytes(name, bytes) {
    // Not WebAssembly at all (a sign-in page in its place, say): it was not
    // had from the server, which says nothing of the engine.
    const magic = new Uint8Array(bytes, 0, Math.min(4, bytes.byteLength)).join();
    if (magic !== '0,97,115,109') {
      report.noNetwork(`${name}: not WebAssembly`);
      return Promise.reject(new Error(`${name}: not WebAssembly`));
    }
    return WebAssembly.compile(bytes).catch((why) => {
      if (!kOtherBuild[name]) { report.tooOld(why); throw why; }
      report.buildIs(kOtherBuild[name]);
      return compiled(kOtherBuild[name]);
    });
  }
  function compiled(name) {
    if (pack) return compileBytes(name, fromBase64(pack.builds[name]).buffer);
    const fetchAndCompile = () => fetchBuild(name).then((bytes) => compileBytes(name, bytes));
    const begun = name === chosenBuild && early.compiled;
    return begun ? begun.catch(fetchAndCompile) : fetchAndCompile();
  }
  return function instantiateWasm(imports, receive) {
    compiled(chosenBuild)
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch(report.failed);
    return {}; // the exports come through receive
  };
}

// A file of the art, its bytes; null when it could not be had.
export function fetchArt(name) {
  if (pack) return Promise.resolve(pack.art[name] === undefined ? null : fromBase64(pack.art[name]));
  const fetched = early.art && early.art[name];
  return (fetched || fetch(`art/${name}`)).then((r) => (r.ok ? r.arrayBuffer() : null), () => null)
    .then((b) => (b === null ? null : new Uint8Array(b)));
}

// The build fetched on a first visit, for the worker (offline.js); null
// when there is none to offer. Given once.
export function takeBuildCopy() {
  const copy = early.buildCopy || null;
  early.buildCopy = null;
  return Promise.resolve(copy);
}
