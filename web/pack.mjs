// Finishes the page's folder once the program is built:
//  - sw.js, from web/sw.js with the build's version written in: a digest of
//    every file it keeps, so that any change to them makes a new version;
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
// The program's own files, each with its digest, for the worker to know a file
// of this build from any other answer.
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const digests = Object.fromEntries(['index.html', 'page.js', 'list-bytes.js', 'list.js', 'touch.js', 'page.css', 'tugdice.js', ...kBuilds]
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
const scripts = ['list-bytes.js', 'list.js', 'touch.js', 'page.js', 'tugdice.js'].map((n) => `<script>${scriptText(read(n).toString('utf8'))}</script>`);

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
replaceOnce(/(<script src="(list-bytes|list|touch|page|tugdice).js" defer[^>]*><\/script>\n){5}/, '');
// The scripts run where they stand, so they go after everything they use.
replaceOnce(/<\/body>/, () => `<script>window.tugdicePack = ${scriptText(JSON.stringify(packData))};</script>\n` +
  `${scripts.join('\n')}\n</body>`);
fs.writeFileSync(path.join(outDir, 'tugdice.html'), html);
console.log(`web: sw.js version ${version}; tugdice.html ${html.length} bytes`);
