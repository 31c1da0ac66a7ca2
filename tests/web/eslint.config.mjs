// The page's compatibility lint: every Web and ECMAScript API the page's
// scripts use must be in each browser the page names as its floor (the
// browserslist entry of web/package.json: Chrome 75, Firefox 79, Safari 15
// on macOS and iOS), and its syntax too where eslint-plugin-compat does not
// look: web/*.js and web/files.mjs, the page's ES modules (early.js and
// early-layout.js among them, which pack.mjs writes into index.html), sw.js as
// a service worker (pack.mjs, run by node, is only parsed). esbuild bundles
// them for the same floor (pack.mjs reads the same browserslist). A use
// guarded by a feature test says so where it stands. Run from the
// repository's root:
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

// The page's modules share nothing through the window: the program's
// Module is the one global they meet it by (program.js), and what index.html
// leaves for them is read as window.tugdiceEarly and window.tugdicePack.
const page = { ecmaVersion: 2021, sourceType: 'module', globals: globals.browser };

export default [
  { files: ['web/**/*.js', 'web/files.mjs'], ignores: ['web/sw.js'], ...floor, languageOptions: page },
  { files: ['web/sw.js', 'web/cache-names.js'], ...floor,
    languageOptions: { ecmaVersion: 2021, sourceType: 'module', globals: globals.serviceworker } },
  { files: ['web/pack.mjs', 'web/make-page.mjs', 'web/bundle.mjs'], languageOptions: { sourceType: 'module', globals: globals.node } },
  { ignores: ['web/node_modules/'] },
];
