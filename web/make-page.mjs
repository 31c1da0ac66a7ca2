// Makes the page in the folder beside the program (OUTPUT_DIR, which holds
// tugdice.js and both .wasm once the program is built), from web/ and the
// default art beside it, as files.mjs names them: the page's scripts bundled
// and minified by esbuild from their modules (page.js at once, the others as
// it imports them), index.html with the parts that run before them
// (early.js, early-layout.js) written in, its other files and the art copied,
// and the libraries from the npm registry minified, each with the notice at
// its head kept. pack.mjs then finishes the folder.
//
//   node web/make-page.mjs SOURCE_WEB_DIR OUTPUT_DIR
import fs from 'node:fs';
import path from 'node:path';
import { bundler, pageParts, replaced, staticFiles } from './bundle.mjs';
import {
  kArt, kLaterScripts, kLibraries, kPageScript, kPlainBuild, kProgram, kSimdBuild,
} from './files.mjs';

if (process.argv.length !== 4) {
  console.error('usage: node web/make-page.mjs SOURCE_WEB_DIR OUTPUT_DIR');
  process.exit(2);
}
const [sourceDir, outDir] = process.argv.slice(2).map((dir) => path.resolve(dir));
const artDir = path.join(sourceDir, '..', 'art');
const write = (name, data) => {
  fs.mkdirSync(path.dirname(path.join(outDir, name)), { recursive: true });
  fs.writeFileSync(path.join(outDir, name), data);
};
// The folder is made anew around the program, which the build put there
// before: a file an earlier build made and this one does not (a page file
// taken off files.mjs, a picture taken out of art/) never stays behind.
const program = new Set([kProgram, kSimdBuild, kPlainBuild]);
if (!fs.existsSync(path.join(outDir, kProgram))) {
  console.error(`${outDir} holds no ${kProgram}: the page is made in the program's folder, once it is built`);
  process.exit(2);
}
for (const entry of fs.readdirSync(outDir)) {
  if (!program.has(entry)) fs.rmSync(path.join(outDir, entry), { recursive: true, force: true });
}
const bundle = await bundler(sourceDir);

for (const name of staticFiles(sourceDir).filter((n) => n !== 'index.html')) {
  const data = fs.readFileSync(path.join(sourceDir, name));
  write(name, name.endsWith('.css') ? await bundle.minifiedStyle(data.toString('utf8')) : data);
}
// (A picture left out of the repository's art/ is left out of the build.)
for (const name of kArt.filter((n) => fs.existsSync(path.join(artDir, n)))) {
  write(`art/${name}`, fs.readFileSync(path.join(artDir, name)));
}

const notice = (text) => (text.match(/^(\/\/[^\n]*\n)+/) || [''])[0];
for (const [from, to] of kLibraries) {
  const source = path.join(sourceDir, from);
  if (!fs.existsSync(source)) throw new Error(`${source} is missing: run npm ci in ${sourceDir}`);
  const text = fs.readFileSync(source, 'utf8');
  write(to, notice(text) + await bundle.minified(text));
}

// page.js, one classic script (a page opened from disk runs it, which it would
// not run as a module, and says what to do); each later one an ES module.
write(kPageScript, await bundle.script(kPageScript, {}, kLaterScripts.map((name) => `./${name}`)));
for (const name of kLaterScripts) write(name, await bundle.module(name));

const source = fs.readFileSync(path.join(sourceDir, 'index.html'), 'utf8');
write('index.html', replaced(source, await pageParts(bundle, false)));
