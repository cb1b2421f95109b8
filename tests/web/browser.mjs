// What the browser tests share: the built page served on 127.0.0.1, Debian's chromium
// launched headless with a phone's screen and touch, and a page that records every
// console error and uncaught exception.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repo = path.resolve(here, '../..');
export const pageDir = process.env.TUMBLE_WEB_PAGE || path.join(repo, 'build-web/page');
// The page's server (scripts/web_serve.py) on a free port, serving `folder`; env adds to
// its environment.
export const shotDir = process.env.TUMBLE_WEB_SHOTS || path.join(repo, 'build-web/browser-shots');

// A phone in portrait: 540 x 960 CSS pixels at ratio 1, so one page pixel is one game pixel.
export const phone = { width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

export async function serve(env = {}, folder = pageDir) {
  const child = spawn('python3', [path.join(repo, 'scripts/web_serve.py'), folder, '--port', '0'], {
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

// A page whose console errors and uncaught exceptions are kept in page.problems. Given a
// test's context, the page is closed when the test ends, passed or not (a page left open
// in front would hide the next test's page).
// The page served and a browser open for all the tests of one file: started before the
// first, closed after the last. Tests read `session.server` and `session.browser`.
export function servedBrowser() {
  const session = {};
  before(async () => {
    session.server = await serve();
    session.browser = await launch();
  });
  after(async () => {
    await session.browser?.close();
    session.server?.close();
  });
  return session;
}

export async function openPage(browser, url, { t, viewport = phone } = {}) {
  const page = await browser.newPage();
  if (t) t.after(() => page.close().catch(() => {}));
  await page.emulate({ viewport, userAgent: await browser.userAgent() });
  page.problems = [];
  page.lines = [];
  page.on('console', (m) => {
    page.lines.push(m.text());
    if (m.type() === 'error') page.problems.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(String(e)));
  await page.bringToFront();
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Waits for the game's first frames (a held game: until it is ready to be stepped).
export async function gameRunning(page, { held = false, timeout = 30000 } = {}) {
  await page.waitForFunction((h) => self.Module && Module.calledRun && Module._tumble_frame_count &&
                                    (h || Module._tumble_frame_count() > 2),
    { timeout, polling: 20 }, held);
}

export async function shot(page, name) {
  fs.mkdirSync(shotDir, { recursive: true });
  const file = path.join(shotDir, name + '.png');
  // As the screen shows it: a capture beyond the viewport would resize the page meanwhile.
  await page.screenshot({ path: file, captureBeyondViewport: false });
  return file;
}

// The game's command line in the page's address (?arg=...).
// held: no frame runs until the test steps them; record: the run is recorded
// (tumbleRecording() hands it out).
export function gameUrl(base, args = [], { held = false, record = false } = {}) {
  const q = new URLSearchParams();
  if (held) q.append('hold', '');
  if (record) q.append('record', '');
  for (const a of args) q.append('arg', String(a));
  const s = q.toString();
  return base + (s ? '?' + s : '');
}
// The seed, frame time and frame count that a desktop run of the same frames uses.
export const frameTime = '0.016666668';

// From here on the test runs the frames: none runs unless step() asks.
export async function hold(page) {
  await page.evaluate(() => Module._tumble_hold(1));
}
export async function step(page, frames = 1) {
  await page.evaluate((n) => Module._tumble_step(n), frames);
}
export async function frameCount(page) {
  return page.evaluate(() => Module._tumble_frame_count());
}
export async function sceneName(page) {
  return page.evaluate(() => UTF8ToString(Module._tumble_scene_name()));
}

// Touch events as a phone's screen sends them. Positions are game pixels (bottom-left
// origin, y up) of a 540 x 960 screen, scaled to the page's viewport.
const cdpType = { down: 'touchStart', move: 'touchMove', up: 'touchEnd', cancel: 'touchCancel' };
export class Touch_Screen {
  constructor(page) {
    this.page = page;
    this.fingers = new Map();  // finger -> {x, y}
    this.scale = page.viewport().width / phone.width;
  }
  async send(phase, x, y, finger = 0) {
    if (!this.session) this.session = await this.page.createCDPSession();
    const point = { x: x * this.scale, y: (phone.height - y) * this.scale, id: finger, radiusX: 1, radiusY: 1, force: 1 };
    if (phase === 'down' || phase === 'move') this.fingers.set(finger, point);
    else this.fingers.delete(finger);
    // Every event lists the fingers still on the screen (an end or a cancel: the others).
    const points = [...this.fingers.values()];
    await this.session.send('Input.dispatchTouchEvent', { type: cdpType[phase], touchPoints: points });
  }
}

// A touch script (docs/touch-script.md): "frame phase x y [finger]" lines.
export function readTouchScript(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .map((l) => l.trim()).filter((l) => l && !l.startsWith('#'))
    .map((l) => {
      const [frame, phase, x, y, finger] = l.split(/\s+/);
      return { frame: Number(frame), phase, x: Number(x), y: Number(y), finger: Number(finger || 0) };
    });
}

// Plays a touch script through the page's touch screen, frame by frame, up to `frames`;
// events of frames already run (an earlier call's) are not sent again.
export async function playTouchScript(page, events, frames) {
  // One screen per page: a finger that went down in one call lifts in the next.
  page.tumbleTouchScreen ??= new Touch_Screen(page);
  const screen = page.tumbleTouchScreen;
  for (const e of events) {
    if (e.frame > frames) break;
    const done = await frameCount(page);
    if (e.frame <= done) continue;
    if (e.frame - 1 > done) await step(page, e.frame - 1 - done);
    await screen.send(e.phase, e.x, e.y, e.finger);
  }
  const done = await frameCount(page);
  if (frames > done) await step(page, frames - done);
}

// Plays a touch script on the page's own clock, as a player would (the page not held):
// each event goes once the game's time has reached its frame at 60 frames a second, and
// the call returns once the game's time has reached `seconds`. `meanwhile` runs once the
// game's time has reached its `at` seconds (between two events).
export async function playTouchScriptOnTheClock(page, events, seconds, meanwhile = null) {
  page.tumbleTouchScreen ??= new Touch_Screen(page);
  const screen = page.tumbleTouchScreen;
  const reached = (s) => page.waitForFunction((t) => Module._tumble_seconds() >= t,
                                              { polling: 'raf', timeout: 120000 }, s);
  let pending = meanwhile;
  for (const e of events) {
    const at = (e.frame - 1) / 60;
    if (pending && pending.at <= at) {
      await reached(pending.at);
      await pending.run();
      pending = null;
    }
    await reached(at);
    await screen.send(e.phase, e.x, e.y, e.finger);
  }
  if (pending) {
    await reached(pending.at);
    await pending.run();
  }
  await reached(seconds);
}

// What the page's IndexedDB holds (opened from the page, as another reader would).
export async function savedSettings(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('tumble');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('settings')) { db.close(); resolve({}); return; }
      const s = db.transaction('settings').objectStore('settings');
      const keys = s.getAllKeys(), values = s.getAll();
      s.transaction.oncomplete = () => {
        const out = {};
        keys.result.forEach((k, i) => { out[k] = values.result[i]; });
        db.close();
        resolve(out);
      };
    };
  }));
}

// How far two PNG pictures of the same size differ: the share of pixels whose largest
// channel difference exceeds `tolerance`, and the mean difference. Decoded in a blank page.
export async function pictureDifference(browser, pngA, pngB, tolerance = 48) {
  const page = await browser.newPage();
  try {
    return await page.evaluate(async (a, b, tol) => {
      const decode = async (b64) => {
        const blob = await (await fetch('data:image/png;base64,' + b64)).blob();
        const bmp = await createImageBitmap(blob);
        const c = new OffscreenCanvas(bmp.width, bmp.height);
        const g = c.getContext('2d');
        g.drawImage(bmp, 0, 0);
        return g.getImageData(0, 0, bmp.width, bmp.height);
      };
      const [x, y] = [await decode(a), await decode(b)];
      if (x.width !== y.width || x.height !== y.height)
        return { sizes: [x.width, x.height, y.width, y.height], changed: 1, mean: 255 };
      let changed = 0, sum = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let d = 0;
        for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(x.data[i + c] - y.data[i + c]));
        sum += d;
        if (d > tol) ++changed;
      }
      const n = x.data.length / 4;
      return { changed: changed / n, mean: sum / n };
    }, fs.readFileSync(pngA).toString('base64'), fs.readFileSync(pngB).toString('base64'), tolerance);
  } finally {
    await page.close();
  }
}

// The same frames drawn by the desktop program (offscreen), for comparison.
export const nativeProgram = process.env.TUMBLE_NATIVE || path.join(repo, 'build/tumble');
export function nativeScreenshot(file, args) {
  const r = spawnSync(nativeProgram, ['--screenshot', file, ...args], {
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
    encoding: 'utf8',
  });
  if (r.status !== 0) throw new Error('the desktop program failed: ' + r.stderr);
  return file;
}
