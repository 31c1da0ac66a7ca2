// A server of the tests' own for the built page or a copy of it, which can
// misbehave as bad networks do, and what the tests of the page kept for use
// without the network share: a new build made in the copy, reloads, the
// builds the worker keeps.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { root, webDir, kTimeout, titleShown, waitFor, openPage, keptForOffline } from './helpers.mjs';

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain',
};
export const kSignIn = '<!doctype html><title>Sign in to the network</title><p>Accept the terms to go on.</p>';

// An answer for `server.answer`: `answer(response)` for the files `which`
// picks, the server's own for the others.
export const answerWhere = (which, answer) => (file, response) => {
  if (!which(file)) return false;
  answer(response);
  return true;
};

// A server for a copy of the page's folder. `server.mode` is how it answers:
// 'serve' (the files), 'hang' (never), '503', or 'portal' (a sign-in page for
// everything); `server.answer(file)` may answer one file otherwise (return
// true when it did). `server.asked` counts requests by file, `server.bytes`
// the bytes of the files sent.
export async function startOwnServer(folder) {
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const asked = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1);
    const file = asked === '' || asked.endsWith('/') ? `${asked}index.html` : asked;
    server.asked[file] = (server.asked[file] || 0) + 1;
    if (server.mode === 'hang') return;
    if (server.mode === '503') {
      response.writeHead(503, { 'Content-Type': 'text/html' }).end('<h1>Service unavailable</h1>');
      return;
    }
    if (server.mode === 'portal') {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end(kSignIn);
      return;
    }
    if (server.answer && server.answer(file, response)) return;
    const full = path.join(folder, file);
    if (!full.startsWith(folder + path.sep) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const stat = fs.statSync(full);
    const tag = `"${stat.size}-${stat.mtimeMs}"`;
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, { ETag: tag }).end();
      return;
    }
    const body = fs.readFileSync(full);
    server.bytes += body.length;
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(full).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': 'no-cache', ETag: tag });
    response.end(body);
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  Object.assign(server, { mode: 'serve', answer: null, asked: {}, bytes: 0 });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.url = `http://127.0.0.1:${server.address().port}/`;
  server.stop = () => new Promise((resolve) => {
    for (const s of sockets) s.destroy();
    server.close(resolve);
  });
  return server;
}

// build/web/ served on a port of its own (a new origin: no service worker of
// another test's is in charge there), each request offered first to
// `answer(file, response)`, which returns true where it answered itself:
// changed the file, refused it, or held it. `stop()` ends it with any
// answer still held.
export async function serveWith(answer) {
  const server = await startOwnServer(webDir);
  server.answer = answer;
  return server;
}

// A copy of the built page, served by a server of the test's own.
export async function withServedCopy(body) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-offline-'));
  let server = null;
  try {
    fs.cpSync(webDir, folder, { recursive: true });
    server = await startOwnServer(folder);
    await body(server, folder);
  } finally {
    if (server) await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A new build in the copy: a changed page, script and style sheet, packed
// again (a new version of the worker, with their digests). The page's script
// leaves the build's title in window.tugdiceBuild, its style sheet in the
// property --tugdice-build: a page can tell which build each came from.
const retitle = (folder, title) => {
  const name = path.join(folder, 'index.html');
  fs.writeFileSync(name, fs.readFileSync(name, 'utf8').replace(/<title>[^<]*<\/title>/, `<title>${title}</title>`));
};

export function newBuild(folder, title) {
  retitle(folder, title);
  fs.appendFileSync(path.join(folder, 'page.js'), `\nwindow.tugdiceBuild = ${JSON.stringify(title)};\n`);
  fs.appendFileSync(path.join(folder, 'page.css'), `\n:root { --tugdice-build: ${JSON.stringify(title)}; }\n`);
  execFileSync('node', [path.join(root, 'web/pack.mjs'), path.join(root, 'web'), folder], { stdio: 'ignore' });
}

// A new build in the copy, as newBuild, with a file the build before did
// not have: `name` (at the folder's top) holding `text`, added to a copy of
// the page's sources (web/files.mjs names it) and packed from there.
export function newBuildWithFile(folder, title, name, text) {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-source-'));
  try {
    const source = path.join(top, 'web');
    fs.cpSync(path.join(root, 'web'), source, { recursive: true, filter: (f) => !f.includes('node_modules') });
    fs.symlinkSync(path.join(root, 'web/node_modules'), path.join(source, 'node_modules'));
    const table = path.join(source, 'files.mjs');
    fs.writeFileSync(table, fs.readFileSync(table, 'utf8').replace("'page.css',", `'page.css', '${name}',`));
    fs.writeFileSync(path.join(folder, name), text);
    retitle(folder, title);
    execFileSync('node', [path.join(source, 'pack.mjs'), source, folder], { stdio: 'ignore' });
  } finally {
    fs.rmSync(top, { recursive: true, force: true });
  }
}

// The build each of the page's parts came from: its title, and the marks
// newBuild leaves in the script and the style sheet (none: the first build).
export const buildsShown = (page) => page.evaluate(() => ({
  page: document.title,
  script: window.tugdiceBuild || 'tugdice',
  style: JSON.parse(getComputedStyle(document.documentElement).getPropertyValue('--tugdice-build') || '"tugdice"'),
}));

// Reloads, and resolves to the time until the title screen shows.
export async function reloadToTitle(page) {
  const start = Date.now();
  await page.reload({ waitUntil: 'domcontentloaded' });
  await titleShown(page);
  return Date.now() - start;
}

// Waits until the tab shows a page of this title: a page that navigates has,
// for a moment, none to ask.
export async function pageTitled(page, title) {
  const end = Date.now() + kTimeout;
  while ((await page.title().catch(() => null)) !== title) {
    if (Date.now() > end) throw new Error(`timed out: no page titled ${title}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The builds the worker keeps: caches named "tugdice SCOPE build VERSION"
// (by earlier builds, "tugdice-VERSION"), in the page's scope.
const kBuildName = /^tugdice-[0-9a-f]+$|^tugdice \S+ build [0-9a-f]+$/;
export const keptBuilds = (page) => page.evaluate(async (pattern) => (await caches.keys())
  .filter((k) => new RegExp(pattern).test(k)), kBuildName.source);
export const newBuildOffered = (page) => waitFor(page, () => !document.getElementById('new-build').hidden);
// Polls a condition of the test's own side.
export async function until(fn, what) {
  const end = Date.now() + kTimeout;
  while (!(await fn())) {
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// No worker is installing: whatever was found was taken or given up.
export const installSettled = (page) => waitFor(page, async () => {
  const r = await navigator.serviceWorker.getRegistration();
  return r && !r.installing;
});

// The page opened at `url` and kept by the worker: {page, first}, the build kept.
export async function openKept(url) {
  const page = await openPage({ url });
  await keptForOffline(page);
  const [first] = await keptBuilds(page);
  return { page, first };
}
