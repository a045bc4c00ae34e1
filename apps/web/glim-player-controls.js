// PlayerControls: the bar the element shows under the movie while it has the `controls`
// attribute: play/pause, a position slider over the movie's frames, the frame ("10 / 24") and a
// full-screen button. It is one more client of the element's own API (Playing, FrameNum,
// TotalFrames, Play, Stop, enterFullScreen, exitFullScreen), like a page's script.
//
// Usage (the element, on the page's thread):
//   const bar = new PlayerControls(element);
//   wrapper.append(bar.element);     // once; its styles are kControlsStyles
//   bar.refresh();                   // after the player may have changed (coalesced by the element)
//   bar.fullScreenChanged(on);       // on the element's fullscreenchange
// The bar shows the state it last read: refresh() reads it again. Dragging the slider stops a
// playing movie and shows each frame passed; releasing it plays on. The bar is a group of
// ordinary controls: Tab reaches each, the slider takes arrows, Page Up/Down, Home and End, and
// says its frame as "Frame 10 of 24" (aria-valuetext beside the native aria-valuenow).
//
// Page authors style it with custom properties (--glim-controls-background, -color, -border,
// -accent, -hover, -height) or ::part(controls), ::part(play-button), ::part(position),
// ::part(frame), ::part(fullscreen-button); unset, it follows the page's color-scheme.

const kIcons = {
  play: 'M8 5v14l11-7z',
  pause: 'M6 5h4v14H6zM14 5h4v14h-4z',
  enter: 'M4 4h6v2H6v4H4zm10 0h6v6h-2V6h-4zM4 14h2v4h4v2H4zm14 0h2v6h-6v-2h4z',
  leave: 'M8 4h2v6H4V8h4zm6 0h2v4h4v2h-6zM4 14h6v6H8v-4H4zm10 0h6v2h-4v4h-2z',
};

export const kControlsStyles = `
  .controls { flex: none; display: flex; align-items: center; gap: 6px; box-sizing: border-box;
              height: var(--glim-controls-height, 32px); padding: 0 6px; font: 12px/1 system-ui, sans-serif;
              color: var(--glim-controls-color, light-dark(#1d1d1f, #f0f0f2));
              background: var(--glim-controls-background, light-dark(#f2f2f4, #1f1f23));
              border-top: 1px solid var(--glim-controls-border, light-dark(#cfd0d6, #3a3a42)); }
  .controls[hidden] { display: none; }
  .controls button { flex: none; display: grid; place-items: center; width: 26px; height: 26px; padding: 0;
                     border: 0; border-radius: 4px; background: transparent; color: inherit; cursor: pointer; }
  .controls button:hover:enabled { background: var(--glim-controls-hover, light-dark(rgba(0, 0, 0, .08), rgba(255, 255, 255, .14))); }
  .controls button:disabled { opacity: .4; cursor: default; }
  .controls :focus-visible { outline: 2px solid var(--glim-controls-accent, light-dark(#3062c8, #7aa4ff)); outline-offset: 1px; }
  .controls svg { width: 18px; height: 18px; fill: currentColor; }
  .controls .position { flex: 1 1 auto; min-width: 30px; margin: 0;
                        accent-color: var(--glim-controls-accent, light-dark(#3062c8, #7aa4ff)); }
  .controls .frame { flex: none; min-width: 4.2em; text-align: center; white-space: nowrap;
                     font-variant-numeric: tabular-nums; }
`;

function icon(path) {
  return `<svg viewBox="0 0 24 24" aria-hidden="true" focusable="false"><path d="${path}"/></svg>`;
}

export class PlayerControls {
  constructor(player) {
    this.player = player;
    this.element = document.createElement('div');
    this.element.className = 'controls';
    this.element.setAttribute('part', 'controls');
    this.element.setAttribute('role', 'group');
    this.element.setAttribute('aria-label', 'Movie controls');
    this.element.hidden = true;
    this.element.innerHTML =
      `<button type="button" class="play" part="play-button" aria-label="Play">${icon(kIcons.play)}</button>` +
      '<input type="range" class="position" part="position" min="0" max="0" step="1" value="0" aria-label="Frame" disabled>' +
      '<span class="frame" part="frame" aria-hidden="true">– / –</span>' +
      `<button type="button" class="fullscreen" part="fullscreen-button" aria-label="Full screen">${icon(kIcons.enter)}</button>`;
    this.playButton = this.element.querySelector('.play');
    this.slider = this.element.querySelector('.position');
    this.frameText = this.element.querySelector('.frame');
    this.fullScreenButton = this.element.querySelector('.fullscreen');
    this.fullScreenButton.disabled = !document.fullscreenEnabled;
    this.state = { frame: -1, total: 0, playing: false };
    this.scrub = null;  // while the slider is dragged: { resume } (play again on release)
    this.listen();
  }

  get shown() { return !this.element.hidden; }

  set shown(on) {
    this.element.hidden = !on;
    if (on) this.refresh();
  }

  // Reads the player's state; a movie still without its header has no frames yet.
  refresh() {
    const read = (name, fallback) => {
      try {
        return this.player[name];
      } catch {
        return fallback;
      }
    };
    this.state = { total: read('TotalFrames', 0), frame: read('FrameNum', -1), playing: read('Playing', false) };
    this.show();
  }

  show() {
    const { frame, total, playing } = this.state;
    const playLabel = playing ? 'Pause' : 'Play';
    if (this.playButton.getAttribute('aria-label') !== playLabel) {
      this.playButton.setAttribute('aria-label', playLabel);
      this.playButton.innerHTML = icon(playing ? kIcons.pause : kIcons.play);
    }
    this.playButton.disabled = total <= 1;
    this.slider.disabled = total <= 1;
    this.slider.max = String(Math.max(total - 1, 0));
    if (!this.scrub) this.slider.value = String(Math.max(frame, 0));
    const shown = frame >= 0 && total > 0 ? `${frame + 1} / ${total}` : total > 0 ? `– / ${total}` : '– / –';
    this.frameText.textContent = shown;
    this.slider.setAttribute('aria-valuetext', frame >= 0 && total > 0 ? `Frame ${frame + 1} of ${total}` : 'No frame');
  }

  fullScreenChanged(on) {
    this.fullScreenButton.setAttribute('aria-label', on ? 'Exit full screen' : 'Full screen');
    this.fullScreenButton.innerHTML = icon(on ? kIcons.leave : kIcons.enter);
  }

  // A call the player refuses (its pointer loop is running, no movie yet) changes nothing.
  attempt(action) {
    try {
      action();
    } catch {}
  }

  listen() {
    this.playButton.addEventListener('click', () => {
      this.attempt(() => (this.player.Playing ? this.player.Stop() : this.player.Play()));
    });
    this.fullScreenButton.addEventListener('click', () => {
      const change = this.player.fullScreen ? this.player.exitFullScreen() : this.player.enterFullScreen();
      change.catch(() => {});  // refused by the browser: the button stays as it is
    });
    const slider = this.slider;
    slider.addEventListener('pointerdown', () => {
      if (this.scrub) return;
      this.scrub = { resume: this.state.playing };
      if (this.state.playing) this.attempt(() => this.player.Stop());
    });
    const release = () => {
      if (!this.scrub) return;
      const { resume } = this.scrub;
      this.scrub = null;
      if (resume) this.attempt(() => this.player.Play());
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture', 'change']) slider.addEventListener(type, release);
    slider.addEventListener('input', () => this.attempt(() => { this.player.FrameNum = slider.valueAsNumber; }));
  }
}
