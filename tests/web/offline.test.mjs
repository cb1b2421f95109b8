// Installable and offline: the manifest and its icons, the game from the service
// worker's copy without a network, a new version replacing the old one whole; the advert
// secrets from the host.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as b from './browser.mjs';

let browser;
before(async () => { browser = await b.launch(); });
after(async () => { await browser?.close(); });

const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
const cacheNames = (page) => page.evaluate(() => caches.keys());

test('the manifest names the game, portrait, and icons of the sizes it says', async (t) => {
  const server = await b.serve();
  t.after(() => server.close());
  const page = await b.openPage(browser, server.url, { t });
  const m = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const img = new Image();
      img.src = icon.src;
      await img.decode();
      icons.push([icon.sizes, `${img.naturalWidth}x${img.naturalHeight}`]);
    }
    return { name: manifest.name, orientation: manifest.orientation, display: manifest.display, icons };
  });
  assert.deepEqual(m, { name: '葫芦小和尚', orientation: 'portrait', display: 'fullscreen',
    icons: [['192x192', '192x192'], ['512x512', '512x512']] });
  assert.deepEqual(page.problems, []);
});

test('after one visit the game starts without a network', async (t) => {
  const server = await b.serve();
  t.after(() => server.close());
  const page = await b.openPage(browser, server.url, { t });
  await b.gameRunning(page);
  await controlled(page);
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await b.gameRunning(page);
  assert.equal(await b.sceneName(page), 'front');
  await b.shot(page, 'offline_front');
  assert.deepEqual(page.problems, []);
});

test('a new version replaces the old one whole once no tab runs the old one', async (t) => {
  // A copy of the page whose version can be changed under the running one.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tumble-page-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.cpSync(b.pageDir, dir, { recursive: true });
  const server = await b.serve({}, dir);
  t.after(() => server.close());

  let page = await b.openPage(browser, server.url, { t });
  await b.gameRunning(page);
  await controlled(page);
  const [old] = await cacheNames(page);
  assert.match(old, /^tumble-[0-9a-f]{16}$/);

  // The next version: another page script and another worker name.
  const sw = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(dir, 'sw.js'), sw.replace(old.slice(7), 'feedfacefeedface'));
  fs.appendFileSync(path.join(dir, 'page.js'), '\nself.tumblePageVersion = 2;\n');
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
  await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => r.waiting !== null), { polling: 100 });
  assert.deepEqual(await cacheNames(page), [old, 'tumble-feedfacefeedface'].sort(), 'the new one waits beside the old');
  assert.equal(await page.evaluate(() => self.tumblePageVersion), undefined, 'the running tab keeps its version');

  await page.close();
  page = await b.openPage(browser, server.url, { t });
  await b.gameRunning(page);
  await page.waitForFunction(() => caches.keys().then((k) => k.length === 1 && k[0] === 'tumble-feedfacefeedface'), { polling: 100 });
  assert.equal(await page.evaluate(() => self.tumblePageVersion), 2, 'a new tab runs the new version');
  assert.deepEqual(page.problems, []);
});

// Last-Modified counts whole seconds; a file changed within the second of its last
// fetch (a new version put up at once) must still come as the new file, not "unchanged".
test('a file changed within the second it was fetched is served anew', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tumble-page-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'index.html'), '');
  const file = path.join(dir, 'sw.js');
  fs.writeFileSync(file, 'one');
  fs.utimesSync(file, 1700000000.2, 1700000000.2);
  const server = await b.serve({}, dir);
  t.after(() => server.close());
  const first = await fetch(new URL('sw.js', server.url));
  assert.equal(await first.text(), 'one');
  fs.writeFileSync(file, 'two');
  fs.utimesSync(file, 1700000000.7, 1700000000.7);
  const again = await fetch(new URL('sw.js', server.url), {
    headers: { 'If-Modified-Since': first.headers.get('last-modified') },
  });
  assert.equal(again.status, 200);
  assert.equal(await again.text(), 'two');
});

test('the advert secrets come from the host at run time, never from the page', async (t) => {
  const secrets = { TUMBLE_AD_MEDIA_KEY: 'host-media-key-7f3a', TUMBLE_AD_CLIENT_ID: 'host-client-9c21' };
  for (const [name, env, expected] of [['with secrets', secrets, secrets], ['without', {}, {}]]) {
    const server = await b.serve(env);
    t.after(() => server.close());
    const page = await b.openPage(browser, server.url, { t });
    await b.gameRunning(page);
    const seen = await page.evaluate(() => ({
      env: Object.fromEntries(['TUMBLE_AD_MEDIA_KEY', 'TUMBLE_AD_CLIENT_ID'].filter((k) => k in ENV).map((k) => [k, ENV[k]])),
    }));
    const cache = await page.evaluate(() => fetch('ad-secrets.json').then((r) => r.headers.get('cache-control')));
    assert.equal(cache, 'no-store', name);
    assert.deepEqual(seen.env, expected, name);
    assert.deepEqual(page.problems, [], name);
    await page.close();
  }
  for (const f of ['index.html', 'page.js', 'tumble.js', 'tumble.wasm', 'tumble.data', 'sw.js'])
    assert.ok(!fs.readFileSync(path.join(b.pageDir, f)).includes(secrets.TUMBLE_AD_MEDIA_KEY), f);
});
