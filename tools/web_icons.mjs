// Draws the page's home-screen icons from the game's own front page: the monk with his
// gourd, cut square out of a 1080 x 1920 screenshot of the desktop program, scaled in
// headless Chromium. Run after the front page changes:
//   build/tumble --screenshot front_1080.png --window 1080x1920 --frames 120 --seed 7
//   node tools/web_icons.mjs front_1080.png web/icons
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(path.dirname(new URL(import.meta.url).pathname), '../tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const [source, outDir] = process.argv.slice(2);
if (!source || !outDir) {
  console.error('usage: node tools/web_icons.mjs FRONT_1080x1920.png OUT_FOLDER');
  process.exit(2);
}
// The square around the monk and his gourd (in the 1080 x 1920 frame), with room around
// them so that a round or squircle mask leaves them whole.
const crop = { x: 300, y: 650, size: 590 };
const sizes = [192, 512];

const args = ['--headless=new', '--disable-gpu', '--no-first-run'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.TUMBLE_CHROMIUM || '/usr/bin/chromium', args });
try {
  const page = await browser.newPage();
  const icons = await page.evaluate(async (b64, crop, sizes) => {
    const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
    const bmp = await createImageBitmap(blob);
    const out = {};
    for (const s of sizes) {
      const c = new OffscreenCanvas(s, s);
      const g = c.getContext('2d');
      g.imageSmoothingQuality = 'high';
      g.drawImage(bmp, crop.x, crop.y, crop.size, crop.size, 0, 0, s, s);
      const png = await c.convertToBlob({ type: 'image/png' });
      const bytes = new Uint8Array(await png.arrayBuffer());
      let text = '';
      for (const x of bytes) text += String.fromCharCode(x);
      out[s] = btoa(text);
    }
    return out;
  }, fs.readFileSync(source).toString('base64'), crop, sizes);
  fs.mkdirSync(outDir, { recursive: true });
  for (const [s, b64] of Object.entries(icons)) {
    const file = path.join(outDir, `icon-${s}.png`);
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
    console.log(file);
  }
} finally {
  await browser.close();
}
