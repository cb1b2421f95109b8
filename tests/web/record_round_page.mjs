// Records the page's round (recorded_round.mjs) into a file: scripts/record_pinned.sh
// pins it as tests/data/recordings/pinned/browser-round-touches.rec. Not a test.
//   node tests/web/record_round_page.mjs OUT.rec
import fs from 'node:fs';
import * as b from './browser.mjs';
import { recordRound } from './recorded_round.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node tests/web/record_round_page.mjs OUT.rec');
  process.exit(2);
}
const server = await b.serve();
const browser = await b.launch();
try {
  const { page, text } = await recordRound(browser, server.url);
  if (!text.includes('\nend ') || page.problems.length) {
    console.error('record_round_page: the page did not hand out a whole recording', page.problems);
    process.exit(1);
  }
  fs.writeFileSync(out, text);
} finally {
  await browser.close();
  server.close();
}
