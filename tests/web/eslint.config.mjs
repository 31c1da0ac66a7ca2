// The page's compatibility lint: every Web and ECMAScript API the page's
// scripts use must be in each browser the page names as its floor (the
// browserslist entry of web/package.json: Chrome 75, Firefox 79, Safari 15
// on macOS and iOS), and its syntax too where eslint-plugin-compat does not
// look: web/*.js, the scripts inside index.html, sw.js as a service worker
// (pack.mjs, run by node, is only parsed). A use guarded by a feature test
// says so where it stands. Run from the repository's root:
//
//   tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.mjs web
import compat from 'eslint-plugin-compat';
import globals from 'globals';

// Syntax that came after the floor, which eslint-plugin-compat does not look
// at: optional chaining, `??` and the logical assignments (Chrome 80 and 85).
// Class fields and later syntax stop the parser itself (ecmaVersion 2021).
const kLaterSyntax = [
  ['ChainExpression', 'optional chaining (?.) is not in Chrome 75'],
  ['LogicalExpression[operator="??"]', 'nullish coalescing (??) is not in Chrome 75'],
  ['AssignmentExpression[operator=/^(\\?\\?|\\|\\||&&)=$/]', 'logical assignment is not in Chrome 75'],
].map(([selector, message]) => ({ selector, message }));

// The scripts written into index.html, each linted as a file of its own,
// on the lines where it stands in the page.
const inlineScripts = {
  meta: { name: 'inline-scripts' },
  preprocess: (text) => [...text.matchAll(/<script>\n([^]*?)<\/script>/g)].map((m, i) => ({
    text: '\n'.repeat(text.slice(0, m.index).split('\n').length) + m[1],
    filename: `${i}.js`,
  })),
  postprocess: (messages) => messages.flat(),
};

const floor = {
  plugins: { compat },
  settings: { lintAllEsApis: true },
  rules: {
    'compat/compat': 'error',
    'no-restricted-syntax': ['error', ...kLaterSyntax],
    // A name that is nowhere declared is a fault on every engine.
    'no-undef': 'error',
  },
};

// What the page's scripts share through the window: the program's Module,
// the lists (TugList, from list.js; TugListBytes, from list-bytes.js), the
// board's zoom and taps (TugTouch, from touch.js) and
// what index.html's own scripts leave for page.js.
const kShared = Object.fromEntries(['Module', 'TugList', 'TugListBytes', 'TugTouch', 'tugdiceScripts']
  .map((name) => [name, 'writable']));
const page = { ecmaVersion: 2021, sourceType: 'script', globals: { ...globals.browser, ...kShared } };

export default [
  { files: ['web/**/*.js'], ignores: ['web/sw.js'], ...floor, languageOptions: page },
  { files: ['web/*.html'], processor: inlineScripts },
  { files: ['web/*.html/*.js'], ...floor, languageOptions: page },
  { files: ['web/sw.js'], ...floor,
    languageOptions: { ecmaVersion: 2021, sourceType: 'script', globals: globals.serviceworker } },
  { files: ['web/pack.mjs'], languageOptions: { sourceType: 'module', globals: globals.node } },
  { ignores: ['web/node_modules/'] },
];
