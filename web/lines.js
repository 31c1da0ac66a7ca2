// A command list's bytes read into lines as tugdice reads them: a line ends
// at a line feed or a NUL, and every carriage return is dropped.

// The list's lines, each a view of its bytes without carriage returns; a
// last line without an end is a line too, an end with nothing after it none.
export function programLines(bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length;) {
    let end = at;
    while (end < bytes.length && bytes[end] !== 10 && bytes[end] !== 0) ++end;
    const line = bytes.subarray(at, end);
    lines.push(line.indexOf(13) < 0 ? line : line.filter((b) => b !== 13));
    at = end + 1;
  }
  return lines;
}

// The ten commands: a short list repeats its last line, an empty one gives
// "0" ten times, and no list at all ten empty commands.
export function tenCommands(bytes) {
  if (bytes === null) return new Array(10).fill(new Uint8Array(0));
  const lines = programLines(bytes).slice(0, 10);
  let last = new Uint8Array([0x30]);
  return Array.from({ length: 10 }, (_, i) => {
    if (i < lines.length) last = lines[i];
    return last;
  });
}

// The lines again, each ended by a line feed but a last one that had no end:
// the list as a text box shows it, which holds no carriage return of its own
// (the only way it can show a list whose lines are joined by one).
export function shownBytes(bytes) {
  if (bytes.indexOf(13) < 0 && bytes.indexOf(0) < 0) return bytes;
  const shown = new Uint8Array(bytes.length);
  let n = 0;
  programLines(bytes).forEach((line, i) => {
    if (i > 0) shown[n++] = 10;
    shown.set(line, n);
    n += line.length;
  });
  const last = bytes[bytes.length - 1];
  if (last === 10 || last === 0) shown[n++] = 10;
  return shown.subarray(0, n);
}
