// A run recorded in the page (?record) is the same game on the desktop: the round played
// by touch on the page's own clock, at devicePixelRatio 2, with a spell on another tab,
// replays there with every check equal. Without ?record nothing is recorded.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as b from './browser.mjs';
import { recordRound } from './recorded_round.mjs';

const session = b.servedBrowser();

test('the page records a round played by touch, and the desktop replays it exactly', async (t) => {
  const { page, text } = await recordRound(session.browser, session.server.url, { t });
  assert.deepEqual(page.problems, []);
  const lines = text.split('\n');
  assert.equal(lines[0], 'tumble-recording 2');
  assert.ok(lines.includes('screen 540 960'), 'the canvas in device pixels (270 x 480 at ratio 2)');
  for (const phase of ['down', 'move', 'up'])
    assert.ok(lines.some((l) => new RegExp(`^event \\d+ ${phase} 0 `).test(l)), `a touch ${phase}`);
  assert.ok(lines.some((l) => /^focus \d+ off$/.test(l)) && lines.some((l) => /^focus \d+ on$/.test(l)),
            'the spell on another tab');
  assert.ok(lines.some((l) => /^stored \d+ "total_score" "\d+"$/.test(l)), "the round's result");
  const frames = lines.filter((l) => l.startsWith('frame ')).length;
  assert.ok(lines.includes(`end ${frames}`), 'ends with its last frame');
  // Taking the recording ends the run: no frame runs after its end.
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await b.frameCount(page), frames);

  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tumble-page-run-')), 'page.rec');
  t.after(() => fs.rmSync(path.dirname(file), { recursive: true, force: true }));
  fs.writeFileSync(file, text);
  const replay = spawnSync(b.nativeProgram, ['--headless', '--replay', file], {
    env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, encoding: 'utf8',
  });
  assert.match(replay.stderr, /the replay matches its recording/, replay.stderr);
  assert.equal(replay.status, 0);
});

test('without ?record the page records nothing and plays on', async (t) => {
  const page = await b.openPage(session.browser, b.gameUrl(session.server.url, ['--scene', 0, '--seed', 7]), { t });
  await b.gameRunning(page);
  assert.equal(await page.evaluate(() => tumbleRecording()), '');
  assert.equal(await page.evaluate(() => tumbleSaveRecording()), false);
  const n = await b.frameCount(page);
  await page.waitForFunction((m) => Module._tumble_frame_count() > m + 5, { polling: 50 }, n);
  assert.deepEqual(page.problems, []);
});
