// Runs the page's tests (every tests/web/*.test.mjs, or the files named) in
// each engine in turn (TUGDICE_ENGINES, "chromium firefox webkit" by
// default), against one server for them all, and reports each engine's wall
// time. Ends with a non-zero status when any engine's run failed.
//
//   node tests/web/run.mjs [FILE...]
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { root, startServer, stopServer } from './chromium.mjs';

const here = path.join(root, 'tests/web');
const files = process.argv.slice(2).length ? process.argv.slice(2)
  : fs.readdirSync(here).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => path.join(here, f));
const engines = (process.env.TUGDICE_ENGINES || 'chromium firefox webkit').split(/\s+/).filter(Boolean);

const run = (engine, url) => new Promise((resolve) => {
  const child = spawn(process.execPath, ['--test', ...files], {
    stdio: 'inherit',
    env: { ...process.env, TUGDICE_ENGINE: engine, TUGDICE_URL: url },
  });
  child.on('exit', (code, signal) => resolve(signal ? 1 : code));
});

const server = await startServer();
const results = [];
try {
  for (const engine of engines) {
    console.log(`== the page in ${engine}`);
    const start = Date.now();
    const status = await run(engine, server.url);
    results.push({ engine, status, seconds: (Date.now() - start) / 1000 });
  }
} finally {
  await stopServer(server);
}
for (const { engine, status, seconds } of results) {
  console.log(`${engine}: ${status === 0 ? 'passed' : 'FAILED'} in ${seconds.toFixed(0)} s`);
}
process.exitCode = results.every((r) => r.status === 0) ? 0 : 1;
