// <glim-player>: the Glimmora player as an element of a web page.
//
//   <script type="module" src="glim-player.js"></script>
//   <glim-player src="intro.glm" width="550" height="400" loop="false" controls></glim-player>
//
// Attributes are the page's parameters (src or movie, loop, play, quality, scale, salign,
// bgcolor, menu, devicefont), given to the player when the element enters the page; width and
// height (or the element's CSS size) set the element's box, whose movie area is rendered at
// device pixels; a new src or movie loads that movie; `controls` (boolean, also the element's
// `controls` property) shows the bar of PlayerControls under the movie, toggled at any time.
// The player's properties and methods (ReadyState, TotalFrames, Playing, Quality, ..., Play,
// Stop, Rewind ...) are the element's, defined from the player's own table; a failed call
// throws a DOMException (name "PendingError" while the frame count is not known yet). Events are
// CustomEvents on the element: readystatechange {state}, progress {percent}, gmcommand {command,
// args}, navigationrefused {url, reason}, downloadfailed {message}, and error {what, message,
// framesArrived, framesAnnounced, byteOffset} when the movie cannot be shown or not whole (what:
// notAMovie, cutShort, tooLarge or downloadFailed; a source that is no movie still reaches
// ReadyState 4 once it has arrived, while TotalFrames keeps failing). No attribute is ever run as script. The element's own members are lower-case as the
// DOM's are: `controls`, `problem`, `fullScreen`, `enterFullScreen()` and `exitFullScreen()`
// (the element fills the screen and the movie is shown at the screen's size; both return the
// browser's promise, and entering needs the user's gesture, as requestFullscreen does).
//
// The keyboard: the movie area takes the focus (Tab); the context-menu key or Shift+F10 opens the
// player's menu at its centre, used from the keyboard as PlayerMenu describes; Escape closes it and
// gives the focus back to the movie.
import createGlimModule from './glim-player-core.js';
import { PlayerControls, kControlsStyles } from './glim-player-controls.js';
import { PlayerMenu, kMenuStyles } from './glim-player-menu.js';

const kParams = {
  src: 'SRC', movie: 'Movie', loop: 'Loop', play: 'Play', quality: 'Quality', scale: 'Scale',
  salign: 'SAlign', bgcolor: 'BGColor', menu: 'Menu', devicefont: 'DeviceFont',
};
const kDispatch = { method: 1, get: 2, put: 4 };
const kPending = 0x8000000a;
const kPointer = { move: 0, down: 1, up: 2, double: 3, right: 4 };
const kPollMs = 10;

const players = new Map();  // key -> element
let nextKey = 1;

// What the module asks of the page (browser_window, fetch_download, browser_fonts, web_player).
const host = {
  modal: false,  // the player's press or drag loop is waiting: nothing else may enter the module

  show(key, rgba, x, y, w, h) { players.get(key)?.showPixels(rgba, x, y, w, h); },
  requestPaint(key) { players.get(key)?.schedulePaint(); },
  setTimer(key, id, ms) { players.get(key)?.setTimer(id, ms); },
  killTimer(key, id) { players.get(key)?.killTimer(id); },
  setCursor(key, shape) { players.get(key)?.setCursor(shape); },
  popup(key, items, x, y) { players.get(key)?.showMenu(items, x, y); },
  pointer(key, state) {
    const p = players.get(key)?.pointerState ?? { x: 0, y: 0, down: false };
    const heap = Module.HEAP32;
    heap[state >> 2] = p.x;
    heap[(state >> 2) + 1] = p.y;
    heap[(state >> 2) + 2] = p.down ? 1 : 0;
  },
  event(key, name, value) {
    const detail = name === 'progress' ? { percent: value } : { state: value };
    players.get(key)?.noteChange();
    players.get(key)?.dispatchEvent(new CustomEvent(name, { detail }));
  },
  command(key, command, args) {
    players.get(key)?.dispatchEvent(new CustomEvent('gmcommand', { detail: { command, args } }));
  },
  // Only locations the player has allowed arrive here.
  navigate(key, url, target) {
    const name = target || '_self';
    if (name === '_self') {
      window.location.assign(url);
    } else if (name === '_top' || name === '_parent') {
      // Another origin's window may be navigated, not read: its location is only set.
      (name === '_top' ? window.top : window.parent).location.href = url;
    } else {
      window.open(url, name, 'noopener');
    }
    return 1;
  },
  refused(key, url, reason) {
    players.get(key)?.dispatchEvent(new CustomEvent('navigationrefused', { detail: { url, reason } }));
  },
  downloadEnd(key, ok, message) {
    if (!ok) players.get(key)?.dispatchEvent(new CustomEvent('downloadfailed', { detail: { message } }));
  },
  movieProblem(key, what, message, framesArrived, framesAnnounced, byteOffset) {
    const detail = { what, message, framesArrived, framesAnnounced, byteOffset };
    const player = players.get(key);
    player?.showProblem(detail);
    player?.dispatchEvent(new CustomEvent('error', { detail }));
  },
  fetchBegin(id, url) { fetches.begin(id, url); },
  fetchAbort(id) { fetches.abort(id); },
  fontAvailable(family) { return fonts.available(family); },
  fontMetrics(font, metrics) { fonts.metrics(font, metrics); },
  drawText(font, scaleX, codes, xs, count, baseline, left, top, width, height, mask) {
    fonts.draw(font, scaleX, codes, xs, count, baseline, left, top, width, height, mask);
  },
};

const Module = await createGlimModule({
  glimHost: host,
  locateFile: (file) => new URL(file, import.meta.url).href,
});

// Waits until no pointer loop of a player holds the module.
async function whenFree() {
  while (host.modal) await new Promise((resolve) => setTimeout(resolve, kPollMs));
}

// A UTF-8 copy of `text` in the module's memory for the length of `use`.
function withText(text, use) {
  const size = Module.lengthBytesUTF8(text) + 1;
  const pointer = Module._malloc(size);
  Module.stringToUTF8(text, pointer, size);
  try {
    return use(pointer);
  } finally {
    Module._free(pointer);
  }
}

// ---- Downloads: fetch() with a streaming body, delivered in order, never during a loop ----
const fetches = {
  running: new Map(),  // id -> AbortController

  begin(id, url) {
    const controller = new AbortController();
    this.running.set(id, controller);
    this.run(id, url, controller.signal).catch((error) => {
      if (!controller.signal.aborted) this.end(id, false, String(error?.message ?? error));
    });
  },

  abort(id) {
    this.running.get(id)?.abort();
    this.running.delete(id);
  },

  async run(id, url, signal) {
    const response = await fetch(url, { signal, credentials: 'same-origin' });
    if (!response.ok || !response.body) {
      response.body?.cancel();
      return this.end(id, false, `HTTP status ${response.status}`);
    }
    // A body compressed in transit has a length that counts other bytes than the movie's.
    const length = Number(response.headers.get('content-length'));
    const total = response.headers.get('content-encoding') || !(length > 0) ? 0 : length;
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      await whenFree();
      if (signal.aborted) return;
      if (done) return this.end(id, true, '');
      const pointer = Module._malloc(value.length);
      Module.HEAPU8.set(value, pointer);
      Module._glim_download_arrived(id, pointer, value.length, total);
      Module._free(pointer);
    }
  },

  async end(id, ok, message) {
    await whenFree();
    if (!this.running.delete(id)) return;
    withText(message, (text) => Module._glim_download_ended(id, ok ? 1 : 0, text));
  },
};

// ---- Device-font text: the browser's font engine on a canvas of its own ----
const fonts = {
  canvas: new OffscreenCanvas(1, 1),
  get context() { return this.canvas.getContext('2d', { willReadFrequently: true }); },

  // A face the browser lacks falls back to the generic family: the text measures alike.
  available(family) {
    const c = this.context;
    const sample = 'mmmmmmmmmmlli WQ@#';
    return ['monospace', 'serif'].every((generic) => {
      c.font = `72px ${generic}`;
      const plain = c.measureText(sample).width;
      c.font = `72px ${family}, ${generic}`;
      return c.measureText(sample).width !== plain;
    });
  },

  metrics(font, out) {
    const c = this.context;
    c.font = font;
    const box = c.measureText('Hg');
    let sum = 0;
    for (let code = 0x20; code < 0x7f; ++code) sum += c.measureText(String.fromCharCode(code)).width;
    const heap = Module.HEAP32;
    heap[out >> 2] = Math.round(box.fontBoundingBoxAscent * 64);
    heap[(out >> 2) + 1] = Math.round(box.fontBoundingBoxDescent * 64);
    heap[(out >> 2) + 2] = Math.round((sum / 95) * 64);
  },

  draw(font, scaleX, codes, xs, count, baseline, left, top, width, height, mask) {
    if (this.canvas.width < width) this.canvas.width = width;
    if (this.canvas.height < height) this.canvas.height = height;
    const c = this.context;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, width, height);
    c.font = font;
    c.fillStyle = '#fff';
    c.textBaseline = 'alphabetic';
    const heap32 = Module.HEAP32;
    const codeHeap = new Uint32Array(Module.HEAPU8.buffer);
    for (let i = 0; i < count; ++i) {
      const x = heap32[(xs >> 2) + i] - left;
      c.setTransform(scaleX, 0, 0, 1, x, baseline - top);
      c.fillText(String.fromCodePoint(codeHeap[(codes >> 2) + i]), 0, 0);
    }
    const pixels = c.getImageData(0, 0, width, height).data;
    const heap = Module.HEAPU8;
    for (let i = 0, n = width * height; i < n; ++i) heap[mask + i] = pixels[i * 4 + 3];
  },
};

// ---- The player's table: the element's properties and methods ----
function memberTable() {
  const members = new Map();  // name -> {get, put, method: argument count}
  for (const line of Module.UTF8ToString(Module._glim_members()).split('\n')) {
    if (!line) continue;
    const [name, kind, count] = line.split(' ');
    const entry = members.get(name) ?? {};
    if (kind === '0') entry.method = Number(count);
    if (kind === '1') entry.get = true;
    if (kind === '2') entry.put = true;
    members.set(name, entry);
  }
  return members;
}

function argumentText(value) {
  if (typeof value === 'boolean') return value ? 'True' : 'False';
  return String(value).replaceAll('\x1f', '');
}

function resultValue(type, value) {
  if (type === 'i') return Number(value);
  if (type === 'b') return value === '1';
  if (type === 's') return value;
  return undefined;
}

// Our own cursor images as CSS cursors.
function cursorCss(shape) {
  const text = Module.UTF8ToString(Module._glim_cursor(shape));
  if (!text) return 'default';
  const [w, h, hotX, hotY, pixels] = text.split(' ');
  const canvas = document.createElement('canvas');
  canvas.width = Number(w);
  canvas.height = Number(h);
  const context = canvas.getContext('2d');
  const image = context.createImageData(canvas.width, canvas.height);
  for (let i = 0; i < pixels.length; ++i) {
    const value = pixels.charCodeAt(i) - 48;  // 0 transparent, 1 black, 2 white
    const grey = value === 2 ? 255 : 0;
    image.data.set([grey, grey, grey, value ? 255 : 0], i * 4);
  }
  context.putImageData(image, 0, 0);
  return `url(${canvas.toDataURL()}) ${hotX} ${hotY}, ${shape === 2 ? 'pointer' : 'grab'}`;
}
const cursors = [0, 1, 2].map(cursorCss);

const styles = `
  :host { display: inline-block; position: relative; width: 550px; height: 400px; overflow: hidden; }
  :host(:fullscreen) { background: #000; }
  .player { display: flex; flex-direction: column; width: 100%; height: 100%; }
  .stage { position: relative; flex: 1 1 0; min-height: 0; }
  canvas { position: absolute; inset: 0; display: block; width: 100%; height: 100%; touch-action: none; }
  canvas:focus { outline: none; }
  canvas:focus-visible { outline: 2px solid var(--glim-focus, light-dark(#3062c8, #7aa4ff)); outline-offset: -2px; }
  .error { position: absolute; left: 0; right: 0; bottom: 0; padding: 6px 10px; font: 13px sans-serif;
           color: #fff; background: rgba(150, 20, 20, .88); }
  .error.whole { top: 0; display: flex; align-items: center; justify-content: center; text-align: center;
                 background: #3a1010; }
  .error[hidden] { display: none; }
` + kMenuStyles + kControlsStyles;

class GlimPlayerElement extends HTMLElement {
  static observedAttributes = ['src', 'movie', 'width', 'height', 'controls'];

  constructor() {
    super();
    const root = this.attachShadow({ mode: 'open' });
    root.innerHTML = `<style>${styles}</style><div class="player"><div class="stage">` +
      '<canvas part="canvas" tabindex="0" aria-label="Movie"></canvas>' +
      '<div class="error" part="error" role="alert" hidden></div></div></div>';
    this.errorBox = root.querySelector('.error');
    this.problem = null;
    this.stage = root.querySelector('.stage');
    this.canvas = root.querySelector('canvas');
    this.controlBar = new PlayerControls(this);
    root.querySelector('.player').append(this.controlBar.element);
    this.menu = new PlayerMenu({
      choose: (id) => this.menuChosen(id),
      returnFocus: () => this.canvas.focus({ preventScroll: true }),
    });
    root.append(this.menu.element);
    this.context2d = this.canvas.getContext('2d');
    this.pointerState = { x: -1, y: -1, down: false };
    this.timers = new Map();
    this.player = 0;
    this.listen();
  }

  connectedCallback() {
    if (this.player) return;
    this.key = nextKey++;
    players.set(this.key, this);
    this.player = withText(document.baseURI, (base) => Module._glim_player_new(this.key, base));
    if (!this.player) return;
    for (const [attribute, name] of Object.entries(kParams)) {
      const value = this.getAttribute(attribute);
      if (value === null) continue;
      withText(name, (n) => withText(value, (v) => Module._glim_player_param(this.player, n, v)));
    }
    this.applySize();
    this.controlBar.shown = this.controls;
    const [w, h] = this.devicePixels();
    this.canvas.width = w;
    this.canvas.height = h;
    Module._glim_player_start(this.player, w, h);
    this.resizeObserver = new ResizeObserver(() => this.resize());
    this.resizeObserver.observe(this.stage);
    this.onFullScreenChange = () => this.controlBar.fullScreenChanged(this.fullScreen);
    document.addEventListener('fullscreenchange', this.onFullScreenChange);
    this.noteChange();
  }

  disconnectedCallback() {
    if (!this.player) return;
    this.resizeObserver?.disconnect();
    document.removeEventListener('fullscreenchange', this.onFullScreenChange);
    this.menu.close();
    for (const timer of this.timers.values()) clearInterval(timer);
    this.timers.clear();
    const player = this.player;
    this.player = 0;
    whenFree().then(() => {
      Module._glim_player_delete(player);
      players.delete(this.key);
    });
  }

  attributeChangedCallback(name, old, value) {
    if (!this.player || old === value) return;
    if (name === 'width' || name === 'height') {
      this.applySize();
    } else if (name === 'controls') {
      this.controlBar.shown = value !== null;
    } else if (value !== null) {
      this.Movie = value;
    }
  }

  // ---- The element's own members ----
  get controls() { return this.hasAttribute('controls'); }
  set controls(on) { this.toggleAttribute('controls', Boolean(on)); }

  get fullScreen() { return document.fullscreenElement === this; }
  enterFullScreen() { return this.requestFullscreen({ navigationUI: 'hide' }); }
  exitFullScreen() { return this.fullScreen ? document.exitFullscreen() : Promise.resolve(); }

  // The player may have changed (a tick, a click, a call, a download): the bar reads it again
  // once before the next frame is drawn, never while a pointer loop holds the module.
  noteChange() {
    if (!this.controlBar.shown || this.refreshQueued) return;
    this.refreshQueued = true;
    requestAnimationFrame(async () => {
      await whenFree();
      this.refreshQueued = false;
      if (this.player) this.controlBar.refresh();
    });
  }

  // ---- The error state: what the last movie could not show ----
  // A movie with no frame to show is replaced by the message; one cut short keeps playing what
  // arrived under a banner that says how much that is. `problem` is the last error's detail.
  showProblem(detail) {
    this.problem = detail;
    const count = detail.framesAnnounced > 0 ? ` (${detail.framesArrived} of ${detail.framesAnnounced} frames arrived)` : '';
    this.errorBox.textContent = detail.message + count;
    this.errorBox.classList.toggle('whole', detail.framesArrived === 0);
    this.errorBox.hidden = false;
  }

  clearProblem() {
    this.problem = null;
    this.errorBox.hidden = true;
    this.errorBox.textContent = '';
  }

  // ---- The late-bound call of one member ----
  invoke(name, flags, args) {
    if (!this.player) throw new DOMException('The player is not in a page', 'InvalidStateError');
    if (host.modal) throw new DOMException('The player is tracking the pointer', 'InvalidStateError');
    const packed = args.map((arg) => argumentText(arg) + '\x1f').join('');
    const answer = withText(name, (n) => withText(packed, (p) =>
      Module.UTF8ToString(Module._glim_player_invoke(this.player, n, flags, p, args.length))));
    const [hr, type] = answer.split(' ', 2);
    const code = parseInt(hr, 16);
    if (code & 0x80000000) {
      if (code === kPending) throw new DOMException(`${name} is not known yet: the movie is still arriving`, 'PendingError');
      throw new DOMException(`${name}: ${Module.UTF8ToString(Module._glim_result_text(code | 0))}`, 'OperationError');
    }
    return resultValue(type, answer.slice(hr.length + type.length + 2));
  }

  // ---- The window's side ----
  // The movie's area (the element's box less the control bar) in device pixels.
  devicePixels() {
    const box = this.stage.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(0, Math.round(box.width * ratio)), Math.max(0, Math.round(box.height * ratio))];
  }

  applySize() {
    for (const side of ['width', 'height']) {
      const value = this.getAttribute(side);
      if (value !== null && /^\d+(\.\d+)?$/.test(value.trim())) this.style[side] = `${value.trim()}px`;
    }
  }

  async resize() {
    await whenFree();
    const [w, h] = this.devicePixels();
    if (!this.player || (w === this.canvas.width && h === this.canvas.height)) return;
    this.canvas.width = w;
    this.canvas.height = h;
    Module._glim_player_resize(this.player, w, h);
  }

  // `rgba`: w x h pixels as the canvas's rows (red, green, blue, alpha), in the module's memory.
  showPixels(rgba, x, y, w, h) {
    const image = this.context2d.createImageData(w, h);
    image.data.set(Module.HEAPU8.subarray(rgba, rgba + w * h * 4));
    this.context2d.putImageData(image, x, y);
  }

  // The paint runs once the module's current call has returned (a task of its own, before the
  // browser's next timer), or after a pointer loop.
  schedulePaint() {
    if (this.paintQueued) return;
    this.paintQueued = true;
    queueMicrotask(() => this.paintWhenFree());
  }

  paintWhenFree() {
    if (host.modal) {
      setTimeout(() => this.paintWhenFree(), kPollMs);
      return;
    }
    this.paintQueued = false;
    if (this.player) Module._glim_player_paint(this.player);
  }

  setTimer(id, ms) {
    this.killTimer(id);
    // Ticks that fall in a pointer loop are dropped: the loop ticks the player itself.
    this.timers.set(id, setInterval(() => {
      if (!this.player || host.modal) return;
      Module._glim_player_timer(this.player, id);
      this.noteChange();
    }, Math.max(ms, 1)));
  }

  killTimer(id) {
    clearInterval(this.timers.get(id));
    this.timers.delete(id);
  }

  setCursor(shape) { this.canvas.style.cursor = cursors[shape] ?? 'default'; }

  // The popup menu at (x, y) in the canvas's device pixels; `items` as PlayerMenu takes them.
  showMenu(items, x, y) {
    const box = this.canvas.getBoundingClientRect();
    const clientX = box.left + (x * box.width) / (this.canvas.width || 1);
    const clientY = box.top + (y * box.height) / (this.canvas.height || 1);
    this.menu.open(items, clientX, clientY, { fromKeyboard: this.menuFromKeyboard });
    this.menuFromKeyboard = false;
  }

  // The choice reaches the player after the menu has closed, in a task of its own.
  menuChosen(id) {
    setTimeout(async () => {
      await whenFree();
      if (!this.player) return;
      Module._glim_player_command(this.player, id);
      this.noteChange();
    }, 0);
  }

  // Pointer events in device pixels; during a pointer loop they only update the state it polls.
  listen() {
    const canvas = this.canvas;
    const track = (event) => {
      const box = canvas.getBoundingClientRect();
      this.pointerState.x = Math.floor(((event.clientX - box.left) * canvas.width) / (box.width || 1));
      this.pointerState.y = Math.floor(((event.clientY - box.top) * canvas.height) / (box.height || 1));
    };
    const send = (kind) => {
      if (!this.player || host.modal) return;
      Module._glim_player_pointer(this.player, kind, this.pointerState.x, this.pointerState.y);
      this.noteChange();
    };
    canvas.addEventListener('mousemove', (event) => { track(event); send(kPointer.move); });
    canvas.addEventListener('mousedown', (event) => {
      track(event);
      if (event.button === 0) {
        this.pointerState.down = true;
        send(event.detail === 2 ? kPointer.double : kPointer.down);
      } else if (event.button === 2) {
        // The menu takes the focus from the movie, which keeps it to have it back.
        event.preventDefault();
        canvas.focus({ preventScroll: true });
        send(kPointer.right);
      }
    });
    // The menu from the keyboard: a right click at the middle of the movie.
    canvas.addEventListener('keydown', (event) => {
      if (event.key !== 'ContextMenu' && !(event.shiftKey && event.key === 'F10')) return;
      event.preventDefault();
      this.pointerState.x = this.canvas.width >> 1;
      this.pointerState.y = this.canvas.height >> 1;
      this.menuFromKeyboard = true;
      send(kPointer.right);
      this.menuFromKeyboard = false;
    });
    // Releases outside the canvas end a press or drag too.
    window.addEventListener('mouseup', (event) => {
      if (event.button !== 0 || !this.pointerState.down) return;
      track(event);
      this.pointerState.down = false;
      send(kPointer.up);
    });
    window.addEventListener('mousemove', (event) => { if (this.pointerState.down) track(event); });
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  }
}

for (const [name, member] of memberTable()) {
  if (member.method !== undefined) {
    GlimPlayerElement.prototype[name] = function (...args) {
      const result = this.invoke(name, kDispatch.method, args.slice(0, member.method));
      this.noteChange();
      return result;
    };
    continue;
  }
  Object.defineProperty(GlimPlayerElement.prototype, name, {
    configurable: true,
    get: member.get ? function () { return this.invoke(name, kDispatch.get, []); } : undefined,
    set: member.put ? function (value) {
      if (name === 'Movie') this.clearProblem();  // a new movie starts without the last one's error
      this.invoke(name, kDispatch.put, [value]);
      this.noteChange();
    } : undefined,
  });
}

if (!customElements.get('glim-player')) customElements.define('glim-player', GlimPlayerElement);
export default GlimPlayerElement;
