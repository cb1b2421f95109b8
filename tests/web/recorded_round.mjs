// The round a player plays in the page with ?record, on the page's own clock: a phone of
// 270 x 480 CSS pixels at devicePixelRatio 2 (a 540 x 960 canvas), the notes' throws by
// touch (tests/data/rounds/first-round.txt, timed by the game's clock), and a spell away from the
// page between two throws (another tab in front for 2 s). Returns the recording's text.
// tests/web/record.test.mjs replays it on the desktop; record_round_page.mjs pins it.
import path from 'node:path';
import * as b from './browser.mjs';

export const phoneAtRatio2 = { width: 270, height: 480, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const roundSeconds = 21;  // the round's result is saved by then (about 19 s)

export async function recordRound(browser, serverUrl, { t } = {}) {
  const page = await b.openPage(browser, b.gameUrl(serverUrl, ['--scene', 0, '--seed', 7], { record: true }),
                                { t, viewport: phoneAtRatio2 });
  await b.gameRunning(page);
  const away = {
    at: 10,
    run: async () => {
      const other = await browser.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'hidden', { polling: 50 });
      await new Promise((r) => setTimeout(r, 2000));
      await page.bringToFront();
      await page.waitForFunction(() => document.visibilityState === 'visible', { polling: 50 });
      await other.close();
    },
  };
  const touches = b.readTouchScript(path.join(b.repo, 'tests/data/rounds/first-round.txt'));
  await b.playTouchScriptOnTheClock(page, touches, roundSeconds, away);
  const text = await page.evaluate(() => tumbleRecording());
  return { page, text };
}
