// What the page's lists are read as, apart from any page: the modules of
// web/ that touch no page element, imported into Node as they are (the same
// in every engine, so run once whatever the engine).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { warningsFor } from '../../web/list-bytes.js';
import { shownBytes, tenCommands } from '../../web/lines.js';
import { shownText } from '../../web/program.js';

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

  // The box and the card read a list's lines as tugdice does: a line ends at
  // a line feed or a NUL, and every carriage return is dropped.
  const kLines = [
    ['plain lines', 'a\nb\n', 'a\nb\n', ['a', ...Array(9).fill('b')]],
    ['no end to the last line', 'a\nb', 'a\nb', ['a', ...Array(9).fill('b')]],
    ['CR LF', 'a\r\nb\r\n', 'a\nb\n', ['a', ...Array(9).fill('b')]],
    ['a lone CR joins two lines', 'a\rb\n', 'ab\n', Array(10).fill('ab')],
    ['a CR at the very end', 'a\n\r', 'a\n', ['a', ...Array(9).fill('')]],
    ['a NUL ends a line', [97, 0, 98], 'a\nb', ['a', ...Array(9).fill('b')]],
    ['a line feed alone', '\n', '\n', Array(10).fill('')],
    ['nothing', '', '', Array(10).fill('0')],
  ];
  for (const [what, list, shown, commands] of kLines) {
    test(`${what}: the box shows it as tugdice's lines, the card its ten commands`, () => {
      assert.equal(text(shownBytes(bytes(list))), shown);
      assert.deepEqual(tenCommands(bytes(list)).map(text), commands);
    });
  }
  test('no list at all: ten empty commands', () => {
    assert.deepEqual(tenCommands(null).map(text), Array(10).fill(''));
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
    for (const [given, shown] of kCases) assert.equal(shownText(bytes(given)), shown, JSON.stringify(given));
  });
});
