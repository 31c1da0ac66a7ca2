// The page kept for use without the network, once it has loaded: the service
// worker (sw.js) registered, the build fetched on a first visit offered to
// it, and a new build it has taken whole (or the host's new art) said, used
// from the next start. Where the page cannot be kept, it says so once, and
// why: served over plain HTTP (a browser keeps only what comes over HTTPS, or
// from the device itself), or the one-file page served (its folder's address
// is the one that is kept).
import { offeredCache } from './cache-names.js';
import { oneFile, takeBuildCopy } from './loading.js';

const kPlainHttp = 'tugdice is not kept for use without the network at this address: browsers keep a page ' +
  'only when it comes over HTTPS (or from this device itself), and this one came over plain HTTP. It plays ' +
  'while the server can be reached.';
const kOneFile = (folder) => 'This one-file page is not kept for use without the network. To keep tugdice, ' +
  `open its folder's address instead: ${folder}`;

// `build` is the name of the build the page fetched; layout() lays the page
// out again once something is said.
export function keepOffline(build, layout) {
  if (!/^https?:$/.test(location.protocol)) return;
  const note = document.getElementById('keep-note');
  const say = (text) => {
    note.textContent = text;
    note.hidden = false;
    layout();
  };
  if (oneFile) {
    say(kOneFile(new URL('./', location.href).href));
    return;
  }
  if (!window.isSecureContext) {
    say(kPlainHttp);
    return;
  }
  if (!('serviceWorker' in navigator)) return;
  const newBuild = document.getElementById('new-build');
  navigator.serviceWorker.addEventListener('message', (e) => {
    if (!e.data || e.data.tugdice !== 'new-build' || !newBuild.hidden) return;
    newBuild.hidden = false;
    layout();
  });
  document.getElementById('new-build-start').addEventListener('click', () => location.reload());
  // The build fetched on a first visit is offered to the worker first: it
  // takes it when it is the very file it expects, by its digest. (A reload
  // that bypassed the worker is no first visit: nothing is offered.)
  const offered = async () => {
    const copy = await takeBuildCopy(); // once the page has it
    if (!copy || await navigator.serviceWorker.getRegistration()) return;
    await (await caches.open(offeredCache(new URL('./', location.href).href))).put(build, copy);
  };
  window.addEventListener('load', () => {
    offered().catch(() => {})
      .then(() => navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' })).catch(() => {});
  });
}
