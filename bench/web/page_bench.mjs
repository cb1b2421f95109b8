// The page's figures (docs/performance.md), measured in headless Chromium on its software
// renderer: what a visit downloads (raw and gzip-compressed), the time from opening the
// page to its first frame on 127.0.0.1, and the frame time of a round at 540 x 960 and at
// a phone's 1080 x 1920, on the browser's own frame loop. Not a test: figures to compare.
//   node bench/web/page_bench.mjs [--seconds 5] [--loads 5]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import * as b from '../../tests/web/browser.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const seconds = arg('seconds', 5);
const loads = arg('loads', 5);
const median = (xs) => [...xs].sort((x, y) => x - y)[Math.floor(xs.length / 2)];

// What the page downloads on a first visit (the service worker keeps the same files).
const files = ['index.html', 'page.js', 'tumble.js', 'tumble.wasm', 'tumble.data', 'manifest.webmanifest',
               'sw.js', 'icons/icon-192.png', 'icons/icon-512.png'];
let raw = 0, gz = 0;
const rows = [];
for (const f of files) {
  const bytes = fs.readFileSync(path.join(b.pageDir, f));
  const packed = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += packed;
  rows.push(`  ${f.padEnd(22)} ${String(bytes.length).padStart(9)} B  gzip ${String(packed).padStart(9)} B`);
}
console.log(`download: ${raw} B, ${(gz / 1048576).toFixed(2)} MiB compressed (gzip -9)`);
console.log(rows.join('\n'));
console.log(`load average: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);

const server = await b.serve();
const browser = await b.launch();
try {
  // Opening the page to its first frame, each time in a fresh tab (the files come from
  // the local server; the browser's cache and the service worker may hold them after the
  // first visit, as on a phone's second visit).
  const firstFrames = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.newPage();
    await page.emulate({ viewport: b.phone, userAgent: await browser.userAgent() });
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => self.tumbleFirstFrame, { polling: 10, timeout: 60000 });
    firstFrames.push(await page.evaluate(() => self.tumbleFirstFrame));
    await page.close();
  }
  console.log(`first frame after opening: median ${median(firstFrames).toFixed(0)} ms ` +
              `(first visit ${firstFrames[0].toFixed(0)} ms; ${firstFrames.map((x) => x.toFixed(0)).join(', ')})`);

  // A round's frames on the browser's loop: the monk falling while the trail grows.
  for (const [name, scale] of [['540 x 960', 1], ['1080 x 1920', 2]]) {
    const page = await browser.newPage();
    await page.emulate({ viewport: { ...b.phone, deviceScaleFactor: scale }, userAgent: await browser.userAgent() });
    await page.goto(b.gameUrl(server.url, ['--scene', 0, '--seed', 7]), { waitUntil: 'load' });
    await b.gameRunning(page);
    const r = await page.evaluate((s) => new Promise((resolve) => {
      const times = [];
      let last = performance.now();
      const end = last + s * 1000;
      const tick = (now) => {
        times.push(now - last);
        last = now;
        if (now < end) requestAnimationFrame(tick);
        else resolve({ times, size: [document.getElementById('screen').width, document.getElementById('screen').height] });
      };
      requestAnimationFrame(tick);
    }), seconds);
    const t = r.times.slice(1);
    const mean = t.reduce((x, y) => x + y, 0) / t.length;
    console.log(`round at ${name} (canvas ${r.size.join(' x ')}): ${(1000 / mean).toFixed(1)} frames/s, ` +
                `median frame ${median(t).toFixed(1)} ms, slowest ${Math.max(...t).toFixed(1)} ms`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
