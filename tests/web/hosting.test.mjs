// The page on a host as a group has one: Debian's nginx with its stock types
// (no type for .webmanifest), gzip on, under a sub-path, once as installed
// and once with Cache-Control: max-age=600 on every file; and on addresses
// where it cannot be kept (plain HTTP on the local network, the one-file
// page served), where it says so.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  setUp, tearDown, openPage, closePage, keptForOffline, titleShown, waitFor, listInUse, kDefaultList, shotDir, needs,
} from './helpers.mjs';
import { rollWorks } from './frames.mjs';
import { kPlainName } from './chromium.mjs';
import { hasNginx, startNginx } from './nginx.mjs';
import {
  buildsShown, newBuild, newBuildOffered, pageTitled, reloadToTitle, withServedCopy,
} from './served.mjs';

before(setUp);
after(tearDown);

const kNoNginx = { skip: hasNginx() ? false : 'no nginx: scripts/install-deps installs it' };
// What a stopped server leaves in the console: requests that failed.
const withoutNetworkFailures = (page) => {
  page.problems = page.problems.filter((p) => !/sw\.js|net::ERR|status of 404|FetchEvent|Failed to fetch/.test(p));
};

// The page's later module loaded: a reload while it loads would cut its
// request short, which the console shows.
const loaded = (page) => page.evaluate(() => tugdice.handover().then(() => undefined));

async function withNginx(options, body) {
  const server = await startNginx(options);
  try {
    await body(server);
  } finally {
    await server.stop();
  }
}

for (const [host, options] of [['stock nginx', {}], ['nginx with max-age=600 on every file', { maxAge: true }]]) {
  describe(`the page on ${host}, under a sub-path, gzipped`, kNoNginx, () => {
    test('is kept, and plays with the server stopped', async () => {
      await withNginx(options, async (server) => {
        const page = await openPage({ url: server.url });
        await keptForOffline(page);
        await waitFor(page, async () => (await caches.keys()).some((k) => / build [0-9a-f]+$/.test(k)));
        await server.halt();
        await reloadToTitle(page);
        assert.equal(await page.title(), 'tugdice');
        await rollWorks(page, `hosting-${options.maxAge ? 'max-age' : 'stock'}`, server.folder);
        withoutNetworkFailures(page);
        await closePage(page);
      });
    });

    test('a new build, started with Start again and at each reload after, is the new build whole', async () => {
      await withNginx(options, async (server) => {
        const page = await openPage({ url: server.url });
        await keptForOffline(page);
        newBuild(server.folder, 'tugdice, a new build');
        await loaded(page);
        await reloadToTitle(page);
        await newBuildOffered(page);
        await loaded(page);
        await page.click('#new-build-start');
        await pageTitled(page, 'tugdice, a new build');
        await titleShown(page);
        const whole = { page: 'tugdice, a new build', script: 'tugdice, a new build', style: 'tugdice, a new build' };
        assert.deepEqual(await buildsShown(page), whole, 'after Start again');
        await loaded(page);
        await reloadToTitle(page);
        assert.deepEqual(await buildsShown(page), whole, 'after a reload');
        await closePage(page);
      });
    });

    test('a host\'s changed list is said, and used from the next start', async () => {
      await withNginx(options, async (server) => {
        const page = await openPage({ url: server.url });
        await keptForOffline(page);
        assert.deepEqual(await listInUse(page), Array.from(kDefaultList));
        const changed = Buffer.from('Charge\nRetreat\nHold the bridge\n');
        fs.writeFileSync(path.join(server.folder, 'art/list.txt'), changed);
        await loaded(page);
        await reloadToTitle(page);
        await newBuildOffered(page);
        assert.deepEqual(await listInUse(page), Array.from(kDefaultList), 'the start goes on with the list it began with');
        await loaded(page);
        await page.click('#new-build-start');
        await waitFor(page, () => document.readyState !== 'loading' && window.tugdice && document.getElementById('new-build').hidden);
        await titleShown(page);
        assert.deepEqual(await listInUse(page), Array.from(changed));
        await closePage(page);
      });
    });
  });
}

describe('where the page cannot be kept, it says so', () => {
  test('on plain HTTP under a name of the local network (not a secure context)', hasNginx() ? needs('plainName') : kNoNginx, async () => {
    await withNginx({}, async (server) => {
      const url = server.url.replace('127.0.0.1', kPlainName);
      const page = await openPage({ url });
      assert.equal(await page.evaluate(() => window.isSecureContext), false);
      await waitFor(page, () => !document.getElementById('keep-note').hidden);
      const note = await page.evaluate(() => document.getElementById('keep-note').textContent);
      assert.match(note, /not kept for use without the network/);
      assert.match(note, /HTTPS/);
      await page.screenshot({ path: path.join(shotDir, 'hosting-plain-http.png') });
      await closePage(page);
    });
  });

  test('the one-file page served names the folder\'s address', async () => {
    await withServedCopy(async (server) => {
      const page = await openPage({ url: new URL('tugdice.html', server.url).href });
      await waitFor(page, () => !document.getElementById('keep-note').hidden);
      const note = await page.evaluate(() => document.getElementById('keep-note').textContent);
      assert.ok(note.includes(server.url), note);
      assert.equal(await page.evaluate(async () => Boolean(await navigator.serviceWorker.getRegistration())), false);
      await closePage(page);
    });
  });
});
