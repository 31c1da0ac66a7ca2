// The page for everyone: axe-core's rules, injected into the page, find no
// violation in any state the page can be in: the title, the board, the
// commands panel, a link's offer, and each of the page's messages. The
// messages come from a server of the test's own that answers for the
// program as a bad network or an old browser would have it, so that every
// engine reaches each of them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import axe from 'axe-core';
import {
  setUp,
  tearDown,
  webDir,
  shotDir,
  baseUrl,
  newPage,
  titleShown,
  closePage,
  waitFor,
  leaveTitle,
  openCommands,
} from './helpers.mjs';
import { serveWith } from './served.mjs';

before(setUp);
after(tearDown);

// WebAssembly that does not compile (an engine too old for the program's),
// and WebAssembly that compiles but cannot be made an instance of: it asks
// for an import (x.y) the program does not give.
const kHeader = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0];
const kNotCompiling = Buffer.from([...kHeader, 1, 4, 1, 0x60, 0, 9]);
const kNotLinking = Buffer.from([...kHeader, 1, 4, 1, 0x60, 0, 0, 2, 7, 1, 1, 0x78, 1, 0x79, 0, 0]);
const wasm = (bytes) => (r) => r.writeHead(200, { 'Content-Type': 'application/wasm' }).end(bytes);

// A message, as the page shows it: its phase, and its text visible.
const message = (phase) => async (page) => {
  await waitFor(page, (p) => window.tugdice && tugdice.phase === p &&
    document.getElementById('message').getClientRects().length > 0, phase);
};

// Each state: how a new page reaches it; for a message, how the server
// answers for the program (served as is without), or the page opened from disk.
const kStates = [
  { name: 'the title', reach: titleShown },
  { name: 'the board', reach: (page) => titleShown(page).then(() => leaveTitle(page)) },
  { name: 'the commands panel', reach: (page) => titleShown(page).then(() => openCommands(page)) },
  {
    name: 'a link\'s offer',
    fragment: '#list=SGVsbG8',
    reach: (page) => titleShown(page).then(() => waitFor(page, () => !document.getElementById('link-offer').hidden)),
  },
  {
    name: 'ended, with Start again',
    reach: async (page) => {
      await titleShown(page);
      await leaveTitle(page);
      await page.keyboard.press('Escape');
      await message('ended')(page);
    },
  },
  { name: 'too old', program: wasm(kNotCompiling), reach: message('too-old') },
  {
    name: 'no network',
    program: (r) => r.writeHead(503, { 'Content-Type': 'text/html' }).end('<h1>busy</h1>'),
    reach: message('no-network'),
  },
  // Taken, never answered: said after some seconds, the page still loading.
  { name: 'still fetching', program: () => {}, reach: message('loading') },
  { name: 'stopped', program: wasm(kNotLinking), reach: message('failed') },
  { name: 'opened from disk', fromDisk: true, reach: message('from-disk') },
];

// axe-core's violations on the page as it is now, one line each.
async function violations(page) {
  await page.evaluate((source) => { (0, eval)(source); }, axe.source);
  return page.evaluate(() => axe.run().then((r) => r.violations.map((v) =>
    `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)));
}

describe('the page for everyone', () => {
  for (const state of kStates) {
    test(`axe-core finds no violation: ${state.name}`, async () => {
      const server = state.program ? await serveWith((file, r) => file.endsWith('.wasm') && (state.program(r), true)) : null;
      try {
        const url = state.fromDisk ? pathToFileURL(path.join(webDir, 'index.html')).href
          : `${server ? server.url : baseUrl}${state.fragment || ''}`;
        const page = await newPage({ origin: url });
        await page.goto(url);
        await state.reach(page);
        await page.screenshot({ path: path.join(shotDir, `audit-${state.name.replace(/\W+/g, '-')}.png`) });
        assert.deepEqual(await violations(page), [], state.name);
        // A page that ran as it should shows no error; the others show theirs.
        if (server || state.fromDisk) await page.close();
        else await closePage(page);
      } finally {
        if (server) await server.stop();
      }
    });
  }
});
