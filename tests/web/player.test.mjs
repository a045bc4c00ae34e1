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
  const items = await menu.locator('[role^="menuitem"]').evaluateAll((entries) =>
    entries.map((e) => [e.textContent, e.getAttribute('aria-checked') === 'true', e.getAttribute('aria-disabled') === 'true']));
  const byText = Object.fromEntries(items.map(([text, checked, grayed]) => [text, { checked, grayed }]));
  assert.deepEqual(items.map(([text]) => text), ['Zoom In', 'Zoom Out', 'Show All', 'High Quality', 'Play', 'Loop',
                                                 'Rewind', 'Forward', 'Back', 'About Glimmora...']);
  assert.deepEqual(byText['Play'], { checked: false, grayed: false });
  assert.equal(byText['High Quality'].checked, true);
  await menu.locator('[role="menuitem"]', { hasText: 'Zoom In' }).click();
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

// The menu's items as the page has them: text, role, aria-checked, aria-disabled, box.
function menuItems(page) {
  return page.evaluate(() => [...window.player.shadowRoot.querySelectorAll('.menu [role^="menuitem"]')].map((item) => {
    const { x, y, width, height } = item.getBoundingClientRect();
    return { text: item.textContent, role: item.getAttribute('role'), checked: item.getAttribute('aria-checked'),
             disabled: item.getAttribute('aria-disabled') === 'true', box: { x, y, width, height } };
  }));
}

// The focused element inside the player: 'canvas', a menu item's text, or a control's part.
function focused(page) {
  return page.evaluate(() => {
    const active = window.player.shadowRoot.activeElement;
    if (!active) return null;
    return active.tagName === 'CANVAS' ? 'canvas' : active.getAttribute('part') ?? active.textContent;
  });
}

const menuOpen = (page) => page.evaluate(() => window.player.shadowRoot.querySelector('.menu').matches(':popover-open'));

test('a small player\'s context menu near the viewport\'s corner stays inside it, and every item can be clicked', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 200, height: 150, play: 'false', quality: 'high',
                                  style: 'position: fixed; right: 0; bottom: 0' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  const viewport = page.viewportSize();
  const box = await page.locator('glim-player').boundingBox();
  await page.mouse.click(box.x + 190, box.y + 140, { button: 'right' });
  await page.waitForFunction(() => window.player.shadowRoot.querySelector('.menu').matches(':popover-open'));
  const items = await menuItems(page);
  assert.equal(items.length, 10);
  for (const { text, box: item } of items) {
    assert.ok(item.x >= 0 && item.y >= 0 && item.x + item.width <= viewport.width && item.y + item.height <= viewport.height,
              `${text} lies outside the viewport: ${JSON.stringify(item)}`);
    const hit = await page.evaluate(([x, y]) => window.player.shadowRoot.elementFromPoint(x, y)?.textContent,
                                    [item.x + item.width / 2, item.y + item.height / 2]);
    assert.equal(hit, text, `${text} is covered`);
  }
  // Settings are check items with their state; items that cannot act now are announced grayed.
  const byText = Object.fromEntries(items.map((item) => [item.text, item]));
  assert.deepEqual(['High Quality', 'Play', 'Loop', 'Zoom In'].map((text) => [byText[text].role, byText[text].checked]),
                   [['menuitemcheckbox', 'true'], ['menuitemcheckbox', 'false'], ['menuitemcheckbox', 'true'], ['menuitem', null]]);
  assert.deepEqual(items.filter((item) => item.disabled).map((item) => item.text), ['Zoom Out', 'Show All', 'Rewind', 'Back']);
  // An item near the far corner takes a real click.
  const last = byText['Loop'];
  await page.mouse.click(last.box.x + last.box.width / 2, last.box.y + last.box.height / 2);
  await page.waitForFunction(() => window.player.Loop === false);
  assert.equal(await menuOpen(page), false);
  await page.close();
});

test('the context menu works from the keyboard: arrows, Home, End, letters, Enter, Space, Escape and Tab', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 300, height: 200, play: 'false' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'canvas');
  const steps = [
    // [keys pressed with the menu open, the item then focused]
    [['Shift+F10'], 'Zoom In'],
    [['ArrowUp'], 'About Glimmora...'],
    [['ArrowDown'], 'Zoom In'],
    [['End'], 'About Glimmora...'],
    [['Home'], 'Zoom In'],
    [['ArrowDown', 'ArrowDown', 'ArrowDown'], 'High Quality'],
    [['l'], 'Loop'],
    [['r', 'r'], 'Rewind'],
  ];
  for (const [keys, expected] of steps) {
    for (const key of keys) await page.keyboard.press(key);
    assert.equal(await focused(page), expected, keys.join(' '));
  }
  // A grayed item (Rewind at the first frame) does nothing and the menu stays.
  await page.keyboard.press('Enter');
  assert.equal(await menuOpen(page), true);
  // Enter chooses Loop; the menu closes and the focus is the movie's again.
  await page.keyboard.press('Home');
  await page.keyboard.press('l');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.player.Loop === false);
  assert.deepEqual([await menuOpen(page), await focused(page)], [false, 'canvas']);
  // Space chooses Play from the context-menu key's menu.
  await page.keyboard.press('ContextMenu');
  await page.keyboard.press('p');
  assert.equal(await focused(page), 'Play');
  await page.keyboard.press(' ');
  await page.waitForFunction(() => window.player.Playing === true);
  // Escape and Tab close it without choosing the focused Loop and give the focus back; so does a
  // press outside it.
  for (const key of ['Escape', 'Tab']) {
    await page.keyboard.press('Shift+F10');
    await page.keyboard.press('l');
    assert.equal(await focused(page), 'Loop', key);
    await page.keyboard.press(key);
    assert.deepEqual([await menuOpen(page), await focused(page)], [false, 'canvas'], key);
  }
  const box = await page.locator('glim-player').boundingBox();
  await page.mouse.click(box.x + 20, box.y + 20, { button: 'right' });
  assert.equal(await menuOpen(page), true);
  await page.mouse.click(box.x + box.width + 50, box.y + 50);
  assert.equal(await menuOpen(page), false);
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => window.player.Loop), false);
  await page.close();
});

// The bar's state as shown: the play button's label, the frame text, the slider.
function controlsShown(page) {
  return page.evaluate(() => {
    const root = window.player.shadowRoot;
    const slider = root.querySelector('[part="position"]');
    return { hidden: root.querySelector('[part="controls"]').hidden,
             play: root.querySelector('[part="play-button"]').getAttribute('aria-label'),
             frame: root.querySelector('[part="frame"]').textContent,
             slider: { value: slider.valueAsNumber, max: Number(slider.max), text: slider.getAttribute('aria-valuetext') },
             canvas: [root.querySelector('canvas').width, root.querySelector('canvas').height] };
  });
}

test('the controls attribute shows a bar that plays, pauses and seeks, follows the movie, and goes at run time', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 400, height: 300, play: 'false', controls: '' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  const total = await page.evaluate(() => window.player.TotalFrames);
  await page.waitForFunction((n) => window.player.shadowRoot.querySelector('[part="frame"]').textContent === `1 / ${n}`, total);
  const start = await controlsShown(page);
  assert.equal(start.hidden, false);
  assert.equal(start.play, 'Play');
  assert.deepEqual(start.slider, { value: 0, max: total - 1, text: `Frame 1 of ${total}` });
  assert.equal(start.canvas[0], 400);
  assert.ok(start.canvas[1] < 300 && start.canvas[1] > 240, `the movie's area is ${start.canvas}`);

  // Play and pause; the bar follows the frames as they are played.
  const button = page.locator('glim-player [part="play-button"]');
  await button.click();
  await page.waitForFunction(() => window.player.Playing && window.player.FrameNum >= 3);
  await page.waitForFunction((n) => window.player.shadowRoot.querySelector('[part="frame"]').textContent !== `1 / ${n}` &&
                                    window.player.shadowRoot.querySelector('[part="play-button"]').getAttribute('aria-label') === 'Pause', total);
  await button.click();
  await page.waitForFunction(() => window.player.Playing === false);
  const paused = await page.evaluate(() => window.player.FrameNum);
  await page.waitForFunction((n) => window.player.shadowRoot.querySelector('[part="frame"]').textContent.startsWith(`${n + 1} /`), paused);

  // A script's change shows too.
  await page.evaluate(() => { window.player.FrameNum = 5; });
  await page.waitForFunction((n) => window.player.shadowRoot.querySelector('[part="frame"]').textContent === `6 / ${n}`, total);

  // The slider from the keyboard: End and Home go to the last and first frames.
  const slider = page.locator('glim-player [part="position"]');
  await slider.focus();
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => window.player.FrameNum), total - 1);
  await page.keyboard.press('Home');
  assert.equal(await page.evaluate(() => window.player.FrameNum), 0);

  // Dragging a playing movie's slider shows the frames it passes, and it plays on when released.
  await page.evaluate(() => window.player.Play());
  const track = await slider.boundingBox();
  const y = track.y + track.height / 2;
  await page.mouse.move(track.x + 6, y);
  await page.mouse.down();
  const seen = new Set();
  for (let step = 1; step <= 4; ++step) {
    await page.mouse.move(track.x + 6 + ((track.width - 12) * step) / 8, y);
    seen.add(await page.evaluate(() => [window.player.FrameNum, window.player.Playing].join()));
  }
  await page.mouse.up();
  assert.ok(seen.size >= 3, `frames seen while dragging: ${[...seen]}`);
  assert.ok([...seen].every((entry) => entry.endsWith(',false')), `the movie played on while dragged: ${[...seen]}`);
  await page.waitForFunction(() => window.player.Playing === true);

  // Keyboard order: the movie, then play, the slider and full screen.
  await page.locator('glim-player canvas').focus();
  const order = [];
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Tab');
    order.push(await focused(page));
  }
  assert.deepEqual(order, ['play-button', 'position', 'fullscreen-button']);

  // Taken away at run time: the movie has the whole box again.
  await page.evaluate(() => { window.player.controls = false; });
  await page.waitForFunction(() => window.player.shadowRoot.querySelector('canvas').height === 300);
  assert.equal((await controlsShown(page)).hidden, true);
  assert.equal(await page.evaluate(() => window.player.hasAttribute('controls')), false);
  await page.close();
});

test('the bar follows the page\'s colour scheme and takes the page\'s custom properties', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 300, height: 200, controls: '', style: 'color-scheme: light dark' });
  const colours = async () => page.evaluate(() => getComputedStyle(window.player.shadowRoot.querySelector('[part="controls"]')).backgroundColor);
  await page.emulateMedia({ colorScheme: 'light' });
  const light = await colours();
  await page.emulateMedia({ colorScheme: 'dark' });
  const dark = await colours();
  assert.notEqual(light, dark);
  await page.evaluate(() => window.player.style.setProperty('--glim-controls-background', 'rgb(1, 2, 3)'));
  assert.equal(await colours(), 'rgb(1, 2, 3)');
  await page.close();
});

test('full screen: the bar\'s button and the element\'s methods show the movie at the screen\'s size', async () => {
  const page = await playerPage({ src: 'demo.glm', width: 300, height: 200, play: 'false', controls: '' });
  await page.waitForFunction(() => window.player.ReadyState === 4);
  const viewport = page.viewportSize();
  const state = () => page.evaluate(() => {
    const root = window.player.shadowRoot;
    return { element: document.fullscreenElement === window.player, fullScreen: window.player.fullScreen,
             label: root.querySelector('[part="fullscreen-button"]').getAttribute('aria-label'),
             canvas: [root.querySelector('canvas').width, root.querySelector('canvas').height + root.querySelector('[part="controls"]').offsetHeight] };
  });
  const windowed = await state();
  await page.locator('glim-player [part="fullscreen-button"]').click();
  await page.waitForFunction(() => document.fullscreenElement === window.player);
  await page.waitForFunction((width) => window.player.shadowRoot.querySelector('canvas').width === width, viewport.width);
  assert.deepEqual(await state(), { element: true, fullScreen: true, label: 'Exit full screen', canvas: [viewport.width, viewport.height] });

  await page.evaluate(() => window.player.exitFullScreen());
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.waitForFunction(() => window.player.shadowRoot.querySelector('canvas').width === 300);
  assert.deepEqual(await state(), windowed);

  // The method from a click of the page's own (a user's gesture), without the bar.
  await page.evaluate(() => {
    window.player.controls = false;
    const button = document.createElement('button');
    button.textContent = 'Big';
    button.onclick = () => window.player.enterFullScreen();
    document.body.prepend(button);
  });
  await page.getByText('Big').click();
  await page.waitForFunction((size) => window.player.fullScreen &&
    window.player.shadowRoot.querySelector('canvas').height === size, viewport.height);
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
