// Keeps the page for use without the network, and never waits on the network
// for what it keeps.
//
// A build is every file below, kept together in a cache named after the
// build's version (written in below when the page is built, with a digest of
// each of the program's own files). The page, its scripts, its WebAssembly
// and art are served from the kept build at once, whatever the network does.
//
// A new build comes as a new version of this file, which the browser looks
// for in the background. Its install takes the build whole or not at all:
// every file must come as a 200 of the kind expected (HTML only for the page,
// a script for a script, a picture for a picture...), not redirected, and the
// program's own files must match their digests, so that neither an error
// page, a network's sign-in page nor a file of another build is ever kept.
// A build taken whole is used from the page's next start (a navigation);
// until then every page goes on with the build it started with, and the page
// is told that a new one is ready. Every version of this file chooses builds
// the same way, so whichever worker is in charge serves the newest build.
'use strict';

const kVersion = '@VERSION@';
// The SHA-256 of each of the program's own files, as built.
const kDigests = JSON.parse('@DIGESTS@');
const kPrefix = 'tugdice-';
const kCache = `${kPrefix}${kVersion}`;
const kFiles = ['./', 'index.html', 'page.js', 'list-bytes.js', 'list.js', 'touch.js', 'page.css', 'tugdice.js', 'tugdice.wasm',
  'tugdice-nosimd.wasm', 'manifest.webmanifest', 'icons/icon-32.png', 'icons/icon-192.png',
  'icons/icon-512.png', 'icons/icon-maskable-512.png', 'icons/apple-touch-icon.png',
  'art/blank.PNG', 'art/draw.PNG', 'art/arrow.PNG', 'art/list.txt'];
const scoped = (f) => new URL(f, self.registration.scope).href;
const kUrls = new Set(kFiles.map(scoped));
const kPage = new Set([scoped('./'), scoped('index.html')]);
// Entries of their own in each build's cache and in the cache of which build
// is in use; not files of the page.
const kCompleteKey = scoped('.tugdice/complete');
const kStateCache = `${kPrefix}state`;
const kCurrentKey = scoped('.tugdice/current');
// What the page offers of the files it fetched itself (page.js puts it there).
const kOfferedCache = `${kPrefix}offered`;
const isBuild = (name) => name.startsWith(kPrefix) && name !== kStateCache && name !== kOfferedCache;

// What each kind of file must be served as. The art may be left out of a
// server's folder (a picture taken out of art/): missing online, so missing
// offline too, and kept as missing.
function expected(file) {
  if (file === './' || file.endsWith('.html')) return { type: /^text\/html\b/ };
  if (file.endsWith('.js')) return { type: /^(text|application)\/(x-)?javascript\b/ };
  if (file.endsWith('.css')) return { type: /^text\/css\b/ };
  if (file.endsWith('.wasm')) return { type: /^application\/(wasm|octet-stream)\b/ };
  if (/\.png$/i.test(file)) return { type: /^image\/png\b/, optional: file.startsWith('art/') };
  if (file.endsWith('.webmanifest')) return { type: /^application\/(manifest\+)?json\b/ };
  return { type: /^text\/plain\b/, optional: file.startsWith('art/') };
}

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// One file of the build, checked; resolves to [file, response] (response
// null for art the server does not have) or rejects. A file the page offered
// (the program it fetched on its first visit) is taken when it is this
// build's by its digest; anything else comes from the server.
async function take(file) {
  const offered = kDigests[file] !== undefined && await caches.match(scoped(file), { cacheName: kOfferedCache });
  if (offered) {
    try {
      return await checked(file, offered);
    } catch (e) {
      // Not this build's: from the server, as any other.
    }
  }
  // Asked of the server afresh (a copy the browser has, as the page just
  // fetched it, comes when the server says it is unchanged).
  return checked(file, await fetch(new Request(file, { cache: 'no-cache', redirect: 'manual' })));
}

async function checked(file, response) {
  const want = expected(file);
  if (response.status === 404 && want.optional) return [file, null];
  const type = response.headers.get('Content-Type') || '';
  if (response.status !== 200 || response.redirected || response.type !== 'basic' || !want.type.test(type)) {
    throw new Error(`${file}: ${response.status} ${type}`);
  }
  if (kDigests[file] !== undefined) {
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest !== kDigests[file]) throw new Error(`${file}: not of this build`);
  }
  return [file, response];
}

const currentBuild = () => caches.open(kStateCache).then((c) => c.match(kCurrentKey))
  .then((r) => (r ? r.text() : null));
const setCurrentBuild = (name) => caches.open(kStateCache)
  .then((c) => c.put(kCurrentKey, new Response(name, { headers: { 'Content-Type': 'text/plain' } })));

// Taken whole, or the install fails and the browser tries again later, the
// kept build left as it was.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      if (!(await caches.match(kCompleteKey, { cacheName: kCache }))) await keep();
    } finally {
      await caches.delete(kOfferedCache);
    }
    // The first build kept is the one the page in use came with.
    if (!(await currentBuild())) await setCurrentBuild(kCache);
    // This worker waits to take over until no page is open: the one in
    // charge meanwhile starts pages with the newest build kept whole all the
    // same, and pages never wait on a worker taking over while they load.
    const pages = await self.clients.matchAll({ includeUncontrolled: true, type: 'window' });
    if ((await currentBuild()) !== kCache) for (const p of pages) p.postMessage({ tugdice: 'new-build' });
  })());
});

// Every file of the build, or none (a cache already whole, of the same build,
// is kept as it is).
async function keep() {
  const taken = await Promise.all(kFiles.map(take));
  await caches.delete(kCache); // what an earlier, broken off try left
  const cache = await caches.open(kCache);
  const missing = [];
  for (const [file, response] of taken) {
    if (response) await cache.put(scoped(file), response);
    else missing.push(scoped(file));
  }
  await cache.put(kCompleteKey, new Response(JSON.stringify({ missing, at: Date.now() }),
    { headers: { 'Content-Type': 'application/json' } }));
}

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

// The kept build each page started with; a page not in here (the worker was
// stopped since) is served the build in use.
const pageBuilds = new Map();
// The pages whose first file has been asked for: each has had its tidying
// (letGo), once.
const tidied = new Set();

// The newest build kept whole.
async function newestBuild() {
  let newest = null;
  for (const name of await caches.keys()) {
    if (!isBuild(name)) continue;
    const complete = await (await caches.open(name)).match(kCompleteKey);
    if (!complete) continue;
    const { at } = await complete.json();
    if (!newest || at > newest.at) newest = { name, at };
  }
  return newest && newest.name;
}

// At a start of the page: the newest build kept whole becomes the one in use.
async function startBuild(clientId) {
  const newest = await newestBuild();
  const build = newest || (await currentBuild());
  if (!build) return null;
  if (newest && newest !== (await currentBuild())) await setCurrentBuild(newest);
  if (clientId) pageBuilds.set(clientId, build);
  return build;
}

// Builds no open page uses any more let go (once a page asks for its files,
// the page it replaced in its tab has gone).
async function letGo() {
  const live = new Set((await self.clients.matchAll({ type: 'window' })).map((c) => c.id));
  for (const id of pageBuilds.keys()) if (!live.has(id)) pageBuilds.delete(id);
  for (const id of tidied) if (!live.has(id)) tidied.delete(id);
  const used = new Set([await currentBuild(), ...pageBuilds.values()]);
  for (const name of await caches.keys()) {
    // (A build not yet whole is being taken by a worker installing.)
    if (!isBuild(name) || used.has(name)) continue;
    if (await caches.match(kCompleteKey, { cacheName: name })) await caches.delete(name);
  }
}

async function respond(event, url) {
  const build = kPage.has(url) && event.request.mode === 'navigate'
    ? await startBuild(event.resultingClientId)
    : pageBuilds.get(event.clientId) || await currentBuild();
  const key = kPage.has(url) ? scoped('./') : url;
  if (build) {
    const kept = await caches.match(key, { cacheName: build });
    if (kept) return kept;
    const complete = await caches.match(kCompleteKey, { cacheName: build });
    if (complete && (await complete.json()).missing.includes(url)) {
      return new Response('Not in this build', { status: 404, headers: { 'Content-Type': 'text/plain' } });
    }
  }
  // The page's build let go meanwhile (another page started a newer one):
  // the build in use has the file. Nothing kept at all: the first visit,
  // from the server.
  const current = await currentBuild();
  const kept = current && current !== build && await caches.match(key, { cacheName: current });
  return kept || fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.search = '';
  if (event.request.method !== 'GET' || !kUrls.has(url.href)) return;
  const response = respond(event, url.href);
  event.respondWith(response);
  // Once for each page, when it asks for its first file.
  if (event.request.mode !== 'navigate' && !tidied.has(event.clientId)) {
    tidied.add(event.clientId);
    event.waitUntil(response.then(letGo, letGo).catch(() => {}));
  }
});
