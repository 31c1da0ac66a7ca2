// What make-page.mjs and pack.mjs share: esbuild (from web/node_modules,
// `npm ci` in web/), set for the page's browsers, and index.html's marks,
// where the parts that run before the page's scripts are written in.
import fs from 'node:fs';
import path from 'node:path';
import { kPageScript, kProgram, kStatic } from './files.mjs';

// Every file of the page's own that is copied as it is, folders looked into.
export const staticFiles = (sourceDir) => kStatic.flatMap((name) => (!name.endsWith('/') ? [name]
  : fs.readdirSync(path.join(sourceDir, name)).sort().map((file) => name + file)));

// The browsers the page runs in, as web/package.json names them (its
// browserslist, which the compatibility lint reads too), as esbuild's targets.
const kEngines = { chrome: 'chrome', firefox: 'firefox', safari: 'safari', ios_saf: 'ios' };

export async function bundler(sourceDir) {
  const esbuildAt = path.resolve(sourceDir, 'node_modules/esbuild/lib/main.js');
  if (!fs.existsSync(esbuildAt)) throw new Error(`${esbuildAt} is missing: run npm ci in ${sourceDir}`);
  const esbuild = await import(esbuildAt);
  const target = JSON.parse(fs.readFileSync(path.join(sourceDir, 'package.json'), 'utf8')).browserslist
    .map((entry) => entry.match(/^(\w+) >= ([\d.]+)$/)).map(([, engine, version]) => kEngines[engine] + version);
  const options = { bundle: true, minify: true, target, logLevel: 'warning', absWorkingDir: sourceDir, write: false };
  return {
    // A module bundled into one script that runs where it stands (the page's
    // script, an inline part of a page, the worker); `external` names the
    // modules it imports later, left to be fetched.
    async script(entry, define = {}, external = []) {
      const result = await esbuild.build({ ...options, entryPoints: [entry], format: 'iife', define, external });
      return result.outputFiles[0].text;
    },
    // A module imported later, alone: it imports nothing of the page's, which
    // hands it what it uses instead (page.js holds none of it twice).
    async module(entry) {
      const result = await esbuild.build({ ...options, entryPoints: [entry], format: 'esm', metafile: true });
      const inputs = Object.keys(result.metafile.inputs);
      if (inputs.length > 1) throw new Error(`${entry} imports ${inputs.join(', ')}: let page.js hand it what it uses`);
      return result.outputFiles[0].text;
    },
    minified: async (text) => (await esbuild.transform(text, { minify: true })).code,
    // A style sheet without its comments and spaces, for the same browsers.
    minifiedStyle: async (text) => (await esbuild.transform(text, { loader: 'css', minify: true, target })).code,
  };
}

// Text put inside a <script> element must not close it early.
export const inline = (code) => `<script>${code.replace(/<\/(script)/gi, '<\\/$1')}</script>`;

// index.html with each mark replaced once: [pattern, by] each.
export function replaced(html, marks) {
  for (const [pattern, by] of marks) {
    if (!pattern.test(html)) throw new Error(`index.html has no ${pattern}`);
    html = html.replace(pattern, by);
  }
  return html;
}

const kEarlyMark = /<script data-inline="early.js"><\/script>/;
const kLayoutMark = /<script data-inline="early-layout.js"><\/script>/;
const kScriptsMark = /<!-- The page's scripts -->/;

// The marks of index.html, for the served page (oneFile false: its scripts
// fetched) or the one-file page (whose scripts pack.mjs puts at its end).
export async function pageParts(bundle, oneFile) {
  const tags = oneFile ? '' : [kPageScript, kProgram].map((n) => `<script src="${n}" defer fetchpriority="high"></script>`);
  return [
    [kEarlyMark, inline(await bundle.script('early.js', { TUGDICE_ONE_FILE: String(oneFile) }))],
    [kLayoutMark, inline(await bundle.script('early-layout.js'))],
    [kScriptsMark, oneFile ? '' : tags.join('\n')],
  ].map(([mark, by]) => [mark, () => by]);
}
