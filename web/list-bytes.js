// A command list as bytes, apart from where it is kept or shown: what
// tugdice will make of it (the panel's warnings), and the text it travels as:
// base64 in this browser's storage, base64url in a link, with the list's name
// beside it (docs/list-links.md).
// No page element is touched here.
import { shownBytes } from './lines.js';

// A command list is ten short lines; anything larger than this is not one.
// It bounds a file read and a link's list (docs/list-links.md).
export const kMaxListBytes = 16 * 1024;
const kMaxLinkChars = Math.ceil(kMaxListBytes * 4 / 3);
// The most characters a warning names one by one.
const kMaxNamed = 8;
// The first bytes of the pictures a player might pick instead of a list.
const kPictures = [
  ['PNG', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]],
  ['JPEG', [0xff, 0xd8, 0xff]],
  ['GIF', [0x47, 0x49, 0x46, 0x38]],
  ['WebP', [0x52, 0x49, 0x46, 0x46, null, null, null, null, 0x57, 0x45, 0x42, 0x50]],
];
const kControlNames = { 9: 'tab', 11: 'vertical tab', 12: 'form feed' };
const decoder = new TextDecoder('utf-8');
const encoder = new TextEncoder();

// --- What tugdice will make of a list.

function pictureKind(b) {
  const found = kPictures.find(([, sig]) => b.length >= sig.length && sig.every((v, i) => v === null || b[i] === v));
  return found ? found[0] : null;
}

function characterName(c) {
  const code = c.codePointAt(0);
  if (kControlNames[code]) return kControlNames[code];
  if (code < 32 || (code >= 128 && code < 160)) return `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
  return `“${c}”`;
}

export const joinNames = (names) => (names.length < 2 ? names.join('')
  : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`);

// The characters of the list that tugdice's font has no glyph for, each
// once, in the order they first come (kept as code points: a Set of
// numbers is the cheapest to fill at every key press).
function unshown(text) {
  const found = new Set();
  for (let i = 0; i < text.length; ++i) {
    const code = text.codePointAt(i);
    if (code > 0xffff) ++i;
    if (code !== 10 && code !== 13 && (code < 32 || code > 127)) found.add(code);
  }
  return Array.from(found, (code) => String.fromCodePoint(code));
}

// True when a carriage return (or a run of them) stands anywhere but
// before a line's end: tugdice drops every one, so the lines on either
// side of it become one.
function joinsLines(b) {
  for (let i = b.indexOf(13); i >= 0 && i < b.length; i = b.indexOf(13, i)) {
    while (b[i] === 13) ++i;
    if (i < b.length && b[i] !== 10 && b[i] !== 0) return true;
  }
  return false;
}

// The warnings for a list, as sentences; none for a list tugdice shows whole.
export function warningsFor(b) {
  if (b === null) return ['No list.txt was served: the commands are empty.'];
  if (b.length === 0) return ['The list is empty: tugdice shows 0 for every command.'];
  const picture = pictureKind(b);
  if (picture) return [`This is a ${picture} picture, not text: tugdice reads its bytes as commands all the same.`];
  if (b.includes(0)) return ['This is not plain text: it holds NUL bytes, and each of them ends a line.'];
  const text = decoder.decode(b);
  const found = unshown(text);
  const said = [];
  if (!/[^\s]/.test(text)) said.push('The list has no commands: every one is blank.');
  if (joinsLines(b)) {
    said.push('Some lines end in a carriage return alone: tugdice drops it, and the lines on either side run ' +
      'together, as shown here.');
  }
  if (found.length > 0) {
    const names = found.slice(0, kMaxNamed).map(characterName);
    if (found.length > kMaxNamed) names.push(`${found.length - kMaxNamed} more`);
    said.push(`tugdice cannot show ${joinNames(names)}: it leaves ${found.length > 1 ? 'them' : 'it'} out.`);
  }
  return said;
}

// The list as tugdice splits it into lines, for the text box (lines.js),
// its characters read as UTF-8, as the player typed them.
export const shownText = (b) => decoder.decode(shownBytes(b));

// A text as a list's bytes, in UTF-8: {bytes}, or {size} when they would
// be over 16 KiB. UTF-8 takes at least one byte for each UTF-16 unit, so a
// text longer than that in units (`length`) is refused before it is read
// (`read()` gives it) or encoded, and a huge paste costs nothing: `size` is
// then the least its bytes could be, and `exact` false.
export function encodeList(length, read) {
  if (length > kMaxListBytes) return { size: length, exact: false };
  const bytes = encoder.encode(read());
  return bytes.length > kMaxListBytes ? { size: bytes.length, exact: true } : { bytes };
}

// --- Bytes as text: base64 for storage, base64url (RFC 4648 §5, no
// padding) for links.

export function toBase64(b) {
  let s = '';
  for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
  return btoa(s);
}
// Throws unless `s` is a string of base64.
export function fromBase64(s) {
  if (typeof s !== 'string') throw new TypeError('not base64');
  return Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
}
export const toBase64url = (b) => toBase64(b).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// A list's name in a link: at most this many bytes of UTF-8.
export const kMaxLinkNameBytes = 60;
// Of the fields after a link's list, no more than this is looked at.
const kMaxFieldsChars = 1024;

// `b` cut to at most `max` bytes, at the end of a UTF-8 character.
function cutUtf8(b, max) {
  if (b.length <= max) return b;
  let end = max;
  while (end > 0 && (b[end] & 0xc0) === 0x80) --end;
  return b.subarray(0, end);
}

// A list's name as a link's field: `&name=` and its UTF-8, cut to
// kMaxLinkNameBytes, every byte percent-encoded but letters, digits, - and
// _ (a chat's link finder may end a link before a bracket or a full stop);
// '' for no name.
export function nameForLink(name) {
  if (!name) return '';
  let s = '';
  for (const byte of cutUtf8(encoder.encode(name), kMaxLinkNameBytes)) {
    const c = String.fromCharCode(byte);
    s += /[A-Za-z0-9_-]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return `&name=${s}`;
}

// A name field's value read: percent escapes as bytes, any other character
// as its UTF-8, the bytes as UTF-8 (a byte that is not becomes U+FFFD),
// cut to kMaxLinkNameBytes, without control characters; null when nothing
// is left.
function readName(value) {
  const bytes = [];
  const chars = Array.from(value.slice(0, 3 * kMaxLinkNameBytes));
  for (let i = 0; i < chars.length; ++i) {
    const hex = chars[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(chars.slice(i + 1, i + 3).join(''));
    if (hex) {
      bytes.push(parseInt(chars.slice(i + 1, i + 3).join(''), 16));
      i += 2;
    } else {
      bytes.push(...encoder.encode(chars[i]));
    }
  }
  const name = decoder.decode(cutUtf8(Uint8Array.from(bytes), kMaxLinkNameBytes))
    .replace(/[\u0000-\u001f\u007f-\u009f]/g, '').trim();
  return name || null;
}

// The `name` field among a link's fields after its list (`&a=1&name=…`),
// or null.
function nameIn(fields) {
  const found = fields.split('&').find((f) => f.startsWith('name='));
  return found === undefined ? null : readName(found.slice('name='.length));
}

// A link's fragment: null when it carries no list, else {bytes, name} (the
// list's name, or null) or {error}. No more of it is looked at than the
// largest list and its fields take.
export function readLink(hash) {
  const start = '#list=';
  if (!hash.startsWith(start)) return null;
  const head = hash.slice(start.length, start.length + kMaxLinkChars + 1);
  const end = head.indexOf('&');
  const data = end < 0 ? head : head.slice(0, end);
  if (data.length > kMaxLinkChars) return { error: 'large' };
  if (!/^[A-Za-z0-9_-]*$/.test(data) || data.length % 4 === 1) return { error: 'malformed' };
  const padded = data.replace(/-/g, '+').replace(/_/g, '/') + '=='.slice(0, (4 - data.length % 4) % 4);
  let bytes;
  try {
    bytes = fromBase64(padded);
  } catch (e) {
    return { error: 'malformed' };
  }
  const fieldsAt = start.length + data.length;
  return { bytes, name: nameIn(hash.slice(fieldsAt, fieldsAt + kMaxFieldsChars)) };
}
