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

  // The recorded round from its first frame (tests/data/rounds/first-round.txt).
  let page = await b.openPage(browser, b.gameUrl(server.url, ['--scene', 0, '--seed', 7, '--frame-time', b.frameTime], { held: true }));
  await b.gameRunning(page, { held: true });
  const touches = b.readTouchScript(path.join(b.repo, 'tests/data/rounds/first-round.txt'));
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
  await page.close();

  // The half-back: a round that strikes 「回」 (tests/data/rounds/half-back-declined.txt up
  // to its decline), from a host that has the advert network's secrets (of the lengths the
  // network wants); the offer, then the simulated video.
  const adServer = await b.serve({ TUMBLE_AD_MEDIA_KEY: 'k'.repeat(64), TUMBLE_AD_CLIENT_ID: 'c'.repeat(18) });
  const ad = await b.openPage(browser, b.gameUrl(adServer.url, ['--scene', 0, '--seed', 7, '--frame-time', b.frameTime], { held: true }));
  await b.gameRunning(ad, { held: true });
  await b.playTouchScript(ad, b.readTouchScript(path.join(b.repo, 'tests/data/rounds/half-back-declined.txt')), 827);
  await new Promise((r) => setTimeout(r, 1500));  // the network answers on the page's clock
  await b.step(ad, 30);
  await b.shot(ad, '18_half_back_offer');
  const adScreen = ad.tumbleTouchScreen;
  await adScreen.send('down', 270, 620);  // 「点击观看视频」
  await adScreen.send('up', 270, 620);
  for (const name of ['19_video', '20_video_later']) {
    await new Promise((r) => setTimeout(r, 1500));
    await b.step(ad, 90);
    await b.shot(ad, name);
  }
  console.log('half-back:', ad.problems);
  adServer.close();
  page = ad;
  console.log(await b.frameCount(page), await b.sceneName(page), await page.evaluate(() => JSON.stringify(tumbleStore.values)));
  console.log('pictures in ' + b.shotDir, page.problems);
} finally {
  await browser.close();
  server.close();
}
