// Debian's nginx (scripts/install-deps installs it) serving a copy of the
// built page as a group's host would: under a sub-path, with the stock
// types (/etc/nginx/mime.types, which has none for .webmanifest), gzip on,
// and, where asked, a Cache-Control: max-age=600 on every file. Each server
// is an instance of the test's own, on a free port of 127.0.0.1, with its
// configuration, logs and folder in a temporary folder that stop() removes.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { webDir } from './helpers.mjs';

export const kNginx = process.env.NGINX || '/usr/sbin/nginx';
export const kSubPath = '/games/tugdice/';
export const hasNginx = () => fs.existsSync(kNginx);

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// The configuration: `maxAge` adds Cache-Control: max-age=600 to every file.
function configuration(prefix, port, maxAge) {
  return `daemon off;
master_process off;
worker_processes 1;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log warn;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log ${prefix}/access.log;
  client_body_temp_path ${prefix}/tmp;
  proxy_temp_path ${prefix}/tmp;
  fastcgi_temp_path ${prefix}/tmp;
  uwsgi_temp_path ${prefix}/tmp;
  scgi_temp_path ${prefix}/tmp;
  sendfile on;
  gzip on;
  gzip_types text/css application/javascript application/wasm text/plain application/octet-stream;
  server {
    listen 127.0.0.1:${port};
    root ${prefix}/html;
    ${maxAge ? 'add_header Cache-Control "max-age=600";' : ''}
  }
}
`;
}

// A copy of build/web/ served by nginx under kSubPath: {url, folder, stop(),
// halt(), resume()}; halt() stops the server (the port then refuses), and
// resume() starts it again on the same port.
export async function startNginx({ maxAge = false } = {}) {
  const prefix = fs.mkdtempSync(path.join(os.tmpdir(), 'tugdice-nginx-'));
  const folder = path.join(prefix, 'html', kSubPath);
  fs.mkdirSync(path.join(prefix, 'tmp'), { recursive: true });
  fs.cpSync(webDir, folder, { recursive: true });
  const port = await freePort();
  const conf = path.join(prefix, 'nginx.conf');
  fs.writeFileSync(conf, configuration(prefix, port, maxAge));
  const check = spawnSync(kNginx, ['-t', '-q', '-c', conf, '-p', prefix], { encoding: 'utf8' });
  if (check.status !== 0) throw new Error(`nginx refuses its configuration: ${check.stderr}`);
  let child = null;
  const start = async () => {
    child = spawn(kNginx, ['-c', conf, '-p', prefix], { stdio: 'ignore' });
    const end = Date.now() + 10_000;
    for (;;) {
      const up = await new Promise((resolve) => {
        const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
        socket.on('error', () => resolve(false));
      });
      if (up) return;
      if (child.exitCode !== null || Date.now() > end) throw new Error(`nginx did not start: ${fs.readFileSync(path.join(prefix, 'error.log'), 'utf8')}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  const halt = () => new Promise((resolve) => {
    if (!child || child.exitCode !== null) { resolve(); return; }
    child.on('exit', () => resolve());
    child.kill('SIGTERM');
  });
  await start();
  return {
    url: `http://127.0.0.1:${port}${kSubPath}`,
    port,
    folder,
    halt,
    resume: start,
    stop: async () => {
      await halt();
      fs.rmSync(prefix, { recursive: true, force: true });
    },
  };
}
