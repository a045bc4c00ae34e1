// A picture of the demo page (index.html) in headless Chromium, as README's docs/web-player.png
// shows it: the demo paused on a frame, its control bar and its log. Not a test: run it by hand
// (node screenshot.mjs [OUT.png] [FRAME]) after scripts/build-web.sh.
//   GLIMPLAY_WEB_DIST   the built player (default: build-web/dist)
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './browser.mjs';
import { startServer } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = process.env.GLIMPLAY_WEB_DIST ?? join(here, '..', '..', 'build-web', 'dist');
const out = process.argv[2] ?? join(here, '..', '..', 'docs', 'web-player.png');
const frame = Number(process.argv[3] ?? 15);

const server = await startServer([dist]);
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 540 } });
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('player')?.ReadyState === 4);
  await page.evaluate((n) => {
    const player = document.getElementById('player');
    player.Stop();
    player.FrameNum = n;
  }, frame);
  await page.waitForTimeout(600);  // the page's own state line and the bar catch up
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  await server.close();
}
