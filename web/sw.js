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
// install takes the build whole or not at all: every file must come as a
// 200, not redirected; every file the build makes must match its digest
// (whatever type the server gives it: a stock server calls some of them
// application/octet-stream), and the art, the host's, must be of its kind
// (text for the list, a picture for a picture), so that neither an error
// page, a network's sign-in page nor a file of another build is ever kept.
// A worker that has kept its build whole records it as the newest: every
// version of this file starts pages with the build so recorded, so whichever
// worker is in charge serves the build the newest worker brought (every file
// of it, those its own build lacks too), and no clock has a say. A build is
// used from the page's next start (a navigation); until then every page goes
// on with the build it started with, and pages are told that a new one is
// ready. The art is the host's to change: at each start it is looked at
// aside, and a change is used from the next start, said as a new build is.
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

// What a file of the art must be served as (the files the build makes are
// known by their digests, whatever their type). The art may be left out of a
// server's folder (a picture taken out of art/): missing at the install, it
// is asked of the network again whenever a page wants it.
const artType = (file) => (/\.png$/i.test(file) ? /^image\/png\b/ : /^text\/plain\b/);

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
  const made = kDigests[file] !== undefined;
  if (response.status === 404 && !made) return [file, null];
  const type = response.headers.get('Content-Type') || '';
  if (response.status !== 200 || response.redirected || response.type !== 'basic' ||
    (!made && !artType(file).test(type))) {
    throw new Error(`${file}: ${response.status} ${type}`);
  }
  if (made) {
    const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    if (digest !== kDigests[file]) throw new Error(`${file}: not of this build`);
  }
  return [file, response];
}

// --- The state: small text entries of the state cache, each the name of a
// build. One that cannot be read, or names no build, is dropped: read as
// none, never kept to fail every read after it.
async function readState(key) {
  try {
    const entry = await caches.match(key, { cacheName: kStateCache });
    const text = entry ? await entry.text() : null;
    if (text === null || isBuild(text)) return text;
  } catch (e) {
    // Dropped below.
  }
  await caches.open(kStateCache).then((state) => state.delete(key)).catch(() => {});
  return null;
}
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
// just made one whole without having recorded it yet. An install may finish
// between two deletions: the newest is read afresh before each.
async function tidy() {
  const live = new Set((await self.clients.matchAll({ type: 'window' })).map((c) => c.id));
  for (const id of tidied) if (!live.has(id)) tidied.delete(id);
  const used = new Set();
  for (const [id, build] of pageBuilds) {
    if (live.has(id)) used.add(await build);
    else pageBuilds.delete(id);
  }
  const state = await caches.open(kStateCache);
  for (const request of await state.keys()) {
    if (!request.url.startsWith(kPagePrefix)) continue;
    if (!live.has(decodeURIComponent(request.url.slice(kPagePrefix.length)))) await state.delete(request);
    else used.add(await readState(request.url));
  }
  for (const name of await caches.keys()) {
    if (!isBuild(name) || used.has(name)) continue;
    if (self.registration.installing) return;
    if (name === await readState(kNewestKey) || name === await newestBuild()) continue;
    await caches.delete(name);
  }
}

// A page's file from the build it started with, or from the newest (a file
// its build lacks: art the server did not have then): {build, kept}, the
// build in use (none before anything is kept) and what it has of the file.
async function fromKept(event, url, navigation) {
  const build = navigation ? await startBuild(event.resultingClientId) : await pageBuild(event.clientId);
  if (!build) return { build, kept: null };
  if (navigation) await takeArtAside(build);
  const key = kPage.has(url) ? scoped('./') : url;
  const kept = await readKept(build, key);
  if (kept) return { build, kept };
  const newest = await newestBuild();
  return { build, kept: newest && newest !== build ? await readKept(newest, key) : null };
}

// A kept file, read whole, as the page is to have it: never to be kept again
// by the browser's own caches (a file kept with a server's max-age would be
// taken from them, unasked, by the next page in the tab, whatever build that
// page started with). A file that cannot be read is dropped with the mark that
// its build is whole, so that the next start online keeps the build again;
// meanwhile it comes from the network.
async function readKept(build, key) {
  const kept = await caches.match(key, { cacheName: build });
  if (!kept) return null;
  try {
    const headers = new Headers(kept.headers);
    for (const name of ['Cache-Control', 'Expires', 'ETag', 'Last-Modified', 'Age']) headers.delete(name);
    headers.set('Cache-Control', 'no-cache');
    return new Response(await kept.arrayBuffer(), { status: kept.status, statusText: kept.statusText, headers });
  } catch (e) {
    const cache = await caches.open(build);
    await Promise.all([cache.delete(key), cache.delete(kCompleteKey)]);
    return null;
  }
}

// --- At each start: the build kept again where none is whole (a store
// cleared, a kept file that could not be read), and the art, the host's,
// looked at aside.

// Taken again by the worker whose build it is; recorded as the newest only
// where nothing is (a later worker's build, lost, is kept again by that
// worker once it is in charge; this one's serves meanwhile).
let keeping = null;
function keepAgain() {
  if (!keeping) {
    keeping = (async () => {
      if (self.registration.installing) return;
      if (!(await isWhole(kCache))) await keep();
      if (!(await readState(kNewestKey))) await writeState(kNewestKey, kCache);
    })().finally(() => { keeping = null; });
  }
  return keeping;
}

// How long a look at a file of the art may take; the start never waits on it.
const kArtWait = 30_000; // ms

// The art the server has changed since the build in use kept it: put aside
// at a start, for the next start to take into its build (the start that
// found it goes on with the art it has, whatever it has fetched of it).
const kArtAside = `${kOwn}art aside`;

async function takeArtAside(build) {
  if (!(await caches.has(kArtAside))) return;
  const [aside, cache] = await Promise.all([caches.open(kArtAside), caches.open(build)]);
  for (const request of await aside.keys()) await cache.put(request, await aside.match(request));
  await caches.delete(kArtAside);
}

// Whether the server's copy of a file of the art differs from the one in use
// (asked with the kept copy's validators, so that an unchanged file costs a
// short answer); a changed copy is put aside. Art the server has not, or not
// as art, is left as kept.
async function artChanged(build, file) {
  const url = scoped(file);
  const kept = await caches.match(url, { cacheName: build });
  const current = (await caches.match(url, { cacheName: kArtAside })) || kept;
  const headers = {};
  if (current && current.headers.get('ETag')) headers['If-None-Match'] = current.headers.get('ETag');
  if (current && current.headers.get('Last-Modified')) headers['If-Modified-Since'] = current.headers.get('Last-Modified');
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), kArtWait);
  try {
    const response = await fetch(url, { cache: 'no-store', redirect: 'manual', headers, signal: abort.signal });
    if (response.status !== 200 || response.type !== 'basic' ||
      !artType(file).test(response.headers.get('Content-Type') || '')) return false;
    const bytes = new Uint8Array(await response.clone().arrayBuffer());
    const before = current ? new Uint8Array(await current.arrayBuffer()) : null;
    if (before && before.length === bytes.length && before.every((b, i) => b === bytes[i])) return false;
    await (await caches.open(kArtAside)).put(url, response);
    return kept !== undefined; // art the build lacked is kept, but was never in use
  } finally {
    clearTimeout(timer);
  }
}

async function artLookedAt(build) {
  const art = kFiles.filter((f) => f.startsWith('art/'));
  const changed = await Promise.all(art.map((f) => artChanged(build, f).catch(() => false)));
  return changed.includes(true);
}

// Whether the art changed, by page: said to the page once it asks for a
// file (it is there to be told by then).
const artNews = new Map();

async function afterStart(build, clientId) {
  if (!build) {
    await keepAgain();
    return;
  }
  const looked = artLookedAt(build);
  if (clientId) artNews.set(clientId, looked);
  await looked;
}

async function tellOfArt(clientId) {
  const changed = await artNews.get(clientId);
  artNews.delete(clientId);
  const page = changed && await self.clients.get(clientId);
  if (page) page.postMessage({ tugdice: 'new-build' });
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
  if (navigation) event.waitUntil(afterStart(found.build, event.resultingClientId).catch(() => {}));
  return found.kept || fromNetwork(event.request, url, navigation, Boolean(found.build));
}

// A file of the page's scope that is not one of this worker's build: one a
// later (or earlier) build has, when the page started with that build, which
// this worker, still in charge, serves from it.
async function respondOther(event) {
  try {
    const build = await pageBuild(event.clientId);
    const kept = build && await readKept(build, event.request.url.split(/[?#]/)[0]);
    if (kept) return kept;
  } catch (e) {
    // From the network.
  }
  return fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  url.search = '';
  if (event.request.method !== 'GET' || !url.href.startsWith(kScope)) return;
  if (!kUrls.has(url.href)) {
    // (Nothing but the page's own files is kept: a page of another path
    // under the scope goes to the network untouched.)
    if (event.request.mode !== 'navigate' && event.clientId) event.respondWith(respondOther(event));
    return;
  }
  const navigation = kPage.has(url.href) && event.request.mode === 'navigate';
  const response = respond(event, url.href, navigation);
  event.respondWith(response);
  if (!navigation && artNews.has(event.clientId)) event.waitUntil(tellOfArt(event.clientId).catch(() => {}));
  // The tidying, once for each page, when it asks for its first file.
  if (!navigation && !tidied.has(event.clientId)) {
    tidied.add(event.clientId);
    event.waitUntil(response.then(tidy).catch(() => {}));
  }
});
