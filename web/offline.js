// The page kept for use without the network, once it has loaded: the service
// worker (sw.js) registered, the build fetched on a first visit offered to
// it, and a new build it has taken whole said, used from the next start.
import { offeredCache } from './cache-names.js';
import { takeBuildCopy } from './loading.js';

// `build` is the name of the build the page fetched; layout() lays the page
// out again once the new build is said.
export function keepOffline(build, layout) {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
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
