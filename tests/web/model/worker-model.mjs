// A small model of what a browser gives the service worker: the origin's
// caches, the network (a server of files), the pages open and the worker's
// registration; web/sw.js runs in it as it is, one copy for each build, so
// that a test can run an install, an activation and a page's requests in the
// order it chooses, and stop one in the middle (`hold`) to force a race.
//
// Environment: TUGDICE_SW, the worker's source (web/sw.js by default).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const workerSource = fs.readFileSync(process.env.TUGDICE_SW || path.join(root, 'web/sw.js'), 'utf8');
const namesSource = fs.readFileSync(path.join(root, 'web/cache-names.js'), 'utf8');
// The worker with the module it imports written in, as the build bundles it.
const kScript = `${namesSource.replace(/^export /gm, '')}\n${workerSource.replace(/^import .*$/gm, '')}`;

export const kScope = 'https://games.example/games/tugdice/';
export const at = (file) => new URL(file, kScope).href;
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// A response as a browser's fetch gives it: same-origin ("basic").
function basic(body, { status = 200, headers = {}, redirected = false } = {}) {
  const response = new Response(status === 304 || status === 204 ? null : body, { status, headers });
  Object.defineProperty(response, 'type', { value: 'basic' });
  Object.defineProperty(response, 'redirected', { value: redirected });
  return response;
}

// A request as a worker makes it: a relative address is the worker's own folder's.
class WorkerRequest extends Request {
  constructor(input, init) {
    super(typeof input === 'string' ? new URL(input, kScope).href : input, init);
  }
}

// --- The origin's caches. An entry may be marked damaged: its body cannot
// be read, as when a browser's store lost the file behind it.
class Cache {
  constructor() { this.entries = new Map(); }

  async match(request) {
    const entry = this.entries.get(String(request.url || request).split('#')[0]);
    if (!entry) return undefined;
    const response = basic(entry.damaged ? null : entry.body, { status: entry.status, headers: entry.headers });
    if (entry.damaged) {
      const fail = () => Promise.reject(new TypeError('the entry\'s body cannot be read'));
      Object.assign(response, { text: fail, arrayBuffer: fail, clone: () => response });
    }
    return response;
  }

  async put(request, response) {
    const body = Buffer.from(await response.arrayBuffer());
    this.entries.set(String(request.url || request), { body, status: response.status, headers: [...response.headers] });
  }

  async delete(request) { return this.entries.delete(String(request.url || request)); }

  async keys() { return [...this.entries.keys()].map((url) => ({ url })); }
}

class CacheStorage {
  constructor(model) { this.model = model; this.named = new Map(); }

  async open(name) {
    if (!this.named.has(name)) this.named.set(name, new Cache());
    return this.named.get(name);
  }

  async match(request, { cacheName } = {}) {
    const names = cacheName ? [cacheName] : [...this.named.keys()];
    for (const name of names) {
      const found = this.named.has(name) && await this.named.get(name).match(request);
      if (found) return found;
    }
    return undefined;
  }

  async has(name) { return this.named.has(name); }

  async delete(name) { return this.named.delete(name); }

  async keys() {
    await this.model.reached('caches.keys');
    return [...this.named.keys()];
  }
}

// --- A build: files by name, as a server has them ({body, type}).
export function makeBuild(label, extra = {}) {
  const files = {
    'index.html': { body: `<!doctype html><title>${label}</title>`, type: 'text/html' },
    'page.js': { body: `window.build = '${label}';`, type: 'application/javascript' },
    'page.css': { body: `:root { --build: '${label}'; }`, type: 'text/css' },
    'manifest.webmanifest': { body: `{"name": "tugdice ${label}"}`, type: 'application/manifest+json' },
    'tugdice.wasm': { body: `\0asm ${label}`, type: 'application/wasm' },
    'art/list.txt': { body: 'Advance\nHold\n', type: 'text/plain' },
    ...extra,
  };
  const made = Object.keys(files).filter((f) => !f.startsWith('art/'));
  const digests = Object.fromEntries(made.map((f) => [f, sha256(files[f].body)]));
  digests['./'] = digests['index.html'];
  return { label, files, kBuild: { version: sha256(label).slice(0, 16), files: ['./', ...Object.keys(files)], digests } };
}

// The model: `server` (files by name; `server.down` refuses everything),
// `caches`, `pages` (clients: id -> messages posted to it), `workers`.
export class Model {
  constructor() {
    this.server = { files: {}, down: false, asked: [], headers: {} };
    this.caches = new CacheStorage(this);
    this.pages = new Map();
    this.registration = { scope: kScope, installing: null, waiting: null, active: null };
    this.holds = new Map();
  }

  // Runs fn (awaited) the next time the worker reaches `what` (a call of
  // caches.keys), before the worker goes on: what a race puts in between.
  hold(what, fn) { this.holds.set(what, fn); }

  async reached(what) {
    const fn = this.holds.get(what);
    if (!fn) return;
    this.holds.delete(what);
    await fn();
  }

  serve(build) {
    this.server.files = structuredClone(build.files);
  }

  async fetch(input, init = {}) {
    const url = new URL(String(input.url || input));
    this.server.asked.push(url.pathname + url.search);
    if (this.server.down) throw new TypeError('network error');
    const name = url.pathname === new URL(kScope).pathname ? 'index.html'
      : decodeURIComponent(url.pathname.slice(new URL(kScope).pathname.length));
    const file = this.server.files[name];
    if (!file) return basic('not found', { status: 404, headers: { 'Content-Type': 'text/plain' } });
    const tag = `"${sha256(file.body).slice(0, 8)}"`;
    const ask = new Headers((input.headers && !init.headers) ? input.headers : init.headers || {});
    if (ask.get('If-None-Match') === tag) return basic(null, { status: 304, headers: { ETag: tag } });
    return basic(file.body, { headers: { 'Content-Type': file.type, ETag: tag, ...this.server.headers } });
  }

  // A worker of `build`, its script run in a context of its own.
  worker(build) {
    const listeners = {};
    const model = this;
    const self = {
      registration: this.registration,
      addEventListener: (type, fn) => { listeners[type] = fn; },
      clients: {
        matchAll: async () => [...model.pages.keys()].map((id) => model.client(id)),
        get: async (id) => (model.pages.has(id) ? model.client(id) : undefined),
        claim: async () => {},
      },
    };
    const context = vm.createContext({
      self, caches: this.caches, fetch: (i, o) => this.fetch(i, o), crypto: globalThis.crypto,
      Response, Request: WorkerRequest, Headers, URL, AbortController, setTimeout, clearTimeout, Promise, console,
      kBuild: build.kBuild,
    });
    vm.runInContext(kScript, context);
    const dispatch = async (type, fields = {}) => {
      const pending = [];
      let responded = null;
      const event = {
        ...fields,
        waitUntil: (p) => pending.push(p),
        respondWith: (p) => { responded = p; pending.push(p); },
      };
      listeners[type](event);
      const response = responded ? await responded : null;
      // Everything the event waits for, including what it added while it waited.
      for (let i = 0; i < pending.length; ++i) await pending[i];
      return response;
    };
    return {
      build,
      install: async () => {
        this.registration.installing = build;
        try {
          await dispatch('install');
        } finally {
          this.registration.installing = null;
        }
      },
      activate: () => dispatch('activate'),
      // A page's start (a navigation) for the page `pageId`.
      start: (pageId) => {
        this.pages.set(pageId, this.pages.get(pageId) || []);
        // (A Request cannot be made a navigation outside a browser.)
        const request = Object.defineProperty(new Request(kScope), 'mode', { value: 'navigate' });
        return dispatch('fetch', { request, resultingClientId: pageId, clientId: '' });
      },
      // A file the page asks for: the response (null where the worker let the
      // browser fetch it itself, which then comes from the network).
      get: async (pageId, file) => {
        const request = new Request(at(file));
        const answer = await dispatch('fetch', { request, clientId: pageId, resultingClientId: '' });
        return answer || this.fetch(request);
      },
    };
  }

  client(id) {
    return { id, postMessage: (m) => this.pages.get(id).push(JSON.parse(JSON.stringify(m))) };
  }

  // The worker in charge's build, installed and activated: the usual first visit.
  async installed(build) {
    this.serve(build);
    const worker = this.worker(build);
    await worker.install();
    await worker.activate();
    return worker;
  }

  // What the state records as the newest build, and the builds kept whole.
  async newest() {
    const entry = await this.caches.match(at('.tugdice/newest'), { cacheName: `tugdice ${kScope} state` });
    return entry ? entry.text() : null;
  }

  async wholeBuilds() {
    const names = await this.caches.keys();
    const whole = [];
    for (const name of names) if (await this.caches.match(at('.tugdice/complete'), { cacheName: name })) whole.push(name);
    return whole.sort();
  }
}

export const cacheOf = (build) => `tugdice ${kScope} build ${build.kBuild.version}`;
