// What the page shows, compared with what the program draws: the frames the
// replay tool draws for a script or a board, the canvas as the screen shows
// it, and the steps that play a board and check it pixel for pixel.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { PNG } from 'pngjs';
import {
  webDir, shotDir, replayTool, kWidth, kHeight, kRoll, kAuto, waitFor, press, shownBoard, leaveTitle, canvasBox,
} from './helpers.mjs';

export function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, data: png.data }; // RGBA
}

// Runs tugdice-replay in `workDir` (which holds art/) over a script, in a
// scratch folder, with `args` after the script's name; resolves to what
// `read(folder, output)` makes of the run.
function runReplay(script, args, workDir, read) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-replay-'));
  try {
    fs.writeFileSync(path.join(tmp, 'script'), script);
    const out = execFileSync(replayTool, [path.join(tmp, 'script'), ...args(tmp)],
      { cwd: workDir, encoding: 'latin1', stdio: ['ignore', 'pipe', 'inherit'] });
    return read(tmp, out);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

// The arguments that put `state` ({sliders, dice}) on the board, when given.
const boardArgs = (state) => (state ? ['--board', state.sliders.join(','), state.dice.join(',')] : []);

// The frame tugdice-replay draws in `workDir` for a script, showing `state`
// ({sliders, dice}) on the board when given.
export function replayFrame(script, state, workDir = webDir) {
  return runReplay(script, (tmp) => ['--png', path.join(tmp, 'frame.png'), ...boardArgs(state)], workDir,
    (tmp) => decodePng(fs.readFileSync(path.join(tmp, 'frame.png'))));
}

// What tugdice-replay reports at the end of a script's run, as {name: value}
// (each value's bytes as latin1 text), showing `state` on the board when given.
export function replayReport(script, workDir = webDir, state = null) {
  return runReplay(script, () => boardArgs(state), workDir, (tmp, out) => Object.fromEntries(out.split('\n').filter(Boolean)
    .map((l) => [l.slice(0, l.indexOf(':')), l.slice(l.indexOf(':') + 2)])));
}

export const titleFrame = () => replayFrame('frames 3\n');
export const boardFrame = (state, workDir) => replayFrame('key enter\nframes 3\n', state, workDir);

// The canvas as the screen shows it, at 1:1; kept as build/web-test/NAME.png.
export async function screenshot(page, name) {
  const [x, y, width, height] = await canvasBox(page);
  assert.deepEqual([width, height, Number.isInteger(x), Number.isInteger(y)], [kWidth, kHeight, true, true],
    `the canvas is shown at 1:1 on whole pixels: ${[x, y, width, height]}`);
  const bytes = await page.screenshot({ clip: { x, y, width, height } });
  fs.writeFileSync(path.join(shotDir, `${name}.png`), bytes);
  return decodePng(bytes);
}

export function assertSamePixels(shot, expected, what) {
  assert.equal(shot.width, expected.width);
  assert.equal(shot.height, expected.height);
  let differ = 0;
  let first = '';
  for (let i = 0; i < shot.data.length; i += 4) {
    const same = shot.data[i] === expected.data[i] && shot.data[i + 1] === expected.data[i + 1] &&
      shot.data[i + 2] === expected.data[i + 2];
    if (!same && differ++ === 0) {
      const p = i / 4;
      first = ` first at (${p % shot.width}, ${Math.floor(p / shot.width)}): ` +
        `${shot.data.slice(i, i + 3).join(',')} instead of ${expected.data.slice(i, i + 3).join(',')}`;
    }
  }
  assert.equal(differ, 0, `${what}: ${differ} pixels differ;${first}`);
}

export async function assertBoardShown(page, name, workDir) {
  const state = await shownBoard(page);
  assertSamePixels(await screenshot(page, name), boardFrame(state, workDir), `board ${JSON.stringify(state)}`);
  return state;
}

// One roll: every free slider moves by its right die minus its left die.
export function rolled(sliders, dice) {
  return sliders.map((v, i) => (v === 0 || v === 14 ? v : Math.min(14, Math.max(0, v + dice[2 * i + 1] - dice[2 * i]))));
}

export const allLocked = (state) => state.sliders.every((v) => v === 0 || v === 14);

// The order line as drawn, from the slider values and a command list's bytes
// (read as the program reads them: lines end at a line feed or a zero byte,
// carriage returns dropped; a short list repeats its last line).
export function expectedOrderLine(sliders, listBytes) {
  const lines = listBytes.toString('latin1').replace(/\r/g, '').split(/[\n\0]/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  const commands = Array.from({ length: 10 }, (_, k) => lines[Math.min(k, lines.length - 1)]);
  let line = '';
  for (let slider = 5; slider >= 1; --slider) {
    const value = sliders[slider - 1];
    const separator = slider > 1 ? ' and ' : '';
    if (value === 0) line += commands[2 * (5 - slider)] + separator;
    else if (value === 14) line += commands[2 * (5 - slider) + 1] + separator;
  }
  return Buffer.from(`A.I. Output = '${line}'`, 'latin1').toString('utf8');
}

// From the title: Enter, then a Roll; the board it shows is the replay
// tool's frame for it (art from `workDir`) and moved as a roll moves it.
export async function rollWorks(page, name, workDir) {
  await leaveTitle(page);
  const start = await shownBoard(page);
  await press(page, 'mouse', kRoll);
  await waitFor(page, (d) => JSON.stringify(tugdice.board().dice) !== d, JSON.stringify(start.dice));
  const shown = await assertBoardShown(page, name, workDir);
  assert.deepEqual(shown.sliders, rolled(start.sliders, shown.dice));
}

// A folder holding the served art with `list` as its list.txt, for the
// replay tool; removed after `fn`, whose result it resolves to.
export async function withList(list, fn) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-list-'));
  try {
    fs.cpSync(path.join(webDir, 'art'), path.join(folder, 'art'), { recursive: true });
    fs.writeFileSync(path.join(folder, 'art', 'list.txt'), list);
    return await fn(folder);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// From the title: Enter, then Auto; the board shows the commands of `list`,
// as tugdice-replay draws them.
export async function assertPlaysWith(page, list, name) {
  await leaveTitle(page);
  await press(page, 'mouse', kAuto);
  await waitFor(page, () => tugdice.board().sliders.every((v) => v === 0 || v === 14));
  await withList(list, (folder) => assertBoardShown(page, name, folder));
}
