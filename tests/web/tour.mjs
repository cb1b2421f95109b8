// Pictures of every phase of the game as the page draws it, for a person to look at:
// the front page, the recorded round (aim, fall, half-back, catch or escape, settlement),
// the story, the next round. Not a test.
//   node tests/web/tour.mjs [OUT_FOLDER]   (default build-web/tour)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
process.env.TUMBLE_WEB_SHOTS = path.resolve(process.argv[2] || path.join(here, '../../build-web/tour'));
const b = await import('./browser.mjs');
const server = await b.serve();
const browser = await b.launch();
try {
  const front = await b.openPage(browser, b.gameUrl(server.url, ['--seed', 7, '--frame-time', b.frameTime], { held: true }));
  await b.gameRunning(front, { held: true });
  await b.step(front, 120);
  await b.shot(front, '01_front');
  await front.close();

  // The recorded round from its first frame (docs/round-touches.txt).
  const page = await b.openPage(browser, b.gameUrl(server.url, ['--scene', 0, '--seed', 7, '--frame-time', b.frameTime], { held: true }));
  await b.gameRunning(page, { held: true });
  const touches = b.readTouchScript(path.join(b.repo, 'docs/round-touches.txt'));
  const marks = [[60, '02_hover'], [124, '03_aim'], [300, '04_fall'], [700, '05_fall_trail'], [1000, '06_low'],
                 [1116, '07_last_throw'], [1140, '08_end'], [1200, '09_escape'], [1500, '10_trail_to_board'], [1900, '11_settlement'], [2500, '12_settled']];
  for (const [frame, name] of marks) {
    await b.playTouchScript(page, touches, frame);
    await b.shot(page, name);
  }
  // The story: 「幻 境」 opens it; held, 「收获成果」 plays it toward the new total; then
  // 「继 续」 and the next round.
  const screen = page.tumbleTouchScreen;
  const tap = async (x, y) => { await screen.send('down', x, y); await screen.send('up', x, y); };
  await tap(270, 195);
  await b.step(page, 90);
  await b.shot(page, '13_story_open');
  await screen.send('down', 270, 110);
  for (const [frames, name] of [[120, '14_story_playing'], [600, '15_story_played']]) {
    await b.step(page, frames);
    await b.shot(page, name);
  }
  await screen.send('up', 270, 110);
  await b.step(page, 60);
  await b.shot(page, '16_story_done');
  await tap(270, 110);
  await b.step(page, 180);
  await b.shot(page, '17_next_round');
  console.log(await b.frameCount(page), await b.sceneName(page), await page.evaluate(() => JSON.stringify(tumbleStore.values)));
  console.log('pictures in ' + b.shotDir, page.problems);
} finally {
  await browser.close();
  server.close();
}
