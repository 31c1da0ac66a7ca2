// The names of the caches the page and its service worker share. Caches
// belong to the whole origin: every cache of this page's is named
// "tugdice SCOPE ...", and a scope is a URL, which has no space in it, so no
// other scope's names begin the same.
export const ownCaches = (scope) => `tugdice ${scope} `;
// Where the page leaves the build it fetched on a first visit, for the
// worker to take (offline.js puts it there, sw.js takes it).
export const offeredCache = (scope) => `${ownCaches(scope)}offered`;
