// Keeps the page for use without the network, and never waits on the network
// for what it keeps.
//
// A build is every file below, kept together in a cache named for the page's
// scope and the build's version (written in below when the page is built,
// with a digest of every file the build makes). The page, its scripts, its
// WebAssembly, icons and art are served from the kept build at once, whatever
// the network does.
//
// A new build comes as a new version of this file, which the browser looks
// for in the background and installs whenever it differs from the newest
// worker it has (a server rolled back to an earlier build makes one too). Its
// install takes the build whole or not at all: every file must come as a 200
// of the kind expected (HTML only for the page, a script for a script, a
// picture for a picture...), not redirected, and every file the build makes
// must match its digest, so that neither an error page, a network's sign-in
// page nor a file of another build is ever kept. A worker that has kept its
// build whole records it as the newest: every version of this file starts
// pages with the build so recorded, so whichever worker is in charge serves
// the build the newest worker brought, and no clock has a say. A build is
// used from the page's next start (a navigation); until then every page goes
// on with the build it started with, and pages are told that a new one is
// ready.
//
// Caches belong to the whole origin, shared with every page and script on it
// (another copy of tugdice under another path among them): this worker
// touches only the caches named for its own scope. Whatever fails inside it
// is answered from the network, and the page, failing that, with a message of
// its own: never the browser's error page.
import { offeredCache, ownCaches } from './cache-names.js';

// The build, written in by pack.mjs as the first line of the worker: the
// version (a digest of every file below and of this worker), every file (the
// page's list of files, made once at build time) and the SHA-256 of every
// file the build makes, as built. The art, the host's to change, has none.
/* global kBuild */
const { version: kVersion, files: kFiles, digests: kDigests } = kBuild;
const kScope = self.registration.scope;
const kOwn = ownCaches(kScope);
const kBuildPrefix = `${kOwn}build `;
const kCache = `${kBuildPrefix}${kVersion}`;
const isBuild = (name) => name.startsWith(kBuildPrefix);
// The newest build, and the build each open page started with.
const kStateCache = `${kOwn}state`;
// What the page offers of the files it fetched itself (offline.js puts it there).
const kOfferedCache = offeredCache(kScope);
const scoped = (f) => new URL(f, kScope).href;
const kUrls = new Set(kFiles.map(scoped));
const kPage = new Set([scoped('./'), scoped('index.html')]);
const isArt = (url) => url.startsWith(scoped('art/'));
// Entries of the worker's own, not files of the page: in a build's cache,
// that it is whole; in the state cache, the newest build, and each page's.
const kCompleteKey = scoped('.tugdice/complete');
const kNewestKey = scoped('.tugdice/newest');
const kPagePrefix = scoped('.tugdice/page/');
// Earlier builds named their caches "tugdice-VERSION", "tugdice-state" and
// "tugdice-offered" on every path of the origin alike: such a cache is this
// page's only when each of its entries is one of this scope's.
const kOldName = /^tugdice-([0-9a-f]+|state|offered)$/;
const kOldKeys = new Set([...kUrls, kCompleteKey, scoped('.tugdice/current')]);
// How long a file the kept build lacks (art the server did not have at the
// install) is waited for from the network before it is missing: a network
// that takes requests and never answers must not hold the page's start.
const kLackingWait = 3000; // ms

// What each kind of file must be served as. The art may be left out of a
// server's folder (a picture taken out of art/): missing at the install, it
// is asked of the network again whenever a page wants it.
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

// --- The state: small text entries of the state cache.
const readState = async (key) => {
  const entry = await caches.match(key, { cacheName: kStateCache });
  return entry ? entry.text() : null;
};
const writeState = async (key, text) => (await caches.open(kStateCache))
  .put(key, new Response(text, { headers: { 'Content-Type': 'text/plain' } }));
const isWhole = async (name) => Boolean(await caches.match(kCompleteKey, { cacheName: name }));

// The build the newest worker brought, when it is still whole; none recorded
// (the state lost), this worker's own.
async function newestBuild() {
  const [recorded, ownWhole] = await Promise.all([readState(kNewestKey), isWhole(kCache)]);
  if (recorded && recorded !== kCache && isBuild(recorded) && await isWhole(recorded)) return recorded;
  return ownWhole ? kCache : null;
}

// Taken whole, or the install fails and the browser tries again later, the
// kept builds left as they were.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const before = await readState(kNewestKey);
    try {
      if (!(await isWhole(kCache))) await keep();
    } finally {
      await caches.delete(kOfferedCache);
    }
    // The browser installs a worker only when this file differs from the
    // newest it has: the build this one has just kept is the newest, even
    // when it is older than the one before (a server rolled back). The pages
    // open go on with the build they started with, which is kept for them
    // first: a page whose build is not kept started with the newest.
    if (before) await keepPageBuilds(before);
    await writeState(kNewestKey, kCache);
    // This worker waits to take over until no page is open: the one in
    // charge meanwhile starts pages with the newest build all the same, and
    // pages never wait on a worker taking over while they load. Pages are
    // told, unless no build was recorded before: a first visit, or the
    // worker in charge is of an earlier naming, which serves its own builds
    // until this one takes over.
    if (before && before !== kCache) await tellPages(before).catch(() => {});
  })());
});

// Every file of the build, or none (a cache already whole, of the same build,
// is kept as it is): a cache that could not be filled (the store full, say)
// goes at once.
async function keep() {
  const taken = await Promise.all(kFiles.map(take));
  await caches.delete(kCache); // what an earlier, broken off try left
  try {
    const cache = await caches.open(kCache);
    for (const [file, response] of taken) if (response) await cache.put(scoped(file), response);
    await cache.put(kCompleteKey, new Response('', { headers: { 'Content-Type': 'text/plain' } }));
    if (!(await isWhole(kCache))) throw new Error('the build was dropped while it was kept');
  } catch (error) {
    await caches.delete(kCache);
    throw error;
  }
}

// The build each open page that has none kept started with: `build`, the
// newest until now. (Kept here rather than at each start, which would put a
// write on the start's path.)
async function keepPageBuilds(build) {
  for (const p of await self.clients.matchAll({ type: 'window' })) {
    const key = kPagePrefix + encodeURIComponent(p.id);
    if (!(await readState(key))) await writeState(key, build);
  }
}

// The pages on another build than this one are told of it (a page none is
// kept for, which may not have been ready to be found above, started with
// `before`).
async function tellPages(before) {
  const pages = await self.clients.matchAll({ includeUncontrolled: true, type: 'window' });
  for (const p of pages) {
    const build = (await readState(kPagePrefix + encodeURIComponent(p.id))) || before;
    if (build !== kCache) p.postMessage({ tugdice: 'new-build' });
  }
}

self.addEventListener('activate', (event) => {
  event.waitUntil(Promise.all([self.clients.claim(), dropOldNaming().catch(() => {})]));
});

// Caches of the earlier naming that are provably this page's. Only now: until
// this worker took over, a worker of that naming served from them.
async function dropOldNaming() {
  for (const name of await caches.keys()) {
    if (!kOldName.test(name)) continue;
    const keys = await (await caches.open(name)).keys();
    if (keys.length > 0 && keys.every((r) => kOldKeys.has(r.url))) await caches.delete(name);
  }
}

// The kept build each page started with, as far as this run of the worker
// knows (the state keeps those of pages open when a new build came, for a
// worker run anew): a promise, which the dozen requests of a start share.
const pageBuilds = new Map();
// The pages whose first file has been asked for: each has had its tidying,
// once.
const tidied = new Set();

// At a start of the page: the newest build.
function startBuild(clientId) {
  const build = newestBuild();
  if (clientId) pageBuilds.set(clientId, build);
  return build;
}

// The build a page started with; a page the worker never started (a first
// visit's, from the server) goes on with the newest.
function pageBuild(clientId) {
  if (!clientId) return newestBuild();
  if (!pageBuilds.has(clientId)) {
    pageBuilds.set(clientId, readState(kPagePrefix + encodeURIComponent(clientId))
      .then((recorded) => recorded || newestBuild()).catch(() => null));
  }
  return pageBuilds.get(clientId);
}

// Builds no open page uses, and caches no install finished, let go (once a
// page asks for its files, the page it replaced in its tab has gone). Never
// the newest, nor while a worker installs: it may be filling a cache, or have
// just made one whole without having recorded it yet.
async function tidy() {
  const live = new Set((await self.clients.matchAll({ type: 'window' })).map((c) => c.id));
  for (const id of tidied) if (!live.has(id)) tidied.delete(id);
  const used = new Set([await newestBuild()]);
  for (const [id, build] of pageBuilds) {
    if (live.has(id)) used.add(await build);
    else pageBuilds.delete(id);
  }
  const state = await caches.open(kStateCache);
  for (const request of await state.keys()) {
    if (!request.url.startsWith(kPagePrefix)) continue;
    if (!live.has(decodeURIComponent(request.url.slice(kPagePrefix.length)))) await state.delete(request);
    else used.add(await (await state.match(request)).text());
  }
  for (const name of await caches.keys()) {
    if (!isBuild(name) || used.has(name)) continue;
    if (self.registration.installing) return;
    await caches.delete(name);
  }
}

// A page's file from the build it started with, or from the newest (a file
// its build lacks: art the server did not have then): {build, kept}, the
// build in use (none before anything is kept) and what it has of the file.
async function fromKept(event, url, navigation) {
  const build = navigation ? await startBuild(event.resultingClientId) : await pageBuild(event.clientId);
  if (!build) return { build, kept: null };
  const key = kPage.has(url) ? scoped('./') : url;
  const kept = await caches.match(key, { cacheName: build });
  if (kept) return { build, kept };
  const newest = await newestBuild();
  return { build, kept: newest && newest !== build ? await caches.match(key, { cacheName: newest }) : null };
}

const kUnreachable = '<!doctype html><html lang="en"><meta charset="utf-8">' +
  '<meta name="viewport" content="width=device-width, initial-scale=1"><title>tugdice</title>' +
  '<body style="background:#000;color:#fff;font:18px/1.5 sans-serif;padding:1em">' +
  '<p>tugdice could not open: the copy of it this browser keeps cannot be read, and the server cannot be ' +
  'reached. Reload the page once you are online again.</p>';

// What the network has, for what nothing kept has. A file the kept build
// lacks is waited for only so long. Art the network does not give is
// missing; the page, when the network does not give it, says so itself.
async function fromNetwork(request, url, navigation, lacking) {
  try {
    if (!lacking) return await fetch(request);
    return await new Promise((resolve, reject) => {
      fetch(request).then(resolve, reject);
      setTimeout(() => reject(new Error('no answer')), kLackingWait);
    });
  } catch (e) {
    if (navigation) {
      return new Response(kUnreachable, { status: 503, headers: { 'Content-Type': 'text/html; charset=utf-8' } });
    }
    if (isArt(url)) return new Response('Not to be had', { status: 404, headers: { 'Content-Type': 'text/plain' } });
    return Response.error();
  }
}

async function respond(event, url, navigation) {
  let found = { build: null, kept: null };
  try {
    found = await fromKept(event, url, navigation);
  } catch (e) {
    // Whatever failed (the store, say): from the network, as on a first visit.
  }
  return found.kept || fromNetwork(event.request, url, navigation, Boolean(found.build));
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.search = '';
  if (event.request.method !== 'GET' || !kUrls.has(url.href)) return;
  const navigation = kPage.has(url.href) && event.request.mode === 'navigate';
  const response = respond(event, url.href, navigation);
  event.respondWith(response);
  // The tidying, once for each page, when it asks for its first file.
  if (!navigation && !tidied.has(event.clientId)) {
    tidied.add(event.clientId);
    event.waitUntil(response.then(tidy).catch(() => {}));
  }
});
