// Keeps the page for use without the network: when installed, it fetches the
// page, its scripts, the WebAssembly, the icons and the default art into a
// cache named after the build's version (written in below when the page is
// built); then every request for one of them goes to the server first, so a
// new build is taken as soon as the server has one, and to the cache when
// the server cannot be reached. A new build brings a new version of this
// file, which replaces this one and its cache.
'use strict';

const kVersion = '@VERSION@';
const kCache = `tugdice-${kVersion}`;
const kFiles = ['./', 'index.html', 'page.js', 'list.js', 'page.css', 'tugdice.js', 'tugdice.wasm',
  'manifest.webmanifest', 'icons/icon-32.png', 'icons/icon-192.png', 'icons/icon-512.png',
  'icons/icon-maskable-512.png', 'art/blank.PNG', 'art/draw.PNG', 'art/arrow.PNG', 'art/list.txt'];
const kUrls = new Set(kFiles.map((f) => new URL(f, self.registration.scope).href));

// A file the server does not have (a picture taken out of art/, say) is left
// out: offline it is missing, as it is online.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => Promise.all(kFiles.map((f) => fetch(new Request(f, { cache: 'reload' }))
      .then((response) => (response.ok ? cache.put(f, response) : undefined)))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('tugdice-') && n !== kCache)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.search = '';
  if (event.request.method !== 'GET' || !kUrls.has(url.href)) return;
  // Asked again of the server every time (a copy it says is unchanged comes
  // from the browser's own cache).
  event.respondWith(fetch(event.request, { cache: 'no-cache' })
    .catch(() => caches.open(kCache).then((cache) => cache.match(url.href))
      .then((kept) => kept || Response.error())));
});
