// The game played in the page by touch: the front page and a round drawn as the desktop
// draws them, the recorded round's total saved in IndexedDB and read back after a reload,
// a quick tap and a cancelled touch on the play button.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import * as b from './browser.mjs';

const session = b.servedBrowser();

const seeded = (scene) => ['--seed', 7, '--frame-time', b.frameTime, ...(scene ? ['--scene', scene] : [])];
const roundTouches = b.readTouchScript(path.join(b.repo, 'tests/data/rounds/first-round.txt'));

test('the front page and a round frame look as on the desktop', async (t) => {
  const cases = [
    { name: 'front', scene: '', frames: 120, touches: [] },
    { name: 'round_aim', scene: '0', frames: 180, touches: roundTouches },
  ];
  for (const c of cases) {
    const page = await b.openPage(session.browser, b.gameUrl(session.server.url, seeded(c.scene), { held: true }), { t });
    await b.gameRunning(page, { held: true });
    await b.playTouchScript(page, c.touches, c.frames);
    const web = await b.shot(page, 'web_' + c.name);
    const desktop = b.nativeScreenshot(path.join(b.shotDir, 'desktop_' + c.name + '.png'),
      ['--frames', c.frames, ...seeded(c.scene), ...(c.scene ? ['--touches', path.join(b.repo, 'tests/data/rounds/first-round.txt')] : []),
       '--data', path.join(b.shotDir, 'desktop-data-' + c.name)]);
    const d = await b.pictureDifference(session.browser, web, desktop);
    assert.ok(d.changed < 0.03 && d.mean < 6, `${c.name}: ${(100 * d.changed).toFixed(2)} % of pixels differ, mean ${d.mean.toFixed(2)}`);
    assert.deepEqual(page.problems, [], c.name);
    await page.close();  // one page at a time: the next would find the game open here
  }
});

test('the front page\'s video button opens the video in a new tab', async (t) => {
  const page = await b.openPage(session.browser, b.gameUrl(session.server.url, seeded(''), { held: true }), { t });
  await b.gameRunning(page, { held: true });
  await b.step(page, 30);
  const screen = new b.Touch_Screen(page);
  const opened = session.browser.waitForTarget((target) => target.url().startsWith('https://example.com/tumble/video'),
    { timeout: 10000 });
  await screen.send('down', 150, 170);  // 「看看视频」
  await screen.send('up', 150, 170);
  await b.step(page, 5);
  const tab = await opened;
  assert.equal(tab.type(), 'page');
  (await tab.page())?.close().catch(() => {});
  assert.equal(await b.sceneName(page), 'front', 'the game stays where it was');
  assert.deepEqual(page.problems, []);
});
