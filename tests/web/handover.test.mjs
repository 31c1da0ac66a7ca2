// The list in use handed over: its link as a QR code on the screen, read
// back from a screenshot by an independent reader (zbarimg, of Debian's
// zbar-tools), the system's share sheet, and the printed card (Chromium's
// PDF, turned into a picture by poppler's pdftoppm and read by zbarimg and
// pdftotext).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  setUp,
  tearDown,
  webDir,
  shotDir,
  baseUrl,
  openPage,
  closePage,
  waitFor,
  needs,
  has,
  chooseList,
  openCommands,
  dropFile,
  dropFiles,
  kDefaultList,
  utf8,
} from './helpers.mjs';
import { decodePng, assertPlaysWith } from './frames.mjs';

before(setUp);
after(tearDown);

// The most bytes a QR code at level M holds.
const kMaxCodeBytes = 2331;

// A list's name in its link: each byte of its UTF-8 percent-encoded but
// letters, digits, - and _.
const nameField = (name) => (name === null ? '' : `&name=${[...utf8(name)].map((b) => (/[\w-]/.test(String.fromCharCode(b))
  ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase().padStart(2, '0')}`)).join('')}`);
const linkTo = (bytes, page = baseUrl, name = null) =>
  `${page}#list=${Buffer.from(bytes).toString('base64url')}${nameField(name)}`;

// The longest list whose link from `page`, with its name, a code holds: ten
// lines of letters, as long as they can be.
function longestList(page, name, extra = 0) {
  const room = kMaxCodeBytes - linkTo(Buffer.alloc(0), page, name).length;
  const bytes = Math.floor(room * 3 / 4) + extra;
  const line = Math.floor(bytes / 10);
  const lines = Array.from({ length: 10 }, (_, i) => String.fromCharCode(65 + i).repeat(line - 1));
  return utf8(`${lines.join('\n')}\n${'Z'.repeat(bytes - 10 * line)}`);
}

// What zbarimg reads in a picture: the text of its one code, or null.
function scan(file) {
  try {
    return execFileSync('zbarimg', ['--raw', '-q', file], { encoding: 'latin1' }).replace(/\n$/, '');
  } catch (e) {
    return null; // no code found
  }
}

// The code as the screen shows it: a screenshot of the window, kept as
// NAME.png, read by zbarimg; and how the code's canvas lies on the device's
// pixels, with the pixels of the screenshot within it that are neither black
// nor white (a filtered code has grey edges).
async function codeOnScreen(page, name) {
  await waitFor(page, () => !document.getElementById('code').hidden && document.getElementById('code').dataset.drawn);
  const look = await page.evaluate(() => {
    const code = document.getElementById('code');
    const r = code.getBoundingClientRect();
    const ratio = window.devicePixelRatio;
    const inWindow = r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
    return { box: [r.left, r.top, r.width, r.height].map((v) => v * ratio), size: code.width, ratio, inWindow,
      modules: Number(code.dataset.modules) };
  });
  const file = path.join(shotDir, `${name}.png`);
  const bytes = await page.screenshot();
  fs.writeFileSync(file, bytes);
  const shot = decodePng(bytes);
  // The screenshot's scale: WebKit's is the window's, whatever the device's.
  const scale = shot.width / (await page.evaluate(() => innerWidth));
  const [x, y, w, h] = look.box.map((v) => Math.round(v * scale / look.ratio));
  let grey = 0;
  for (let row = y; row < y + h; ++row) {
    for (let col = x; col < x + w; ++col) {
      const i = 4 * (row * shot.width + col);
      const [r, g, b] = shot.data.subarray(i, i + 3);
      if (!((r === 0 && g === 0 && b === 0) || (r === 255 && g === 255 && b === 255))) ++grey;
    }
  }
  const [left, top, width] = look.box;
  return {
    text: scan(file),
    inWindow: look.inWindow,
    wholeDevicePixels: [left, top, width].every((v) => Math.abs(v - Math.round(v)) < 0.05) &&
      Math.round(width) === look.size,
    modulePx: look.size / (look.modules + 8) / look.ratio,
    grey,
    version: (look.modules - 17) / 4,
  };
}

const showCode = async (page) => {
  await openCommands(page);
  await page.click('#show-code');
};

// A code shown whole in the window, sharp, and read back as the link.
function assertScans(seen, link, what) {
  assert.equal(seen.text, link, `${what}: the code reads as the link`);
  assert.deepEqual({ inWindow: seen.inWindow, wholeDevicePixels: seen.wholeDevicePixels, grey: seen.grey,
    large: seen.modulePx >= 3 }, { inWindow: true, wholeDevicePixels: true, grey: 0, large: true },
  `${what}: the code lies whole in the window, ${seen.modulePx} CSS px a module, on whole device pixels, unfiltered`);
}

const kFebruary = utf8('Tenez le pont à l’aube\nRaid — vite\nÜberfall\n停止\nDig in\n');

describe('the code to scan', () => {
  // Each: what, the list, its file's name (none for the default commands).
  const kLists = [
    ['the default commands', kDefaultList, null],
    ['a list with non-ASCII names and commands', kFebruary, 'Février à Bastogne.txt'],
    ['the longest list a code holds', null, 'longest.txt'],
  ];
  for (const [what, list, file] of kLists) {
    test(`${what}: Show code gives a code that a screenshot reads as the link; opened, the link plays the list`, async (t) => {
      // A list of the player's own is named after its file; the default commands go without a name.
      const name = file && file.replace(/\.txt$/, '');
      const bytes = list || longestList(baseUrl, name);
      const page = await openPage();
      assert.equal(await page.evaluate(() => performance.getEntriesByType('resource')
        .some((e) => /qrcode\.js$/.test(e.name))), false, 'qrcode.js is not fetched with the page');
      if (file) await dropFile(page, file, bytes);
      await showCode(page);
      const seen = await codeOnScreen(page, `handover-${file ? file.replace(/\W+/g, '-') : 'default'}`);
      assertScans(seen, linkTo(bytes, baseUrl, name), what);
      t.diagnostic(`${what}: a link of ${seen.text.length} characters, version ${seen.version}, ` +
        `${seen.modulePx} CSS px a module`);
      await closePage(page);

      const opened = await openPage({ url: seen.text });
      await opened.click('#commands-done');
      await assertPlaysWith(opened, bytes, `handover-played-${file ? 'list' : 'default'}`);
      await closePage(opened);
    });
  }

  test('in a phone\'s window, 844 x 390, the code shows whole and sharp and reads as the link', async () => {
    const dpr = has('dpr') ? 3 : 1;
    const page = await openPage({ width: 844, height: 390, dpr, touch: true });
    await showCode(page);
    const seen = await codeOnScreen(page, 'handover-844x390');
    assertScans(seen, linkTo(kDefaultList), '844 x 390');
    const hidden = await page.evaluate(() => {
      const inWindow = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
      return [...document.querySelectorAll('#commands button, #commands input, #commands textarea')]
        .filter((e) => e.getClientRects().length > 0 && !inWindow(e.getBoundingClientRect())).map((e) => e.id);
    });
    assert.deepEqual(hidden, [], 'every control of the panel in the window');
    await closePage(page);
  });

  test('the code follows the list chosen; Escape and Done close it and leave the panel open', async () => {
    const page = await openPage();
    await dropFiles(page, [['one.txt', utf8('Hold\n')], ['two.txt', utf8('Move\nRaid\n')]]);
    await showCode(page);
    assert.equal((await codeOnScreen(page, 'handover-one')).text, linkTo(utf8('Hold\n'), baseUrl, 'one'));
    await chooseList(page, 'two');
    const two = linkTo(utf8('Move\nRaid\n'), baseUrl, 'two');
    await waitFor(page, (l) => document.getElementById('code').dataset.drawn.endsWith(l), two);
    assert.equal((await codeOnScreen(page, 'handover-two')).text, two);

    const codeShown = () => page.evaluate(() => !document.getElementById('code-view').hidden);
    await page.focus('#show-code');
    await page.keyboard.press('Escape');
    assert.deepEqual([await codeShown(), await page.evaluate(() => document.getElementById('commands').hidden)],
      [false, false], 'Escape closes the code, not the panel');
    await page.click('#show-code');
    await waitFor(page, () => !document.getElementById('code-view').hidden);
    await page.click('#commands-done');
    assert.deepEqual([await codeShown(), await page.evaluate(() => document.getElementById('commands').hidden)],
      [false, false], 'Done closes the code, not the panel');
    await page.click('#commands-done');
    await waitFor(page, () => document.getElementById('commands').hidden);
    // Opened again, the panel shows the list's text.
    await openCommands(page);
    assert.deepEqual([await codeShown(), await page.evaluate(() => document.getElementById('list-text')
      .getClientRects().length > 0)], [false, true]);
    await closePage(page);
  });

  test('a list whose link is too long for a code says so, and offers the link and Export', async () => {
    const page = await openPage();
    const list = longestList(baseUrl, 'long', 1);
    assert.ok(linkTo(list, baseUrl, 'long').length > kMaxCodeBytes);
    await dropFile(page, 'long.txt', list);
    await showCode(page);
    await waitFor(page, () => /too long for a code/.test(document.getElementById('code-note').textContent));
    const offered = await page.evaluate(() => ['copy-link', 'export-list'].map((id) => {
      const b = document.getElementById(id);
      return b.getClientRects().length > 0 && !b.disabled;
    }));
    assert.deepEqual(offered, [true, true]);
    assert.equal(await page.evaluate(() => document.getElementById('code').hidden), true, 'no code');
    await page.screenshot({ path: path.join(shotDir, 'handover-too-long.png') });
    await closePage(page);
  });

  test('the default commands from an address of 40 characters make a code of version 13 or less, also with a name of 20 characters', async (t) => {
    const page = await openPage();
    for (const name of [null, 'The Ardennes in 1944']) {
      const link = linkTo(kDefaultList, 'https://games.example.org/clubs/tugdice/', name);
      assert.equal(link.indexOf('#'), 40);
      const version = await page.evaluate((l) => tugdice.handover().then((h) => h.version(l)), link);
      t.diagnostic(`a link of ${link.length} characters: version ${version} (${17 + 4 * version} modules)`);
      assert.ok(version <= 13, `${name}: version ${version}`);
    }
    await closePage(page);
  });

  test('a link with a name, read from the code, opened in a fresh page offers the list under its name: Enter keeps it, Enter again plays it', async () => {
    const list = utf8('Hold the wadi\nRaid the oasis\nScreen the ridge\n');
    const page = await openPage();
    await dropFile(page, 'Desert war.txt', list);
    await showCode(page);
    const link = (await codeOnScreen(page, 'handover-named')).text;
    assert.equal(link, linkTo(list, baseUrl, 'Desert war'));
    await closePage(page);

    const opened = await openPage({ url: link });
    await waitFor(opened, () => !document.getElementById('link-offer').hidden);
    const offer = () => opened.evaluate(() => ({
      shelf: [...document.querySelectorAll('#shelf label')].map((l) => l.textContent),
      shown: document.getElementById('in-use').textContent,
      name: document.getElementById('link-name').value,
      focused: document.activeElement.id,
      panel: !document.getElementById('commands').hidden,
    }));
    assert.deepEqual(await offer(), { shelf: ['Default commands', 'Desert war (from a link)'],
      shown: 'Desert war (from a link)', name: 'Desert war', focused: 'link-keep', panel: true });
    await opened.screenshot({ path: path.join(shotDir, 'handover-link-offer.png') });
    await opened.keyboard.press('Enter');
    await waitFor(opened, () => document.getElementById('commands').hidden);
    assert.deepEqual(await offer(), { shelf: ['Default commands', 'Desert war'], shown: 'Desert war', name: 'Desert war',
      focused: '', panel: false });
    await assertPlaysWith(opened, list, 'handover-played-named');

    // Opened again, the name is taken: the offer numbers it.
    await opened.goto('about:blank');
    await opened.goto(link);
    await waitFor(opened, () => !document.getElementById('link-offer').hidden);
    assert.equal(await opened.evaluate(() => document.getElementById('link-name').value), 'Desert war (2)');
    await closePage(opened);
  });

  test('the one-file page opened from disk has the code maker inside; its code reads as its link, which it says opens only there', async () => {
    const page = await openPage({ url: pathToFileURL(path.join(webDir, 'tugdice.html')).href });
    await showCode(page);
    const seen = await codeOnScreen(page, 'handover-from-disk');
    assert.equal(seen.text, linkTo(kDefaultList, pathToFileURL(path.join(webDir, 'tugdice.html')).href));
    assert.equal(await page.evaluate(() => document.querySelector('script[src="qrcode.js"]')), null, 'nothing fetched');
    assert.match(await page.evaluate(() => document.getElementById('code-note').textContent), /opens only on this computer/);
    await closePage(page);
  });
});

// The text of a PDF file, and of the page as Chromium prints it.
const pdfText = (file) => execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
async function printedText(page) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-print-'));
  try {
    fs.writeFileSync(path.join(folder, 'page.pdf'), await page.pdf({ format: 'A4' }));
    return pdfText(path.join(folder, 'page.pdf'));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

describe('the card and the share sheet', () => {
  // The ten commands the card shows for a list, each as tugdice reads it.
  const kCommands = [
    ['three lines', 'Attack\nDefend\nMove\n', ['Attack', 'Defend', ...Array(8).fill('Move')]],
    ['one line, no line feed', 'Hold', Array(10).fill('Hold')],
    ['no bytes', '', Array(10).fill('0')],
    ['a line feed', '\n', Array(10).fill('')],
    ['A, then an empty line', 'A\n\n', ['A', ...Array(9).fill('')]],
    ['CR LF', 'a\r\nb\r\n', ['a', ...Array(9).fill('b')]],
    ['CR alone', 'a\rb\rc', Array(10).fill('abc')],
    ['a NUL', 'a\0b', ['a', ...Array(9).fill('b')]],
    ['twelve lines', 'l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nl10\nl11\nl12\n', ['l1', 'l2', 'l3', 'l4', 'l5', 'l6', 'l7', 'l8', 'l9', 'l10']],
    ['a tab and UTF-8', 'Tenez\tle pont à l’aube\n', Array(10).fill('Tenezle pont à l’aube')],
    ['a Latin-1 byte', Buffer.from('Caf\xe9\n', 'latin1'), Array(10).fill('Caf\ufffd')],
    ['a long line', 'x'.repeat(5000), Array(10).fill(`${'x'.repeat(79)}…`)],
  ];
  test('the card\'s commands are those tugdice reads, as text', async () => {
    const page = await openPage();
    for (const [what, list, commands] of kCommands) {
      const shown = await page.evaluate((b) => tugdice.handover().then((h) => tugdice.tenCommands(new Uint8Array(b)).map(h.printable)),
        [...Buffer.from(list)]);
      assert.deepEqual(shown, commands, what);
    }
    await closePage(page);
  });

  test('Print card prints one page: the list\'s name, its ten commands and a code that reads as the link', needs('cdp'), async () => {
    const page = await openPage();
    // Printed from the browser's menu before the panel first opened: the
    // list, and where its code comes from.
    const menuPrint = (await printedText(page)).replace(/\s+/g, ' ');
    for (const command of kDefaultList.toString('utf8').trim().split('\n')) assert.ok(menuPrint.includes(command), command);
    assert.match(menuPrint, /Default commands.*Print card, in Your commands, fetches it/);

    const list = utf8('Hold the ford\r\nRaid the depot — à l’aube\nDig in\0Screen the left\n');
    await dropFile(page, 'Ardennes, 1944.txt', list);
    await page.evaluate(() => {
      window.printed = 0;
      window.print = () => { window.printed += 1; };
    });
    await openCommands(page);
    await page.click('#print-card');
    await waitFor(page, () => window.printed === 1);
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-card-'));
    try {
      const pdf = path.join(folder, 'card.pdf');
      fs.writeFileSync(pdf, await page.pdf({ format: 'A4' }));
      execFileSync('pdftoppm', ['-png', '-r', '150', pdf, path.join(folder, 'card')]);
      const pages = fs.readdirSync(folder).filter((f) => f.endsWith('.png'));
      assert.equal(pages.length, 1, 'one page');
      const picture = path.join(folder, pages[0]);
      fs.copyFileSync(picture, path.join(shotDir, 'handover-card.png'));
      assert.equal(scan(picture), linkTo(list, baseUrl, 'Ardennes, 1944'), 'the code reads as the link');
      const text = pdfText(pdf);
      for (const command of ['Hold the ford', 'Raid the depot — à l’aube', 'Dig in', 'Screen the left']) {
        assert.ok(text.includes(command), `the card shows ${command}:\n${text}`);
      }
      assert.equal(text.split('Screen the left').length - 1, 7, 'the last line repeated to ten');
      assert.match(text, /Ardennes, 1944/);
      assert.doesNotMatch(text, /Show code|Your commands|Copy link|Full screen/, 'no controls');
      // Black on white: the page is mostly white.
      const { data } = decodePng(fs.readFileSync(picture));
      let light = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200) ++light;
      assert.ok(light / (data.length / 4) > 0.8, `${(100 * light / (data.length / 4)).toFixed(0)} % light`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
    await closePage(page);
  });

  // Each: what the browser has, and what Share does with it.
  const kShares = [
    ['a share sheet', 'resolve'],
    ['a share sheet the player closes', 'abort'],
    ['a share sheet that fails', 'fail'],
    ['no share sheet', null],
  ];
  for (const [what, answer] of kShares) {
    test(`Share with ${what}`, async () => {
      const page = await openPage();
      // Defined before the panel first opens, where the page looks for it.
      await page.evaluate((how) => {
        window.shared = [];
        delete Navigator.prototype.share;
        if (!how) return;
        Object.defineProperty(navigator, 'share', { configurable: true, value: (data) => {
          shared.push(data);
          if (how === 'resolve') return Promise.resolve();
          return Promise.reject(new DOMException('no', how === 'abort' ? 'AbortError' : 'NotAllowedError'));
        } });
      }, answer);
      await dropFile(page, 'Kursk – 1943.txt', utf8('Counter-attack\nFeint north\n'));
      await openCommands(page);
      const shown = await page.evaluate(() => document.getElementById('share-link').getClientRects().length > 0);
      assert.equal(shown, Boolean(answer), 'the button shows where the browser can share');
      if (answer) {
        await page.click('#share-link');
        await waitFor(page, () => shared.length === 1);
        assert.deepEqual(await page.evaluate(() => shared[0]),
          { title: 'Kursk – 1943', url: linkTo(utf8('Counter-attack\nFeint north\n'), baseUrl, 'Kursk – 1943') });
        const said = answer === 'fail' ? /could not share the link/ : /^$/;
        await waitFor(page, (s) => new RegExp(s).test(document.getElementById('list-warnings').textContent), said.source);
      }
      assert.equal(await page.evaluate(() => document.getElementById('copy-link').getClientRects().length > 0), true,
        'Copy link stays');
      await closePage(page);
    });
  }
});
