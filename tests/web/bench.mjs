// Frames per second of the web player in headless Chromium: bench.html at each size, printed as
// one line each. Not a test: run it by hand (node bench.mjs [seconds]) after scripts/build-web.sh.
//   GLIMPLAY_WEB_DIST   the built player (default: build-web/dist)
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './browser.mjs';
import { startServer } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = process.env.GLIMPLAY_WEB_DIST ?? join(here, '..', '..', 'build-web', 'dist');
const seconds = Number(process.argv[2] ?? 5);
const sizes = [[550, 400], [1920, 1080]];

const server = await startServer([dist]);
const browser = await launchBrowser();
try {
  for (const [width, height] of sizes) {
    const page = await browser.newPage({ viewport: { width: Math.max(width, 800), height: Math.max(height, 600) } });
    await page.goto(`${server.origin}/bench.html?width=${width}&height=${height}&seconds=${seconds}`);
    const result = await page.waitForFunction(() => window.benchResult, null, { timeout: (seconds + 30) * 1000 });
    const { frames, fps } = await result.jsonValue();
    console.log(`${width}x${height}: ${fps.toFixed(1)} frames per second (${frames} frames in ${seconds} s)`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}
