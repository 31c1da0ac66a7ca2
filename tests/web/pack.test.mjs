// How the page's folder is made (web/make-page.mjs, web/pack.mjs), apart from
// any browser: a file added to the page in its one place, web/files.mjs, is
// in the folder and in the build's list of files the worker keeps, with its
// digest; nothing else needs to name it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root } from './chromium.mjs';

const webDir = path.join(root, 'build/web');

// The build's list of files, as pack.mjs writes it into the worker.
const listIn = (folder) => JSON.parse(fs.readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/^const kBuild = (.*);$/m)[1]);

// Every file of a folder, the worker and the one-file page aside.
const filesOf = (folder) => fs.readdirSync(folder, { recursive: true })
  .filter((f) => fs.statSync(path.join(folder, f)).isFile() && !['sw.js', 'tugdice.html'].includes(f)).sort();

describe('the page\'s folder', () => {
  test('a file added to web/files.mjs alone is made, kept by the worker and known by its digest', () => {
    const top = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-pack-'));
    try {
      // A copy of the sources, the program as built, and a new file of the page.
      const source = path.join(top, 'web');
      fs.cpSync(path.join(root, 'web'), source, { recursive: true, filter: (f) => !f.includes('node_modules') });
      fs.symlinkSync(path.join(root, 'web/node_modules'), path.join(source, 'node_modules'));
      fs.cpSync(path.join(root, 'art'), path.join(top, 'art'), { recursive: true });
      const folder = path.join(top, 'out');
      fs.mkdirSync(folder);
      for (const f of ['tugdice.js', 'tugdice.wasm', 'tugdice-nosimd.wasm']) fs.copyFileSync(path.join(webDir, f), path.join(folder, f));
      fs.writeFileSync(path.join(source, 'rules.txt'), 'how to play\n');
      const table = path.join(source, 'files.mjs');
      fs.writeFileSync(table, fs.readFileSync(table, 'utf8').replace("'page.css',", "'page.css', 'rules.txt',"));

      for (const step of ['make-page.mjs', 'pack.mjs']) execFileSync('node', [path.join(source, step), source, folder]);
      const { files, digests } = listIn(folder);
      assert.ok(files.includes('rules.txt'), 'the worker keeps it');
      assert.match(digests['rules.txt'], /^[0-9a-f]{64}$/);
      assert.deepEqual(files.filter((f) => f !== './').sort(), filesOf(folder), 'the folder is what the worker keeps');
    } finally {
      fs.rmSync(top, { recursive: true, force: true });
    }
  });
});
