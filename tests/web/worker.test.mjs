// The service worker against what can go wrong around it: a device clock
// that was ahead, a server rolled back, caches of other pages and scripts on
// the same origin (a damaged one, another copy of tugdice under another
// path, caches of earlier builds), art the server lacked at an install, a
// store that fills up during one; and a first visit whose scripts cannot be
// had (a missing file, a network's sign-in page in their place).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  setUp, tearDown, webDir, shotDir, newPage, titleShown, openPage, closePage, waitFor, keptForOffline,
  listInUse, kDefaultList, needs,
} from './helpers.mjs';
import { rollWorks } from './frames.mjs';
import {
  kSignIn, answerWhere, openKept, withServedCopy, newBuild, newBuildWithFile, reloadToTitle, pageTitled, keptBuilds, newBuildOffered, until,
} from './served.mjs';

before(setUp);
after(tearDown);

// The new build the page offers, started with its button.
async function startNewBuild(page, title) {
  await reloadToTitle(page);
  await newBuildOffered(page);
  await page.click('#new-build-start');
  await pageTitled(page, title);
  await titleShown(page);
}

// Waits until the worker keeps one build, not `old`.
const onlyNewBuildKept = (page, old) => until(async () => {
  const kept = await keptBuilds(page);
  return kept.length === 1 && kept[0] !== old;
}, `the build ${old} let go`);

// The caches on the origin, each with the addresses of its entries.
const cachesOnOrigin = (page) => page.evaluate(async () => {
  const all = {};
  for (const name of await caches.keys()) all[name] = (await (await caches.open(name)).keys()).map((r) => r.url).sort();
  return all;
});

// Caches put on the origin from the page: {name: {address: body}}, the
// addresses relative to `base`.
const putCaches = (page, base, made) => page.evaluate(async (base, made) => {
  for (const [name, entries] of Object.entries(made)) {
    const cache = await caches.open(name);
    for (const [url, body] of Object.entries(entries)) await cache.put(new URL(url, base).href, new Response(body));
  }
}, base, made);

// What the network failing does not show: requests that failed or never came.
const withoutNetworkFailures = (page) => {
  page.problems = page.problems.filter((p) => !/sw\.js|status of (503|404)|net::ERR|FetchEvent/.test(p));
};

describe('the service worker', () => {
  test('a build kept while the device\'s clock was ahead gives way to the next build', async () => {
    await withServedCopy(async (server, folder) => {
      const { page, first } = await openKept(server.url);
      // A clock ten years ahead at the install, set right since.
      await page.evaluate(async (name) => {
        const ahead = JSON.stringify({ missing: [], at: Date.now() + 10 * 365 * 86_400_000 });
        await (await caches.open(name)).put('.tugdice/complete', new Response(ahead,
          { headers: { 'Content-Type': 'application/json' } }));
      }, first);
      newBuild(folder, 'tugdice, a new build');
      await startNewBuild(page, 'tugdice, a new build');
      await onlyNewBuildKept(page, first);
      await reloadToTitle(page);
      assert.equal(await page.title(), 'tugdice, a new build');
      await closePage(page);
    });
  });

  test('a server rolled back to a build before is followed, while a page on each build keeps its own', needs('tabs'), async () => {
    await withServedCopy(async (server, folder) => {
      const older = await openPage({ url: server.url });
      await keptForOffline(older);
      const saved = ['index.html', 'sw.js'].map((f) => [f, fs.readFileSync(path.join(folder, f))]);
      newBuild(folder, 'tugdice, a new build');
      await reloadToTitle(older);
      await newBuildOffered(older);
      assert.equal(await older.title(), 'tugdice');
      const newer = await openPage({ url: server.url });
      assert.equal(await newer.title(), 'tugdice, a new build');
      // Each page goes on with its own build: neither is let go.
      const both = await keptBuilds(newer);
      assert.equal(both.length, 2);
      const ownPage = (p) => p.evaluate(() => fetch('index.html').then((r) => r.text())
        .then((t) => t.match(/<title>([^<]*)/)[1]));
      assert.equal(await ownPage(older), 'tugdice');
      assert.equal(await ownPage(newer), 'tugdice, a new build');
      // The server goes back to the build before; the page on the newer one
      // is offered it, and starts it.
      for (const [f, bytes] of saved) fs.writeFileSync(path.join(folder, f), bytes);
      await startNewBuild(newer, 'tugdice');
      await until(async () => (await keptBuilds(newer)).length === 1, 'the newer build let go');
      assert.equal(await ownPage(older), 'tugdice');
      await reloadToTitle(newer);
      assert.equal(await newer.title(), 'tugdice');
      await closePage(older);
      await closePage(newer);
    });
  });

  test('a file only the new build has is served from it offline, while the worker before is still in charge', async () => {
    await withServedCopy(async (server, folder) => {
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      newBuildWithFile(folder, 'tugdice, a new build', 'rules.txt', 'How to play\n');
      await startNewBuild(page, 'tugdice, a new build');
      // The page only ever reloaded: the new worker waits, the one before serves.
      assert.equal(await page.evaluate(async () => Boolean((await navigator.serviceWorker.getRegistration()).waiting)), true,
        'the new worker waits');
      server.mode = '503';
      const got = await page.evaluate(() => fetch('rules.txt').then((r) => r.text().then((t) => `${r.status} ${t}`), (e) => String(e)));
      assert.equal(got, '200 How to play\n');
      withoutNetworkFailures(page);
      await closePage(page);
    });
  });

  test('caches of other scripts on the origin are left alone, a damaged one among them, and one no install finished is removed', async () => {
    await withServedCopy(async (server, folder) => {
      const { page, first } = await openKept(server.url);
      const scope = new URL(server.url).href;
      const others = {
        'tugdice-damaged': { './': '<!doctype html><title>damaged</title>', '.tugdice/complete': 'not JSON {' },
        'another-app': { 'data.json': '{"kept": true}' },
      };
      await putCaches(page, server.url, { ...others, [`tugdice ${scope} build 0123456789abcdef`]: { 'index.html': 'half' } });
      const theirs = Object.fromEntries(Object.entries(await cachesOnOrigin(page)).filter(([n]) => n in others));
      assert.equal(await reloadToTitle(page) < 10_000, true);
      assert.equal(await page.title(), 'tugdice');
      newBuild(folder, 'tugdice, a new build');
      await startNewBuild(page, 'tugdice, a new build');
      await onlyNewBuildKept(page, first);
      const after = await cachesOnOrigin(page);
      assert.deepEqual(Object.fromEntries(Object.entries(after).filter(([n]) => n in others)), theirs);
      await closePage(page);
    });
  });

  test('two copies of the page on one origin, under two paths, each keep their own build', async () => {
    await withServedCopy(async (server, folder) => {
      for (const copy of ['one', 'two']) fs.cpSync(webDir, path.join(folder, copy), { recursive: true });
      const [one, two] = ['one/', 'two/'].map((p) => new URL(p, server.url).href);
      const page = await openPage({ url: one });
      await keptForOffline(page);
      await page.goto(two);
      await titleShown(page);
      await keptForOffline(page);
      newBuild(path.join(folder, 'two'), 'tugdice, two');
      await startNewBuild(page, 'tugdice, two');
      // With the network gone, each copy starts from what it kept.
      server.mode = 'hang';
      for (const [url, title] of [[one, 'tugdice'], [two, 'tugdice, two']]) {
        await page.goto(url, { waitUntil: 'domcontentloaded' });
        await titleShown(page);
        assert.equal(await page.title(), title);
      }
      await rollWorks(page, 'worker-two-copies', path.join(folder, 'two'));
      withoutNetworkFailures(page);
      await closePage(page);
    });
  });

  test('caches of earlier builds of this page are removed once a worker of this one is in charge; another path\'s are left alone', async () => {
    await withServedCopy(async (server) => {
      const page = await newPage({ origin: server.url });
      await page.goto(new URL('art/list.txt', server.url).href);
      const complete = JSON.stringify({ missing: [], at: Date.now() });
      const ownOld = {
        'tugdice-0123456789abcdef': { './': 'old', 'page.js': 'old', '.tugdice/complete': complete },
        'tugdice-state': { '.tugdice/current': 'tugdice-0123456789abcdef' },
      };
      const othersOld = {
        'tugdice-fedcba9876543210': { '/other/': 'other', '/other/.tugdice/complete': complete },
        'tugdice-offered': { 'tugdice.wasm': 'mine', '/other/tugdice.wasm': 'theirs' },
      };
      await putCaches(page, server.url, { ...ownOld, ...othersOld });
      await page.goto(server.url);
      await titleShown(page);
      await keptForOffline(page);
      await waitFor(page, (names) => caches.keys().then((k) => !names.some((n) => k.includes(n))), Object.keys(ownOld));
      const left = await cachesOnOrigin(page);
      for (const name of Object.keys(othersOld)) assert.ok(left[name], `${name} left alone`);
      await reloadToTitle(page);
      assert.equal(await page.title(), 'tugdice');
      // (The plain-text page asks for a /favicon.ico the server does not have.)
      page.problems = page.problems.filter((p) => !/status of 404/.test(p));
      await closePage(page);
    });
  });

  test('art the server lacked at the install is asked of the network again, kept once it has it, and missing only offline while it has not', async () => {
    await withServedCopy(async (server) => {
      const lacking = ['art/list.txt', 'art/draw.PNG'];
      const notFound = (r) => r.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      server.answer = answerWhere((f) => lacking.includes(f), notFound);
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      assert.deepEqual(await listInUse(page), []);
      server.answer = answerWhere((f) => f === 'art/draw.PNG', notFound); // the list deployed
      await reloadToTitle(page);
      assert.deepEqual(await listInUse(page), Array.from(kDefaultList));
      // (Put aside by the worker as it looked at the art, for the next start.)
      await waitFor(page, () => caches.keys().then((k) => k.some((n) => n.endsWith(' art aside'))));
      // A network that never answers: the list, kept since, comes; the
      // picture is missing, after a wait.
      server.mode = 'hang';
      const took = await reloadToTitle(page);
      assert.ok(took < 20_000, `the title after ${took} ms`);
      assert.deepEqual(await listInUse(page), Array.from(kDefaultList));
      withoutNetworkFailures(page);
      await closePage(page);
    });
  });

  test('an install that fills the store leaves no part of its build, and the next install keeps it whole', needs('cdp'), async () => {
    await withServedCopy(async (server) => {
      const page = await newPage({ origin: server.url });
      const cdp = await page.createCDPSession();
      const origin = new URL(server.url).origin;
      // Room for the page's own copy of the program, not for the whole build.
      await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 300_000 });
      await page.goto(server.url);
      await titleShown(page);
      await until(() => server.asked['tugdice-nosimd.wasm'] > 0, 'the worker asks for the build');
      await waitFor(page, async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return !r || (!r.installing && !r.waiting && !r.active);
      });
      assert.deepEqual(await keptBuilds(page), [], 'nothing of the build is left');
      await cdp.send('Storage.overrideQuotaForOrigin', { origin });
      await cdp.detach();
      await reloadToTitle(page);
      await keptForOffline(page);
      assert.equal((await keptBuilds(page)).length, 1);
      server.mode = 'hang';
      await reloadToTitle(page);
      withoutNetworkFailures(page);
      page.problems = page.problems.filter((p) => !/QuotaExceeded|quota/i.test(p));
      await closePage(page);
    });
  });

  test('with its kept build gone, a start online keeps it again; gone again and no network, a start shows the page\'s own message, not the browser\'s error page', async () => {
    await withServedCopy(async (server) => {
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      const dropKept = async () => page.evaluate(async (names) => { for (const n of names) await caches.delete(n); }, await keptBuilds(page));
      await dropKept();
      // From the network while it answers, and kept again meanwhile.
      await reloadToTitle(page);
      await until(async () => (await keptBuilds(page)).length === 1, 'the build kept again');
      await dropKept();
      server.answer = (f, response) => {
        response.socket.destroy();
        return true;
      };
      await page.reload({ waitUntil: 'domcontentloaded' }).catch(() => {});
      await waitFor(page, () => /could not open/.test(document.body ? document.body.textContent : ''));
      await page.screenshot({ path: path.join(shotDir, 'worker-unreachable.png') });
      await page.close();
    });
  });
});

describe('a first visit whose scripts cannot be had', () => {
  const kSignInPage = (r) => r.writeHead(200, { 'Content-Type': 'text/html' }).end(kSignIn);
  const kMissing = (r) => r.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
  for (const [what, file, answer] of [
    ['a sign-in page in place of tugdice.js', 'tugdice.js', kSignInPage],
    ['a sign-in page in place of page.js', 'page.js', kSignInPage],
    ['tugdice.js missing', 'tugdice.js', kMissing],
    ['page.js missing', 'page.js', kMissing],
  ]) {
    test(`${what}: the page says it could not fetch it`, async () => {
      await withServedCopy(async (server) => {
        server.answer = answerWhere((f) => f === file, answer);
        const page = await newPage({ origin: server.url });
        await page.goto(server.url, { waitUntil: 'domcontentloaded' });
        await waitFor(page, () => {
          const m = document.getElementById('message');
          return !m.hidden && m.getBoundingClientRect().height > 0 && /could not fetch/.test(m.textContent);
        });
        await page.screenshot({ path: path.join(shotDir, `worker-first-visit-${file}.png`) });
        const phase = await page.evaluate(() => (window.tugdice ? tugdice.phase : null));
        assert.equal(phase, file === 'page.js' ? null : 'no-network');
        await page.close(); // the failed requests are the point
      });
    });
  }

  // The page's script stalls (taken, never answered) or comes empty (a 200
  // with nothing in it): the page's own message, not a black page, within
  // about 12 s.
  for (const [what, answer, said, facilities] of [
    ['page.js never answers', () => {}, /still fetching its page/, ['stalledLoad']],
    ['page.js comes empty', (r) => r.writeHead(200, { 'Content-Type': 'text/javascript' }).end(''), /could not fetch its page/, []],
  ]) {
    test(`${what}: the page says so within 12 s`, needs(...facilities), async () => {
      await withServedCopy(async (server) => {
        server.answer = answerWhere((f) => f === 'page.js', answer);
        const page = await newPage({ origin: server.url });
        const start = Date.now();
        // (A page whose script never comes never finishes loading.)
        page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: 60_000 }).catch(() => {});
        await until(() => page.evaluate(() => {
          const m = document.getElementById('message');
          return Boolean(m && !m.hidden && m.getBoundingClientRect().height > 0) && m.textContent;
        }).then((text) => text && said.test(text), () => false), `the page says ${said}`);
        const took = Date.now() - start;
        assert.ok(took < 15_000, `said after ${took} ms`);
        await page.screenshot({ path: path.join(shotDir, `worker-first-visit-${what.replace(/\W+/g, '-')}.png`) });
        await page.close();
      });
    });
  }
});
