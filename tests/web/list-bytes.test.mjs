// What the page's lists are read as, apart from any page: the modules of
// web/ that touch no page element, imported into Node as they are (the same
// in every engine, so run once whatever the engine).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { warningsFor } from '../../web/list-bytes.js';
import { shownBytes, tenCommands } from '../../web/lines.js';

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
