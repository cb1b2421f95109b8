// What a phone does to a page: a tap quicker than a frame, a touch the browser cancels,
// the page hidden mid-round, the GL context lost and given back.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as b from './browser.mjs';

const session = b.servedBrowser();

const seeded = ['--seed', 7, '--frame-time', b.frameTime];
const playButton = { x: 270, y: 300 };  // 「开始修行」 on the front page, game pixels

test('a tap within one frame presses the play button; a cancelled touch does not', async (t) => {
  const cases = [
    { name: 'quick tap', phases: ['down', 'up'], scene: '0' },
    { name: 'cancelled', phases: ['down', 'move', 'cancel'], scene: 'front' },
  ];
  for (const c of cases) {
    const page = await b.openPage(session.browser, b.gameUrl(session.server.url, seeded, { held: true }), { t });
    await b.gameRunning(page, { held: true });
    await b.step(page, 30);
    const screen = new b.Touch_Screen(page);
    for (const phase of c.phases) await screen.send(phase, playButton.x, playButton.y);
    await b.step(page, 10);
    assert.equal(await b.sceneName(page), c.scene, c.name);
    assert.deepEqual(page.problems, [], c.name);
    await page.close();  // one page at a time: the next would find the game open here
  }
});

test('a page hidden mid-round pauses and goes silent, then plays on', async (t) => {
  const page = await b.openPage(session.browser, b.gameUrl(session.server.url, ['--scene', 0, '--seed', 7]), { t });
  await b.gameRunning(page);
  const screen = new b.Touch_Screen(page);
  await screen.send('down', 270, 480);  // sound starts on the first touch
  await screen.send('up', 270, 480);
  await page.waitForFunction(() => Module.tumbleAudio && Module.tumbleAudio.state === 'running', { polling: 50 });
  await page.waitForFunction(() => Module.tumbleAudioBlocks > 2, { polling: 50 });

  const other = await session.browser.newPage();
  t.after(() => other.close().catch(() => {}));
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { polling: 50 });
  const hiddenAt = await b.frameCount(page);
  await new Promise((r) => setTimeout(r, 1000));
  assert.ok(await b.frameCount(page) - hiddenAt <= 1, 'no frames while hidden');
  assert.equal(await page.evaluate(() => Module.tumbleAudio.state), 'suspended');
  await b.shot(page, 'hidden_mid_round');

  await page.bringToFront();
  await page.waitForFunction((n) => Module._tumble_frame_count() > n + 10, { polling: 50 }, hiddenAt);
  assert.equal(await b.sceneName(page), '0', 'the round goes on');
  assert.deepEqual(page.problems, []);
});

test('a lost GL context is given back and the round is drawn again', async (t) => {
  const page = await b.openPage(session.browser, b.gameUrl(session.server.url, ['--scene', 0, ...seeded], { held: true }), { t });
  await b.gameRunning(page, { held: true });
  await b.step(page, 60);
  const before = await b.shot(page, 'context_before');
  await page.evaluate(() => {
    self.lose = document.getElementById('screen').getContext('webgl2').getExtension('WEBGL_lose_context');
    self.lose.loseContext();
  });
  await page.waitForFunction(() => Module._tumble_context_lost() === 1, { polling: 20 });
  await b.step(page, 30);  // the round runs on without drawing
  assert.equal(await b.frameCount(page), 90);
  await page.evaluate(() => self.lose.restoreContext());
  await page.waitForFunction(() => { Module._tumble_step(1); return Module._tumble_context_lost() === 0; }, { polling: 50 });
  const after = await b.shot(page, 'context_restored');
  const d = await b.pictureDifference(session.browser, before, after);
  assert.ok(d.changed < 0.2, `the restored frame is the round's (${(100 * d.changed).toFixed(1)} % differs)`);
  assert.equal(await b.sceneName(page), '0');
  assert.deepEqual(page.problems, []);
});
