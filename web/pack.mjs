// Finishes the page's folder once the program is built:
//  - the page's libraries from the npm registry, minified from web/node_modules
//    (`npm ci` in web/ installs them, and esbuild);
//  - sw.js, from web/sw.js with the build's version written in: a digest of
//    every file it keeps, so that any change to them makes a new version,
//    and the digest of each file the build makes;
//  - tugdice.html, the whole page in one file that works opened from disk:
//    its style and scripts inline, the WebAssembly (both builds), the default
//    art and the icon inside as base64, for the page to take instead of fetching them.
//
//   node web/pack.mjs SOURCE_WEB_DIR OUTPUT_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [sourceDir, outDir] = process.argv.slice(2);
if (!sourceDir || !outDir) {
  console.error('usage: node web/pack.mjs SOURCE_WEB_DIR OUTPUT_DIR');
  process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(outDir, name));
const kArt = ['blank.PNG', 'draw.PNG', 'arrow.PNG', 'list.txt'];
// The program built with WebAssembly SIMD, and without it for older engines.
const kBuilds = ['tugdice.wasm', 'tugdice-nosimd.wasm'];
// The page's scripts, in the order they run.
const kScripts = ['list-bytes.js', 'list.js', 'touch.js', 'page.js', 'tugdice.js', 'handover.js'];
// Each library: where npm puts it, and its name in the folder. The served
// page fetches it when it is first needed; the one-file page has it inline.
const kLibraries = [['node_modules/qrcode-generator/dist/qrcode.js', 'qrcode.js']];

// --- The libraries, minified by esbuild (also from web/node_modules), each
// with the notice at its head kept: the worker keeps them with the build, so
// a first visit downloads them whatever the page uses.
const { transformSync } = await import(path.resolve(sourceDir, 'node_modules/esbuild/lib/main.js'));
const notice = (text) => (text.match(/^(\/\/[^\n]*\n)+/) || [''])[0];
for (const [from, to] of kLibraries) {
  const source = path.join(sourceDir, from);
  if (!fs.existsSync(source)) throw new Error(`${source} is missing: run npm ci in ${sourceDir}`);
  const text = fs.readFileSync(source, 'utf8');
  fs.writeFileSync(path.join(outDir, to), notice(text) + transformSync(text, { minify: true }).code);
}

// --- sw.js: the files it lists, their digest as the version.
const template = fs.readFileSync(path.join(sourceDir, 'sw.js'), 'utf8');
const listed = JSON.parse(template.match(/const kFiles = (\[[^\]]*\]);/)[1].replace(/'/g, '"'));
// The worker itself is part of the build: a change to it alone makes a new
// version too.
const digest = crypto.createHash('sha256').update(template);
// (A picture taken out of the folder's art/ is left out.)
const present = (name) => fs.existsSync(path.join(outDir, name));
for (const name of listed.filter((f) => f !== './' && present(f))) digest.update(name).update(read(name));
const version = digest.digest('hex').slice(0, 16);
// Every file the build makes, each with its digest, for the worker to know a
// file of this build from any other answer; the art, the host's to change,
// has none.
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const digests = Object.fromEntries(listed.filter((f) => f !== './' && !f.startsWith('art/'))
  .map((name) => [name, sha256(read(name))]));
digests['./'] = digests['index.html'];
fs.writeFileSync(path.join(outDir, 'sw.js'),
  template.replace('@VERSION@', version).replace('@DIGESTS@', JSON.stringify(digests)));

// --- tugdice.html.
// Text put inside a <script> element must not close it early.
const scriptText = (text) => text.replace(/<\/(script)/gi, '<\\/$1');
const dataUrl = (type, bytes) => `data:${type};base64,${bytes.toString('base64')}`;
const packData = {
  // Both builds: the page picks one by the same feature test as when served.
  builds: Object.fromEntries(kBuilds.map((n) => [n, read(n).toString('base64')])),
  art: Object.fromEntries(kArt.filter((n) => present(`art/${n}`))
    .map((n) => [n, read(`art/${n}`).toString('base64')])),
};
const scripts = [...kScripts, ...kLibraries.map(([, to]) => to)]
  .map((n) => `<script>${scriptText(read(n).toString('utf8'))}</script>`);

let html = read('index.html').toString('utf8');
const replaceOnce = (pattern, by) => {
  if (!pattern.test(html)) throw new Error(`index.html has no ${pattern}`);
  html = html.replace(pattern, by);
};
// What a page from disk may not fetch goes; the rest comes inline.
replaceOnce(/<link rel="manifest"[^>]*>\n/, '');
replaceOnce(/<link rel="apple-touch-icon"[^>]*>\n/, '');
replaceOnce(/<script>\n\/\/ The WebAssembly fetched[^]*?<\/script>\n/, '');
replaceOnce(/href="icons\/icon-32.png"/, `href="${dataUrl('image/png', read('icons/icon-32.png'))}"`);
replaceOnce(/<link rel="stylesheet" href="page.css">/, () => `<style>\n${read('page.css').toString('utf8')}</style>`);
replaceOnce(new RegExp(`(<script src="(${kScripts.join('|').replace(/\./g, '\\.')})" defer[^>]*></script>\n){${kScripts.length}}`), '');
// The scripts run where they stand, so they go after everything they use.
replaceOnce(/<\/body>/, () => `<script>window.tugdicePack = ${scriptText(JSON.stringify(packData))};</script>\n` +
  `${scripts.join('\n')}\n</body>`);
fs.writeFileSync(path.join(outDir, 'tugdice.html'), html);
console.log(`web: sw.js version ${version}; tugdice.html ${html.length} bytes`);
