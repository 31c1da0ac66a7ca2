// The service worker's install, activation and answers in a model of the
// browser (worker-model.mjs), case by case: the hosts, stores and races a
// browser test cannot force.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Model, at, cacheOf, makeBuild, kScope } from './worker-model.mjs';

const text = async (response) => (response ? response.text() : null);
const kStateCache = `tugdice ${kScope} state`;

describe('the service worker, modelled', () => {
  test('a stock server\'s types: the manifest as application/octet-stream, scripts as application/javascript', async () => {
    const model = new Model();
    const a = makeBuild('a');
    a.files['manifest.webmanifest'].type = 'application/octet-stream';
    a.files['tugdice.wasm'].type = 'application/octet-stream';
    await model.installed(a);
    assert.deepEqual(await model.wholeBuilds(), [cacheOf(a)]);
    assert.equal(await model.newest(), cacheOf(a));
  });

  test('a file of the build answered as another type with another body is still refused', async () => {
    const model = new Model();
    const a = makeBuild('a');
    await model.installed(a);
    const b = makeBuild('b');
    model.serve(b);
    model.server.files['page.js'] = { body: '<!doctype html><title>Sign in</title>', type: 'text/html' };
    await assert.rejects(model.worker(b).install());
    assert.deepEqual(await model.wholeBuilds(), [cacheOf(a)]);
  });

  // Each: what is damaged, and what the next install and start make of it.
  for (const [what, damage] of [
    ['the newest build\'s entry cannot be read', async (model) => {
      (await model.caches.open(kStateCache)).entries.get(at('.tugdice/newest')).damaged = true;
    }],
    ['the newest build\'s entry names no build', async (model) => {
      await (await model.caches.open(kStateCache)).put(at('.tugdice/newest'), new Response('not a build {'));
    }],
  ]) {
    test(`a damaged state entry (${what}) is dropped: installs and starts go on`, async () => {
      const model = new Model();
      const a = makeBuild('a');
      const worker = await model.installed(a);
      await damage(model);
      model.server.down = true;
      assert.match(await text(await worker.start('p1')), /<title>a</);
      model.server.down = false;
      const b = makeBuild('b');
      model.serve(b);
      await model.worker(b).install();
      assert.equal(await model.newest(), cacheOf(b));
    });
  }

  test('a kept file that cannot be read is answered from the network, and the build is kept again at the next start', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const worker = await model.installed(a);
    await worker.start('p1');
    (await model.caches.open(cacheOf(a))).entries.get(at('page.js')).damaged = true;
    assert.equal(await text(await worker.get('p1', 'page.js')), a.files['page.js'].body);
    assert.deepEqual(await model.wholeBuilds(), [], 'no longer whole');
    await worker.start('p2'); // online: kept again
    assert.deepEqual(await model.wholeBuilds(), [cacheOf(a)]);
    model.server.down = true;
    await worker.start('p3');
    assert.equal(await text(await worker.get('p3', 'page.js')), a.files['page.js'].body);
  });

  test('with every build gone from the store, the next start online keeps one again', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const worker = await model.installed(a);
    await model.caches.delete(cacheOf(a));
    await worker.start('p1');
    assert.deepEqual(await model.wholeBuilds(), [cacheOf(a)]);
    model.server.down = true;
    assert.match(await text(await worker.start('p2')), /<title>a</);
  });

  test('what the worker answers is never for the browser\'s own caches to keep, whatever the server said', async () => {
    const model = new Model();
    model.server.headers = { 'Cache-Control': 'max-age=600' };
    const a = makeBuild('a');
    const worker = await model.installed(a);
    for (const answer of [await worker.start('p1'), await worker.get('p1', 'page.js'), await worker.get('p1', 'page.css?v=1')]) {
      assert.equal(answer.headers.get('Cache-Control'), 'no-cache');
    }
  });

  test('a tidy-up that an install finishes in the middle of leaves the new build whole', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const old = await model.installed(a);
    await old.start('p1');
    const b = makeBuild('b');
    model.serve(b);
    // The page's first file sets off the tidy-up; as it lists the caches,
    // the new build's install runs to its end.
    model.hold('caches.keys', () => model.worker(b).install());
    await old.get('p1', 'page.js');
    assert.equal(await model.newest(), cacheOf(b));
    assert.ok((await model.wholeBuilds()).includes(cacheOf(b)), 'the new build is kept');
    model.server.down = true;
    assert.match(await text(await old.start('p2')), /<title>b</);
  });

  test('the worker in charge answers a file only the newer build has, from that build, offline', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const old = await model.installed(a);
    const b = makeBuild('b', { 'extra.js': { body: 'window.extra = true;', type: 'text/javascript' } });
    model.serve(b);
    await model.worker(b).install(); // waiting: the old worker stays in charge
    model.server.down = true;
    assert.match(await text(await old.start('p1')), /<title>b</);
    assert.equal(await text(await old.get('p1', 'extra.js')), 'window.extra = true;');
    assert.equal(await text(await old.get('p1', 'page.js')), b.files['page.js'].body);
  });

  test('a host\'s changed list is looked at aside at a start, said to the page, and used from the next start', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const worker = await model.installed(a);
    await worker.start('p1');
    assert.equal(await text(await worker.get('p1', 'art/list.txt')), 'Advance\nHold\n');
    model.server.files['art/list.txt'] = { body: 'Charge\nRetreat\n', type: 'text/plain' };
    await worker.start('p2');
    assert.equal(await text(await worker.get('p2', 'art/list.txt')), 'Advance\nHold\n', 'the start goes on with the kept list');
    assert.deepEqual(model.pages.get('p2'), [{ tugdice: 'new-build' }], 'the page is told');
    model.server.down = true;
    await worker.start('p3');
    assert.equal(await text(await worker.get('p3', 'art/list.txt')), 'Charge\nRetreat\n');
    assert.deepEqual(model.pages.get('p3'), [], 'nothing new to tell');
  });

  test('an unchanged list is asked for with its validator, and nothing is said', async () => {
    const model = new Model();
    const a = makeBuild('a');
    const worker = await model.installed(a);
    await worker.start('p1');
    await worker.get('p1', 'page.js');
    assert.deepEqual(model.pages.get('p1'), []);
    assert.equal(model.server.asked.filter((f) => f.endsWith('art/list.txt')).length, 2, 'the install, and the look');
  });
});
