// Two tabs on one profile: one plays, the other says so and offers to play there; taking
// over waits for the first tab's last change, so no round is lost.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import * as b from './browser.mjs';

const session = b.servedBrowser();

const elsewhereShown = (page) => page.evaluate(() => !document.getElementById('elsewhere').hidden);

test('a second tab waits, takes over after the first saved its round, and loses none', async (t) => {
  const args = ['--scene', 0, '--seed', 7, '--frame-time', b.frameTime];
  const first = await b.openPage(session.browser, b.gameUrl(session.server.url, args, { held: true }), { t });
  await b.gameRunning(first, { held: true });

  const second = await b.openPage(session.browser, b.gameUrl(session.server.url, args, { held: true }), { t });
  await second.waitForFunction(() => !document.getElementById('elsewhere').hidden, { polling: 50 });
  assert.equal(await second.evaluate(() => document.getElementById('elsewhere').innerText.trim()),
    '游戏已在另一个页面中打开\n在这里玩');
  assert.equal(await second.evaluate(() => typeof self.Module), 'undefined', 'the second tab runs no game');
  await b.shot(second, 'tab_elsewhere');

  // The first tab plays its round; its last change may still be landing when the second
  // tab asks to play.
  await first.bringToFront();
  await b.playTouchScript(first, b.readTouchScript(path.join(b.repo, 'tests/data/rounds/first-round.txt')), 1200);
  const total = await first.evaluate(() => tumbleStore.values.total_score);
  assert.equal(total, '378', 'the first tab finished its round');
  await second.bringToFront();
  await second.click('#play-here');
  await b.gameRunning(second, { held: true });
  assert.equal(await second.evaluate(() => tumbleStore.values.total_score), total,
    'the second tab starts from the first one\'s round');
  assert.ok(await elsewhereShown(first), 'the first tab now says the game is open elsewhere');
  const frozen = await b.frameCount(first);
  await b.step(first, 10);
  assert.equal(await b.frameCount(first), frozen, 'the first tab runs no more frames');

  // And back: the first tab plays again from what the second saved.
  await first.bringToFront();
  await Promise.all([first.waitForNavigation({ waitUntil: 'load' }), first.click('#play-here')]);
  await b.gameRunning(first, { held: true });
  assert.equal(await first.evaluate(() => tumbleStore.values.total_score), total);
  assert.ok(await elsewhereShown(second));
  assert.deepEqual(first.problems, []);
  assert.deepEqual(second.problems, []);
});
