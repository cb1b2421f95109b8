// The recorded round played by touch in the page: its total is saved in IndexedDB as one
// change and is what the page reads back after a reload, before the first frame.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import * as b from './browser.mjs';

const session = b.servedBrowser();

// The round's result is saved by frame 1160 (tests/data/rounds/first-round.txt, seed 7, 1/60 s frames).
const roundFrames = 1200;
export const roundArgs = ['--scene', 0, '--seed', 7, '--frame-time', b.frameTime];

test('the recorded round played by touch stores 378, read back after a reload', async (t) => {
  const page = await b.openPage(session.browser, b.gameUrl(session.server.url, roundArgs, { held: true }), { t });
  await b.gameRunning(page, { held: true });
  assert.deepEqual(await b.savedSettings(page), {}, 'a fresh profile has nothing saved');
  await b.playTouchScript(page, b.readTouchScript(path.join(b.repo, 'tests/data/rounds/first-round.txt')), roundFrames);
  await b.shot(page, 'round_end');
  await page.evaluate(() => tumbleStore.flushed());
  assert.equal((await b.savedSettings(page)).total_score, '378');

  await page.reload({ waitUntil: 'load' });
  await b.gameRunning(page, { held: true });
  const read = await page.evaluate(() => ({ ...tumbleStore.values }));
  assert.equal(read.total_score, '378', 'what the program reads before its first frame');
  assert.equal(read.has_tutorial_info_finished_2, '1');
  assert.deepEqual(page.problems, []);
});
