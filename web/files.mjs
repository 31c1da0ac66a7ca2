// The page's build, named once. pack.mjs makes the build's list of files
// from this (with what esbuild writes for the scripts, and each file's
// digest), and writes it into the service worker, the page and the one-file
// tugdice.html; the page's scripts import the names they fetch from here.
// A module the page's scripts import needs no line here: the bundle takes it.

// The default art beside the program, from the repository's art/: the page
// fetches it into the program's files (the list the panel's default).
export const kArt = ['blank.PNG', 'draw.PNG', 'arrow.PNG', 'list.txt'];
// The program: its script (emscripten's), and its WebAssembly built with
// SIMD and without it, for older engines.
export const kProgram = 'tugdice.js';
export const kSimdBuild = 'tugdice.wasm';
export const kPlainBuild = 'tugdice-nosimd.wasm';
// The page's own scripts, esbuild's entry points: page.js at once, the
// others as the page imports them (handover.js once it has loaded or the
// commands panel opens).
export const kPageScript = 'page.js';
export const kLaterScripts = ['handover.js'];
// The page's other files, from web/ as they are; a folder takes all its files.
export const kStatic = ['index.html', 'page.css', 'manifest.webmanifest', 'icons/'];
// Each library from the npm registry: where npm puts it, and its name in the
// folder (the served page fetches it when first needed; the one-file page
// has it inline).
export const kLibraries = [['node_modules/qrcode-generator/dist/qrcode.js', 'qrcode.js']];
