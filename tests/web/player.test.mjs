// The web player in Debian's Chromium: the canvas shows exactly what `glimplay render` renders,
// clicks reach the movie's buttons, the context menu works, movies play while they arrive, and
// what a movie asks of the page arrives as events (or is refused).
//   GLIMPLAY_WEB_DIST   the built player (default: build-web/dist)
//   GLIMPLAY_BUILD_DIR  the native build with glimplay and glmc (default: build)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './browser.mjs';
import { decodePng } from './png.mjs';
import { startServer } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const dist = process.env.GLIMPLAY_WEB_DIST ?? join(root, 'build-web', 'dist');
const native = process.env.GLIMPLAY_BUILD_DIR ?? join(root, 'build');
const glimplay = join(native, 'apps', 'glimplay');
const work = mkdtempSync(join(tmpdir(), 'glimplay-web-'));

let server;
let browser;

before(async () => {
  execFileSync(join(native, 'apps', 'glmc'), [join(here, 'fixtures', 'actions.json'), '-o', join(work, 'actions.glm')]);
  server = await startServer([dist, work]);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(work, { recursive: true, force: true });
});

// A page with one player made from `attributes`, whose events are recorded in window.events
// (listeners attached before the player starts), shown at `deviceScaleFactor` device pixels per
// CSS pixel.
async function playerPage(attributes, path = '/player.html', deviceScaleFactor = 1) {
  const url = server.page(path, `<!DOCTYPE html><body style="margin:0">
    <script type="module">
      import './glim-player.js';
      window.events = [];
      const player = document.createElement('glim-player');
      for (const [name, value] of Object.entries(${JSON.stringify(attributes)})) player.setAttribute(name, value);
      for (const type of ['readystatechange', 'progress', 'gmcommand', 'navigationrefused', 'downloadfailed', 'error']) {
        player.addEventListener(type, (event) => {
          let frame = null;
          try { frame = player.FrameNum; } catch {}
          window.events.push({ type, detail: event.detail, frame, at: performance.now() });
        });
      }
      document.body.append(player);
      window.player = player;
    </script></body>`);
  const page = await browser.newPage({ deviceScaleFactor });
  // Pages a movie opens are answered here: the tests reach no other host.
  await page.context().route('https://example.invalid/**', (route) => route.fulfill({ contentType: 'text/html', body: 'opened' }));
  page.on('dialog', (dialog) => { page.dialogs = (page.dialogs ?? 0) + 1; dialog.dismiss(); });
  await page.goto(url);
  await page.waitForFunction(() => window.player?.ReadyState >= 3);
  return page;
}

async function canvasPixels(page) {
  return page.evaluate(async () => {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const canvas = window.player.shadowRoot.querySelector('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
}

// `ratio`: device pixels per CSS pixel; the canvas then holds width x height device pixels.
const renderCases = [
  { width: 550, height: 400, frame: 0, quality: 'high', ratio: 1 },
  { width: 333, height: 250, frame: 7, quality: 'low', ratio: 1 },
  { width: 550, height: 400, frame: 12, quality: 'high', ratio: 2 },
];

test('the canvas holds exactly the pixels glimplay render makes of the same frame and size', async () => {
  for (const { width, height, frame, quality, ratio } of renderCases) {
    const page = await playerPage({ src: 'demo.glm', width: width / ratio, height: height / ratio, quality, play: 'false' },
                                  '/player.html', ratio);
    await page.waitForFunction(() => window.player.ReadyState === 4);
    if (frame) await page.evaluate((n) => { window.player.FrameNum = n; }, frame);
    assert.equal(await page.evaluate(() => window.player.FrameNum), frame);
    const shown = await canvasPixels(page);
    const png = join(work, `demo-${frame}.png`);
    execFileSync(glimplay, ['render', join(dist, 'demo.glm'), '-o', png, '--frame', String(frame),
                            '--width', String(width), '--height', String(height), '--quality', quality, '--quiet']);
    const expected = decodePng(readFileSync(png));
    assert.deepEqual([shown.width, shown.height], [expected.width, expected.height]);
    const actual = Buffer.from(shown.base64, 'base64');
    const differing = actual.findIndex((byte, i) => byte !== expected.rgba[i]);
    assert.equal(differing, -1, `${width}x${height} frame ${frame} at ratio ${ratio}: first difference at pixel ${differing >> 2}`);
    await page.close();
  }
});

async function renderedPixels(movie, frame, width, height, quality) {
  const png = join(work, `render-${frame}-${width}x${height}.png`);
  execFileSync(glimplay, ['render', movie, '-o', png, '--frame', String(frame),
                          '--width', String(width), '--height', String(height), '--quality', quality, '--quiet']);
  return decodePng(readFileSync(png));
}

test('new width and height attributes re-render the movie at that size, a new src loads that movie', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 550, height: 400, quality: 'high', play: 'false' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  await page.evaluate(() => { window.player.FrameNum = 5; window.player.setAttribute('width', '300'); window.player.setAttribute('height', '180'); });
  await page.waitForFunction(() => window.player.shadowRoot.querySelector('canvas').width === 300);
  const box = await page.locator('glim-player').boundingBox();
  assert.deepEqual([box.width, box.height], [300, 180]);
  const shown = await canvasPixels(page);
  const expected = await renderedPixels(join(dist, 'demo.glm'), 5, 300, 180, 'high');
  assert.deepEqual([shown.height, Buffer.from(shown.base64, 'base64').equals(expected.rgba)], [180, true],
                   'the canvas differs from the render at the new size');

  await page.evaluate(() => { window.events = []; window.player.setAttribute('src', 'actions.glm'); });
  await page.waitForFunction(() => window.events.some((e) => e.type === 'readystatechange' && e.detail.state === 4));
  assert.equal(await page.evaluate(() => window.player.Movie), 'actions.glm');
  assert.equal(await page.evaluate(() => window.player.TotalFrames), 2);
  const centre = Buffer.from((await canvasPixels(page)).base64, 'base64').subarray((90 * 300 + 150) * 4);
  assert.deepEqual([...centre.subarray(0, 3)], [0x30, 0x60, 0xC0], 'the new movie\'s blue box is not shown');
  await page.close();
});

test('clicking the demo page\'s stop button stops the movie and tells the page', async () => {
  const page = await browser.newPage();
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => document.getElementById('player')?.Playing === true);
  const box = await page.locator('#player').boundingBox();
  await page.mouse.click(box.x + 470, box.y + 364);  // the pause button of the demo
  // While the press is tracked the player answers no calls (InvalidStateError): asked again.
  await page.waitForFunction(() => { try { return document.getElementById('player').Playing === false; } catch { return false; } });
  const frame = await page.evaluate(() => document.getElementById('player').FrameNum);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.getElementById('player').FrameNum), frame);
  assert.match(await page.locator('#log').textContent(), /gmcommand paused demo/);
  await page.close();
});

test('the context menu shows the player\'s items, its Zoom In zooms the movie and a drag pans it', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 550, height: 400, play: 'false', quality: 'high' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  const before = await canvasPixels(page);
  const box = await page.locator('glim-player').boundingBox();
  await page.mouse.click(box.x + 200, box.y + 150, { button: 'right' });
  const menu = page.locator('glim-player .menu');
  await menu.waitFor({ state: 'visible' });
  const items = await menu.locator('button').evaluateAll((buttons) =>
    buttons.map((b) => [b.textContent, b.getAttribute('aria-checked') === 'true', b.disabled]));
  const byText = Object.fromEntries(items.map(([text, checked, grayed]) => [text, { checked, grayed }]));
  assert.deepEqual(items.map(([text]) => text), ['Zoom In', 'Zoom Out', 'Show All', 'High Quality', 'Play', 'Loop',
                                                 'Rewind', 'Forward', 'Back', 'About Glimmora...']);
  assert.deepEqual(byText['Play'], { checked: false, grayed: false });
  assert.equal(byText['High Quality'].checked, true);
  await menu.locator('button', { hasText: 'Zoom In' }).click();
  await menu.waitFor({ state: 'hidden' });
  await page.mouse.move(box.x + 250, box.y + 200);  // the cursor over a zoomed movie: the open hand
  await page.waitForFunction(() => window.player.shadowRoot.querySelector('canvas').style.cursor.startsWith('url('));
  const zoomed = await canvasPixels(page);
  assert.notEqual(zoomed.base64, before.base64);
  // The zoomed movie follows a drag of the open hand.
  await page.mouse.down();
  await page.mouse.move(box.x + 150, box.y + 120, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction(() => { try { return window.player.ReadyState === 4; } catch { return false; } });
  const panned = await canvasPixels(page);
  assert.notEqual(panned.base64, zoomed.base64);
  await page.close();
});

test('a movie arriving slowly plays before its last byte, with rising progress and ready states 3 then 4', async () => {
  const page = await playerPage({ src: '/slow/demo.glm?chunk=256&delay=60', width: 550, height: 400 });
  await page.waitForFunction(() => window.player.ReadyState === 4, null, { timeout: 20000 });
  const events = await page.evaluate(() => window.events);
  const states = events.filter((e) => e.type === 'readystatechange').map((e) => e.detail.state);
  assert.deepEqual(states, [3, 4]);
  const progress = events.filter((e) => e.type === 'progress');
  const percents = progress.map((e) => e.detail.percent);
  assert.ok(percents.length > 10, `progress events: ${percents}`);
  assert.deepEqual([...percents].sort((a, b) => a - b), percents);
  assert.equal(percents.at(-1), 100);
  assert.ok(progress.some((e) => e.detail.percent < 100 && e.frame > 0), 'no frame was played before the last byte');
  await page.close();
});

test('before its header arrives, a movie\'s TotalFrames throws a DOMException named PendingError', async () => {
  const page = await playerPage({ src: '/slow/demo.glm?chunk=4&delay=2000', width: 100, height: 100 });
  const thrown = await page.evaluate(() => {
    try {
      return `value ${window.player.TotalFrames}`;
    } catch (error) {
      return `${error instanceof DOMException} ${error.name}`;
    }
  });
  assert.equal(thrown, 'true PendingError');
  assert.equal(await page.evaluate(() => window.player.ReadyState), 3);
  await page.close();
});

test('a file that is no movie and a movie cut short fire error and show the error state', async () => {
  writeFileSync(join(work, 'notmovie.glm'), 'plain text, not a movie\n');
  writeFileSync(join(work, 'cut.glm'), readFileSync(join(native, 'examples', 'demo.glm')).subarray(0, 3000));
  const cases = [
    { src: '/notmovie.glm', what: 'notAMovie', whole: true },
    { src: '/cut.glm', what: 'cutShort' },
  ];
  for (const c of cases) {
    const page = await playerPage({ src: c.src, width: 200, height: 150 });
    await page.waitForFunction(() => window.events.some((event) => event.type === 'error'));
    const seen = await page.evaluate(() => {
      const box = window.player.shadowRoot.querySelector('.error');
      const error = window.events.find((event) => event.type === 'error');
      return { detail: error.detail, hidden: box.hidden, text: box.textContent, whole: box.classList.contains('whole'),
               shown: box.getBoundingClientRect().height > 0, readyState: window.player.ReadyState };
    });
    assert.equal(seen.detail.what, c.what, c.src);
    assert.equal(seen.hidden, false, c.src);
    assert.ok(seen.shown, c.src);
    assert.ok(seen.text.includes(seen.detail.message), `${c.src}: ${seen.text}`);
    if (c.whole) assert.equal(seen.whole, true, c.src);
    if (c.what === 'cutShort') {
      assert.ok(seen.detail.framesAnnounced > seen.detail.framesArrived, JSON.stringify(seen.detail));
      assert.ok(seen.text.includes(`of ${seen.detail.framesAnnounced} frames arrived`), seen.text);
    }
    if (c.whole) assert.equal(seen.readyState, 4, c.src);  // no movie: loading is over, pages do not wait at 3
    // A new movie starts without the last one's error.
    await page.evaluate(() => { window.player.Movie = 'demo.glm'; });
    assert.equal(await page.evaluate(() => window.player.shadowRoot.querySelector('.error').hidden), true, c.src);
    await page.close();
  }
});

test('frame actions: GMCommand becomes gmcommand, script locations are refused, web pages open without opener', async () => {
  const actions = await playerPage({ src: 'actions.glm', width: 200, height: 100,
                                     ongmcommand: 'window.fromAttribute = 1', onnavigationrefused: 'window.fromAttribute = 2' },
                                   '/actions.html');
  const opened = await actions.waitForEvent('popup');
  await opened.waitForLoadState();
  await actions.waitForFunction(() => window.events.filter((e) => e.type === 'navigationrefused').length === 2);
  const events = await actions.evaluate(() => window.events);
  assert.deepEqual(events.filter((e) => e.type === 'gmcommand').map((e) => e.detail), [{ command: 'hello', args: 'world' }]);
  const refused = events.filter((e) => e.type === 'navigationrefused').map((e) => e.detail.url);
  assert.deepEqual(refused, ['javascript:alert(1)', 'java\tscript:alert(2)']);
  assert.equal(opened.url(), 'https://example.invalid/next');
  assert.equal(await opened.evaluate(() => window.opener), null);
  assert.equal(actions.url().endsWith('/actions.html'), true);
  assert.equal(actions.dialogs ?? 0, 0);
  assert.equal(await actions.evaluate(() => window.fromAttribute), undefined);
  await actions.close();
});
