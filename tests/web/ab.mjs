import puppeteer from 'puppeteer-core';
import { spawn } from 'node:child_process';
const dirs = process.argv.slice(2);
const srvs = dirs.map((d, i) => spawn('python3', ['-u','-m','http.server',String(8770+i),'--bind','127.0.0.1','--directory',d], {stdio:'ignore'}));
await new Promise(r=>setTimeout(r,3000));
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, pipe: true, ignoreDefaultArgs: true,
  args: ['--headless','--no-sandbox','--disable-gpu','--disable-quic','--no-first-run','--disable-background-networking','--disable-component-update','--disable-sync','--remote-debugging-pipe','--user-data-dir=/tmp/ab-'+Date.now(),'about:blank'] });
const res = dirs.map(() => []);
const N = Number(process.env.N || 12);
for (let i = 0; i < N; ++i) for (let j = 0; j < dirs.length; ++j) {
  const page = await browser.newPage();
  await page.setViewport({width:1024,height:768});
  await page.goto(`http://127.0.0.1:${8770+j}/`);
  await page.waitForFunction(() => window.tugdice && tugdice.firstFrameAt !== null, {polling:'raf'});
  res[j].push(await page.evaluate(() => [tugdice.readyAt, tugdice.startedAt, tugdice.firstFrameAt]));
  await page.close();
}
const med = (v) => [...v].sort((a,b)=>a-b)[Math.floor(v.length/2)];
dirs.forEach((d, j) => console.log(d, 'median ready/started/first', [0,1,2].map(k => med(res[j].slice(1).map(r => r[k])).toFixed(0)).join(' / ')));
await browser.close(); srvs.forEach(s => s.kill());
