// Finishes the page's folder once make-page.mjs has made the page beside the
// program (OUTPUT_DIR):
//  - the build's list of files, made here once, from files.mjs and the folder
//    (art left out of the folder is left out): every file the worker keeps,
//    the SHA-256 of each file the build makes (all but the art, the host's
//    to change), and the build's version, a digest of every file and of the
//    worker; written as the first line of sw.js, which is bundled from
//    web/sw.js;
//  - the page's scripts and style sheet asked for by index.html with their
//    digests in their addresses, so that no page takes another build's copy
//    from the browser's caches (a server that lets them keep a file ten
//    minutes, say);
//  - tugdice.html, the whole page in one file that works opened from disk:
//    its style and scripts inline, the WebAssembly (both builds), the default
//    art and the icon inside as base64, for the page to take instead of
//    fetching them.
//
//   node web/pack.mjs SOURCE_WEB_DIR OUTPUT_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { bundler, inline, pageParts, replaced, staticFiles } from './bundle.mjs';
import {
  kArt, kLaterScripts, kLibraries, kPageScript, kPlainBuild, kProgram, kSimdBuild,
} from './files.mjs';

if (process.argv.length !== 4) {
  console.error('usage: node web/pack.mjs SOURCE_WEB_DIR OUTPUT_DIR');
  process.exit(2);
}
const [sourceDir, outDir] = process.argv.slice(2).map((dir) => path.resolve(dir));
const read = (name) => fs.readFileSync(path.join(outDir, name));
const bundle = await bundler(sourceDir);

// --- The build's list of files. The art is the host's: a picture taken out
// of the folder's art/ is still asked for (the worker takes it as missing).
const art = kArt.filter((name) => fs.existsSync(path.join(outDir, 'art', name)));
const made = [...staticFiles(sourceDir), kPageScript, ...kLaterScripts, ...kLibraries.map(([, to]) => to),
  kProgram, kSimdBuild, kPlainBuild];
for (const name of made) if (!fs.existsSync(path.join(outDir, name))) throw new Error(`${name} is missing`);
const files = ['./', ...made, ...kArt.map((name) => `art/${name}`)];
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
// (Done again when the folder is packed again: each address is written anew.)
const page = read('index.html').toString('utf8').replace(new RegExp(`(src|href)="(${[kPageScript, kProgram, 'page.css']
  .map((n) => n.replace('.', '\\.')).join('|')})(\\?v=[0-9a-f]*)?"`, 'g'), (all, attribute, name) => `${attribute}="${name}?v=${sha256(read(name)).slice(0, 12)}"`);
fs.writeFileSync(path.join(outDir, 'index.html'), page);
const worker = await bundle.script('sw.js');
// The worker itself is part of the build: a change to it alone makes a new
// version too.
const digest = crypto.createHash('sha256').update(worker);
for (const name of [...made, ...art.map((n) => `art/${n}`)]) digest.update(name).update(read(name));
const version = digest.digest('hex').slice(0, 16);
const digests = Object.fromEntries(made.map((f) => [f, sha256(read(f))]));
digests['./'] = digests['index.html'];
fs.writeFileSync(path.join(outDir, 'sw.js'), `const kBuild = ${JSON.stringify({ version, files, digests })};\n${worker}`);

// --- tugdice.html, from web/index.html.
const dataUrl = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;
const packData = {
  // Both builds: the page picks one by the same feature test as when served.
  builds: Object.fromEntries([kSimdBuild, kPlainBuild].map((n) => [n, read(n).toString('base64')])),
  art: Object.fromEntries(art.map((n) => [n, read(`art/${n}`).toString('base64')])),
};
// The scripts run where they stand, so they go after everything they use:
// the page's with everything it imports later inside.
const scripts = [`window.tugdicePack = ${JSON.stringify(packData)};`, await bundle.script(kPageScript),
  read(kProgram).toString('utf8'), ...kLibraries.map(([, to]) => read(to).toString('utf8'))];
const html = replaced(fs.readFileSync(path.join(sourceDir, 'index.html'), 'utf8'), [
  // What a page from disk may not fetch goes; the rest comes inline.
  [/<link rel="manifest"[^>]*>\n/, ''],
  [/<link rel="apple-touch-icon"[^>]*>\n/, ''],
  [/href="icons\/icon-32.png"/, `href="${dataUrl('image/png', read('icons/icon-32.png'))}"`],
  [/<link rel="stylesheet" href="page.css">/, () => `<style>\n${read('page.css').toString('utf8')}</style>`],
  ...await pageParts(bundle, true),
  [/<\/body>/, () => `${scripts.map(inline).join('\n')}\n</body>`],
]);
fs.writeFileSync(path.join(outDir, 'tugdice.html'), html);
console.log(`web: sw.js version ${version}, ${files.length} files; tugdice.html ${Buffer.byteLength(html)} bytes`);
