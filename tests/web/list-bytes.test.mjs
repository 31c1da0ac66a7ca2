// What the page's lists are read as, apart from any page: the modules of
// web/ that touch no page element, imported into Node as they are (the same
// in every engine, so run once whatever the engine).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { nameForLink, readLink, warningsFor } from '../../web/list-bytes.js';
import { shownBytes, tenCommands } from '../../web/lines.js';
import { orderLineText } from '../../web/program.js';

const bytes = (text) => (typeof text === 'string' ? new TextEncoder().encode(text) : new Uint8Array(text));
const text = (b) => new TextDecoder().decode(b);

describe('a command list\'s bytes', () => {
  test('the warnings look at each character once: distinct characters of a 16 KiB CJK list are not searched again and again', () => {
    // How many array elements `includes` and `indexOf` pass over while the
    // warnings are made for 5,461 distinct CJK characters.
    const list = bytes(Array.from({ length: 5461 }, (_, i) => String.fromCodePoint(0x4e00 + i)).join(''));
    let count = 0;
    const real = { includes: Array.prototype.includes, indexOf: Array.prototype.indexOf };
    for (const name of Object.keys(real)) {
      Array.prototype[name] = function (...args) {
        count += this.length;
        return real[name].apply(this, args);
      };
    }
    try {
      warningsFor(list);
    } finally {
      Object.assign(Array.prototype, real);
    }
    assert.ok(count <= 4 * list.length, `${count} elements looked at for ${list.length} bytes`);
  });

  // The card reads a list's ten commands as tugdice does, by the table the
  // program's own tests read too.
  const unescaped = (field) => {
    const out = [];
    for (let i = 0; i < field.length; ++i) {
      if (field[i] !== '\\' || i + 1 === field.length) {
        out.push(...new TextEncoder().encode(field[i]));
      } else if (field[i + 1] === 'x') {
        out.push(parseInt(field.slice(i + 2, i + 4), 16));
        i += 3;
      } else {
        out.push({ n: 10, r: 13, t: 9, 0: 0, '\\': 92 }[field[++i]]);
      }
    }
    return new Uint8Array(out);
  };
  const table = fs.readFileSync(new URL('../cases/command-lines.txt', import.meta.url), 'utf8')
    .split('\n').filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
  test('the table of command lines was read', () => assert.ok(table.length >= 10));
  for (const [what, list, ...commands] of table) {
    test(`${what}: the card's ten commands are the program's`, () => {
      const asArrays = (lines) => lines.map((line) => Array.from(line));
      assert.deepEqual(asArrays(tenCommands(unescaped(list))), asArrays(commands.slice(0, 10).map(unescaped)));
    });
  }

  // The box shows the lines as tugdice reads them: a line ends at a line feed
  // or a NUL, and every carriage return is dropped.
  const kShown = [
    ['plain lines', 'a\nb\n', 'a\nb\n'],
    ['no end to the last line', 'a\nb', 'a\nb'],
    ['CR LF', 'a\r\nb\r\n', 'a\nb\n'],
    ['a lone CR joins two lines', 'a\rb\n', 'ab\n'],
    ['a CR at the very end', 'a\n\r', 'a\n'],
    ['a NUL ends a line', [97, 0, 98], 'a\nb'],
    ['a line feed alone', '\n', '\n'],
    ['nothing', '', ''],
  ];
  for (const [what, list, shown] of kShown) {
    test(`${what}: the box shows it as tugdice's lines`, () => {
      assert.equal(text(shownBytes(bytes(list))), shown);
    });
  }
  test('no list at all: ten empty commands', () => {
    assert.deepEqual(tenCommands(null).map(text), Array(10).fill(''));
  });
});

describe('a list\'s name in its link', () => {
  const kList = '#list=SG9sZApNb3ZlClJhaWQK'; // Hold, Move, Raid
  // Each: what, the fields after the list, the name read.
  const kNames = [
    ['no field', '', null],
    ['a plain name', '&name=Desert%20war', 'Desert war'],
    ['UTF-8, percent-encoded', '&name=%C3%89t%C3%A9%2044%20%28Caen%29', 'Été 44 (Caen)'],
    ['characters as they are', '&name=Été 44', 'Été 44'],
    ['lower-case hexadecimal; a plus is a plus', '&name=%c3%a9+1', 'é+1'],
    ['after another field; the first name wins', '&v=2&name=Kursk&name=Other', 'Kursk'],
    ['a % that is no escape', '&name=100%25%20%zz%4', '100% %zz%4'],
    ['bytes that are not UTF-8', '&name=Caf%E9', 'Caf\ufffd'],
    ['control characters and spaces around it', '&name=%20%09Raid%0A%00%7F ', 'Raid'],
    ['empty', '&name=', null],
    ['only spaces', '&name=%20%20', null],
    ['61 bytes: cut to 60', `&name=${'a'.repeat(61)}`, 'a'.repeat(60)],
    ['a character across the 60th byte: cut before it', `&name=${'a'.repeat(59)}%C3%A9`, 'a'.repeat(59)],
    ['a thousand escapes: cut to 60 bytes', `&name=${'%E6%AD%A2'.repeat(1000)}`, '止'.repeat(20)],
    ['a field beyond the first 1,024 characters', `&x=${'y'.repeat(1024)}&name=Late`, null],
    ['another field only', '&later=1', null],
  ];
  for (const [what, fields, name] of kNames) {
    test(`${what}: the name read is ${JSON.stringify(name)}, the list read all the same`, () => {
      const read = readLink(kList + fields);
      assert.deepEqual([text(read.bytes), read.name], ['Hold\nMove\nRaid\n', name]);
    });
  }

  // Each: the name, its field.
  const kFields = [
    [null, ''],
    ['Desert war', '&name=Desert%20war'],
    ['Zulu game (2).', '&name=Zulu%20game%20%282%29%2E'],
    ['a&b=c#d', '&name=a%26b%3Dc%23d'],
    ['Été', '&name=%C3%89t%C3%A9'],
    ['止'.repeat(21), `&name=${'%E6%AD%A2'.repeat(20)}`],
  ];
  test('a name is written as UTF-8, percent-encoded but for letters, digits, - and _, cut at 60 bytes, and read back', () => {
    for (const [name, field] of kFields) {
      assert.equal(nameForLink(name), field, name);
      const back = readLink(kList + field).name;
      assert.equal(back, name === null ? null : Array.from(name).slice(0, 20).join(''), name);
    }
  });
});

describe('the order line as the page shows it', () => {
  // [bytes, the text shown]: UTF-8 decoded whole; what is not UTF-8 (a stray
  // byte, a sequence cut short, an overlong one, a surrogate, a code point
  // past U+10FFFF) and control characters left out, as the board leaves out
  // every byte it cannot draw.
  const kCases = [
    ['A.I. Output = \'Überfall and 攻撃せよ and Rückzug 🏳\'', 'A.I. Output = \'Überfall and 攻撃せよ and Rückzug 🏳\''],
    [[0x48, 0x6f, 0x6c, 0x64, 0xff, 0x21], 'Hold!'],
    [[0x41, 0xe2, 0x82, 0x42, 0xc3], 'AB'],
    [[0xc0, 0xaf, 0xe0, 0x80, 0xaf, 0x43], 'C'],
    [[0xed, 0xa0, 0x80, 0xf4, 0x90, 0x80, 0x80, 0x44], 'D'],
    [[0x09, 0x45, 0x7f, 0xc2, 0x85, 0x46, 0x0d], 'EF'],
    [[0xef, 0xbf, 0xbd], '\uFFFD'], // the replacement character, written as such
  ];
  test('valid UTF-8 shown decoded, every other byte and control characters left out', () => {
    for (const [given, shown] of kCases) assert.equal(orderLineText(bytes(given)), shown, JSON.stringify(given));
  });
});
