// What the page's tests and measurements share: a web server for a folder,
// and headless Chromium with a profile of its own.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Starts a web server (scripts/serve-web, or Python's serving `folder`) on a
// free port; resolves to the process, its address in `url`.
export function startServer(folder = null) {
  return new Promise((resolve, reject) => {
    const child = folder
      ? spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
        { stdio: ['ignore', 'pipe', 'pipe'] })
      : spawn(path.join(root, 'scripts/serve-web'), ['0'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/port (\d+)/);
      if (m) resolve(Object.assign(child, { url: `http://127.0.0.1:${m[1]}/` }));
    });
    child.stderr.on('data', () => {}); // one line per request
    child.on('exit', (code) => reject(new Error(`the server ended with ${code}: ${out}`)));
  });
}

// Stops a server started by startServer and waits until it has gone.
export function stopServer(child) {
  return new Promise((resolve) => {
    child.removeAllListeners('exit');
    child.on('exit', resolve);
    child.kill();
  });
}

// A name for 127.0.0.1 that the browsers are told of (Chromium by a rule of
// its resolver, Firefox by a preference): a plain HTTP address that, unlike
// 127.0.0.1 and localhost, is not a secure context, as a host on the local
// network is not.
export const kPlainName = 'tugdice.test';

// Headless Chromium (CHROMIUM, /usr/bin/chromium by default) keeping its
// profile in `userDataDir`, with nothing of its own running in the background.
export function launchChromium(userDataDir) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    pipe: true,
    userDataDir,
    ignoreDefaultArgs: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`, `--host-resolver-rules=MAP ${kPlainName} 127.0.0.1`,
      'about:blank'],
  });
}
