// What the browser tests share: the built page served on 127.0.0.1, Debian's chromium
// launched headless with a phone's screen and touch, and a page that records every
// console error and uncaught exception.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../..');
export const pageDir = process.env.TUMBLE_WEB_PAGE || path.join(repo, 'build-web/page');
export const shotDir = process.env.TUMBLE_WEB_SHOTS || path.join(repo, 'build-web/browser-shots');

// A phone in portrait: 540 x 960 CSS pixels at ratio 1, so one page pixel is one game pixel.
export const phone = { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// The page's server (scripts/web_serve.py) on a free port; env adds to its environment.
export async function serve(env = {}) {
  const child = spawn('python3', [path.join(repo, 'scripts/web_serve.py'), pageDir, '--port', '0'], {
    env: { ...process.env, TUMBLE_AD_MEDIA_KEY: '', TUMBLE_AD_CLIENT_ID: '', ...env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/^(http:\S+)\n/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error('web_serve.py ended (' + code + ')')));
  });
  return { url, close: () => child.kill() };
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tumble-chromium-'));
  const args = [
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--no-default-browser-check', '--mute-audio',
    // WebGL2 on the CPU: there is no GPU here.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.TUMBLE_CHROMIUM || '/usr/bin/chromium',
    headless: true, userDataDir: profile, args, defaultViewport: phone,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page whose console errors and uncaught exceptions are kept in page.problems.
export async function openPage(browser, url, { context } = {}) {
  const page = await (context || browser).newPage();
  await page.emulate({ viewport: phone, userAgent: await browser.userAgent() });
  page.problems = [];
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') page.problems.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Waits for the game's first frame.
export async function gameRunning(page, timeout = 30000) {
  await page.waitForFunction(() => self.Module && Module._tumble_frame_count && Module._tumble_frame_count() > 2,
    { timeout, polling: 50 });
}

export async function shot(page, name) {
  fs.mkdirSync(shotDir, { recursive: true });
  const file = path.join(shotDir, name + '.png');
  await page.screenshot({ path: file });
  return file;
}
