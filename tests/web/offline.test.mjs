// The page kept for use without the network, in each engine, served by a
// server of the test's own that can misbehave as bad networks do: accept
// and never answer, answer 503, answer everything with a sign-in page (a
// hotel's or a train's portal), or stop. Once the page was kept, it starts
// from what was kept whatever the network does; a new build is taken whole
// or not at all, and used from the next start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {
  setUp,
  tearDown,
  webDir,
  shotDir,
  newPage,
  titleShown,
  openPage,
  closePage,
  waitFor,
  keptForOffline,
  reloadPage,
  leaveTitle,
  messageShown,
} from './helpers.mjs';
import { rollWorks } from './frames.mjs';
import {
  kSignIn, answerWhere, withServedCopy, newBuild, reloadToTitle, pageTitled, keptBuilds, newBuildOffered, until, installSettled,
} from './served.mjs';

before(setUp);
after(tearDown);

describe('the page kept for use without the network', () => {
  test('the worker keeps every file of the build, and knows each of the program\'s own by its digest', () => {
    const worker = fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8');
    // The build's list of files, as pack.mjs writes it into the worker.
    const { files: kept, digests } = JSON.parse(worker.match(/^const kBuild = (.*);$/m)[1]);
    // Every file of the folder but the worker itself and the one-file page.
    const built = fs.readdirSync(webDir, { recursive: true })
      .filter((f) => fs.statSync(path.join(webDir, f)).isFile() && !['sw.js', 'tugdice.html'].includes(f));
    assert.deepEqual(kept.filter((f) => f !== './').sort(), built.sort());
    const code = built.filter((f) => /\.(html|js|css|wasm)$/.test(f));
    assert.deepEqual(code.filter((f) => !digests[f]), [], 'files without a digest');
  });

  test('a first visit, the page and all the worker keeps (both builds of the program, the default art), downloads under 1 MB', async (t) => {
    await withServedCopy(async (server) => {
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      assert.ok(server.asked['tugdice.wasm'] > 0 && server.asked['tugdice-nosimd.wasm'] > 0, 'both builds kept');
      // The build the page fetched is handed to the worker, not asked for again.
      const build = await page.evaluate(() => tugdice.build);
      assert.equal(server.asked[build], 1, `${build} asked for ${server.asked[build]} times`);
      assert.deepEqual(await page.evaluate(() => caches.keys().then((k) => k.filter((n) => n.endsWith(' offered')))), [],
        'nothing left offered once the worker has taken it');
      t.diagnostic(`a first visit downloads ${server.bytes} bytes`);
      assert.ok(server.bytes < 1_000_000, `a first visit downloads ${server.bytes} bytes`);
      await closePage(page);
    });
  });

  test('a program the page offers the worker that is not of the worker\'s build is fetched afresh instead', async () => {
    await withServedCopy(async (server, folder) => {
      // The page's first fetch of the program gets the other build (a build
      // that changed on the server between the page and its worker): it
      // runs, but the worker keeps the one its digest names.
      const build = path.join(folder, 'tugdice.wasm');
      const other = fs.readFileSync(path.join(folder, 'tugdice-nosimd.wasm'));
      server.answer = (f, response) => {
        if (f !== 'tugdice.wasm' || server.asked[f] > 1) return false;
        response.writeHead(200, { 'Content-Type': 'application/wasm' }).end(other);
        return true;
      };
      const page = await openPage({ url: server.url });
      assert.equal(await page.evaluate(() => tugdice.build), 'tugdice.wasm');
      await keptForOffline(page);
      assert.equal(server.asked['tugdice.wasm'], 2, 'asked again by the worker');
      const [kept] = await keptBuilds(page);
      const digest = await page.evaluate(async (name) => {
        const bytes = await (await caches.match('tugdice.wasm', { cacheName: name })).arrayBuffer();
        return Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)), (b) => b.toString(16).padStart(2, '0')).join('');
      }, kept);
      assert.equal(digest, crypto.createHash('sha256').update(fs.readFileSync(build)).digest('hex'));
      await closePage(page);
    });
  });

  for (const mode of ['hang', '503', 'portal']) {
    test(`once kept, a reload shows the title without waiting on the server, and a Roll works with a server that ${
      { hang: 'never answers', 503: 'answers 503', portal: 'answers with a sign-in page' }[mode]}`, async (t) => {
      await withServedCopy(async (server, folder) => {
        const page = await openPage({ url: server.url });
        await keptForOffline(page);
        // A worker that waited on the network would never show the title, or
        // only after a time-out of seconds; a reload with the server answering
        // shows what this machine takes right now, however busy it is.
        const usual = await reloadToTitle(page);
        server.mode = mode;
        const took = await reloadToTitle(page);
        t.diagnostic(`the title ${took} ms after the reload (${usual} ms with the server answering)`);
        assert.ok(took < Math.max(2000, 3 * usual), `the title after ${took} ms, against ${usual} ms with the server answering`);
        assert.equal(await page.title(), 'tugdice');
        await rollWorks(page, `offline-${mode}`, folder);
        // What the browser asked of the network (the worker's script) failed
        // or never came; nothing the page shows.
        page.problems = page.problems.filter((p) => !/sw\.js|status of 503|net::ERR/.test(p));
        await closePage(page);
      });
    });
  }

  test('a reload and a second visit work with the server stopped; a picture the server lacks is missing offline ' +
    'too, and keeps nothing else from being kept', async () => {
    await withServedCopy(async (server, folder) => {
      fs.rmSync(path.join(folder, 'art', 'draw.PNG'));
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      await server.stop();
      await reloadPage(page);
      assert.equal(await page.title(), 'tugdice');
      assert.deepEqual(await page.evaluate(() => Promise.all(['blank.PNG', 'arrow.PNG', 'list.txt']
        .map((n) => fetch(`art/${n}`).then((r) => r.status, (e) => String(e))))), [200, 200, 200], 'the art is kept');
      await rollWorks(page, 'offline-board', folder);
      const url = page.url();
      const missing = (p) => !/draw\.PNG|status of 404|net::ERR_FAILED/.test(p); // the picture left out
      page.problems = page.problems.filter(missing);
      await closePage(page);

      const again = await openPage({ url });
      await leaveTitle(again);
      again.problems = again.problems.filter(missing);
      await closePage(again);
    });
  });

  test('a new build is taken whole in the background and used from the next start', async () => {
    await withServedCopy(async (server, folder) => {
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      const [first] = await keptBuilds(page);
      newBuild(folder, 'tugdice, a new build');
      await reloadToTitle(page);
      assert.equal(await page.title(), 'tugdice', 'the kept build, at once');
      await newBuildOffered(page);
      const offer = await page.evaluate(() => document.getElementById('new-build').textContent.replace(/\s+/g, ' ').trim());
      assert.equal(offer, 'A new version is ready — Start again');
      await page.screenshot({ path: path.join(shotDir, 'new-build-offer.png') });
      await page.click('#new-build-start');
      await pageTitled(page, 'tugdice, a new build');
      await titleShown(page);
      assert.equal(await page.title(), 'tugdice, a new build');
      // The build before let go, once no page uses it.
      await until(async () => {
        const kept = await keptBuilds(page);
        return kept.length === 1 && kept[0] !== first;
      }, 'the build before let go');
      // And it is what is kept: with the network gone, the new build.
      server.mode = 'hang';
      await reloadToTitle(page);
      assert.equal(await page.title(), 'tugdice, a new build');
      page.problems = page.problems.filter((p) => !/sw\.js|net::ERR/.test(p));
      await closePage(page);
    });
  });

  // A new build on the server of which one file is not what it should be:
  // the build is not taken, the kept one goes on; once the server has it
  // whole, it is taken.
  const kBroken = [
    ['a .wasm answered 503', 'tugdice-nosimd.wasm', (r) => r.writeHead(503, { 'Content-Type': 'text/html' }).end('<h1>busy</h1>')],
    ['a script answered with a sign-in page', 'page.js', (r) => r.writeHead(200, { 'Content-Type': 'text/html' }).end(kSignIn)],
    ['a .wasm answered with HTML', 'tugdice.wasm', (r) => r.writeHead(200, { 'Content-Type': 'text/html' }).end(kSignIn)],
    ['a script of another build', 'handover.js', (r) => r.writeHead(200, { 'Content-Type': 'text/javascript' }).end('// another build\n')],
    ['the page redirected to a portal', 'index.html', (r) => r.writeHead(302, { Location: '/signin.html' }).end()],
  ];
  test('a new build with a file that is an error, a sign-in page, a redirect or of another build is not taken', async () => {
    await withServedCopy(async (server, folder) => {
      const page = await openPage({ url: server.url });
      await keptForOffline(page);
      const kept = await keptBuilds(page);
      for (const [what, file, answer] of kBroken) {
        newBuild(folder, `tugdice, ${what}`);
        server.asked = {};
        server.answer = answerWhere((f) => f === file, answer);
        await reloadToTitle(page);
        assert.equal(await page.title(), 'tugdice', what);
        await until(() => server.asked[file] > 0, `${what}: the worker asks for ${file}`);
        await installSettled(page);
        assert.deepEqual(await keptBuilds(page), kept, `${what}: the kept build stays`);
        await reloadToTitle(page);
        assert.equal(await page.title(), 'tugdice', `${what}: the kept build, at the next start too`);
        assert.equal(await page.evaluate(() => document.getElementById('new-build').hidden), true);
      }
      server.answer = null;
      newBuild(folder, 'tugdice, whole');
      await reloadToTitle(page);
      await newBuildOffered(page);
      await reloadToTitle(page);
      assert.equal(await page.title(), 'tugdice, whole');
      page.problems = page.problems.filter((p) => !/sw\.js|status of (503|404)|net::ERR/.test(p));
      await closePage(page);
    });
  });

  // The page itself came (from the server), but nothing else can: it says
  // so in plain words rather than staying blank.
  for (const [what, answer] of [
    ['refuses', (r) => r.socket.destroy()],
    ['answers 503', (r) => r.writeHead(503, { 'Content-Type': 'text/html' }).end('<h1>Service unavailable</h1>')],
    ['answers with a sign-in page', (r) => r.writeHead(200, { 'Content-Type': 'text/html' }).end(kSignIn)],
  ]) {
    test(`a first visit whose program cannot be fetched (the server ${what}) says the network is down`, async () => {
      await withServedCopy(async (server) => {
        server.answer = answerWhere((f) => /\.wasm$/.test(f), answer);
        const page = await newPage({ origin: server.url });
        await page.goto(server.url);
        await waitFor(page, () => window.tugdice && tugdice.phase === 'no-network');
        const shown = await messageShown(page);
        assert.equal(shown.visible, true);
        assert.match(shown.text, /could not fetch its program/);
        await page.close(); // the failed requests are the point
      });
    });
  }

  test('a first visit whose program never comes (the server takes the request and never answers) says so', async () => {
    await withServedCopy(async (server) => {
      server.answer = (f) => /\.wasm$/.test(f); // taken, never answered
      const page = await newPage({ origin: server.url });
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      await waitFor(page, () => !document.getElementById('message').hidden);
      const shown = await page.evaluate(() => [tugdice.phase, document.getElementById('message-text').textContent]);
      assert.equal(shown[0], 'loading');
      assert.match(shown[1], /still fetching its program: the network is slow, or not answering/);
      await page.close();
    });
  });
});
