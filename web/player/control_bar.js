// The control bar of a direct playback, shared by <pelvano-player> and the page's direct play:
// play/pause, a frame back and forward, a seek bar (drag or tap to any frame, frame N / M and the
// time), slower / the file's speed / faster, loop, full screen and, where the owner has one, end.
// A tap or click on the picture pauses and goes on. The bar shows on a tap, a mouse move or a
// pause and hides after a few seconds of playing. It draws nothing itself from the playback: its
// owner calls update() with the state and gets the person's wishes through `actions`.
const PELVANO_CONTROL_BAR_CSS = `
.pelvano-bar { position: absolute; left: 0; right: 0; bottom: 0; display: flex; flex-wrap: wrap;
  align-items: center; gap: 4px; padding: 4px 6px; box-sizing: border-box;
  background: rgba(0, 0, 0, 0.72); color: #e8e8e8; font: 13px/1.2 sans-serif;
  transition: opacity 0.25s; opacity: 1; z-index: 2; }
.pelvano-bar[hidden] { display: none; }
.pelvano-bar[data-hidden] { opacity: 0; pointer-events: none; }
.pelvano-bar button { font: inherit; color: inherit; background: rgba(255, 255, 255, 0.12);
  border: 1px solid rgba(255, 255, 255, 0.25); border-radius: 3px; min-width: 28px;
  height: 26px; padding: 0 6px; cursor: pointer; }
.pelvano-bar button[aria-pressed="true"] { background: rgba(120, 180, 255, 0.45); }
.pelvano-bar button:focus-visible, .pelvano-bar input:focus-visible { outline: 2px solid #8cf; }
.pelvano-bar .pelvano-seek { flex: 1 1 120px; min-width: 80px; margin: 0 4px; }
.pelvano-bar .pelvano-where { font-family: monospace; white-space: pre; }
`;

// m:ss.s, or h:mm:ss.s from an hour on, as the status line writes times.
function pelvanoClockTime(seconds) {
  const tenths = Math.max(0, Math.round(seconds * 10));
  const h = Math.floor(tenths / 36000);
  const m = Math.floor(tenths / 600) % 60;
  const s = ((tenths % 600) / 10).toFixed(1).padStart(4, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${s}` : `${m}:${s}`;
}

class PelvanoControlBar {
  // `host`: the element the bar lies over (positioned); `surface`: the picture, whose taps pause
  // and go on. `actions`: togglePlay(), step(delta), seek(frame), slower(), fileSpeed(),
  // faster(), toggleLoop(), toggleFullScreen() and, for an end button, end().
  constructor(host, surface, actions, { hideAfterMs = 3000 } = {}) {
    this.actions = actions;
    this.hideAfterMs = hideAfterMs;
    this.state = { frame: 1, frames: 1, time: 0, duration: 0, paused: true, loop: false, rate: 1 };
    const root = host.getRootNode();
    const styleHome = root instanceof ShadowRoot ? root : document.head;
    if (!styleHome.querySelector("style[data-pelvano-bar]")) {
      const style = document.createElement("style");
      style.dataset.pelvanoBar = "";
      style.textContent = PELVANO_CONTROL_BAR_CSS;
      styleHome.appendChild(style);
    }
    const bar = document.createElement("div");
    bar.className = "pelvano-bar";
    bar.setAttribute("role", "toolbar");
    bar.setAttribute("aria-label", "Playback");
    const button = (text, label, onClick) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = text;
      b.setAttribute("aria-label", label);
      b.title = label;
      b.addEventListener("click", (event) => {
        event.stopPropagation();
        onClick();
        this.show();
      });
      bar.appendChild(b);
      return b;
    };
    this.playButton = button("\u25B6", "Play", () => actions.togglePlay());
    this.backButton = button("\u25C0\u2502", "One frame back", () => actions.step(-1));
    this.forwardButton = button("\u2502\u25B6", "One frame forward", () => actions.step(1));
    this.seek = document.createElement("input");
    this.seek.type = "range";
    this.seek.className = "pelvano-seek";
    this.seek.min = "1";
    this.seek.step = "1";
    this.seek.setAttribute("aria-label", "Frame");
    this.seek.addEventListener("input", () => actions.seek(Number(this.seek.value)));
    this.seek.addEventListener("click", (event) => event.stopPropagation());
    bar.appendChild(this.seek);
    this.where = document.createElement("span");
    this.where.className = "pelvano-where";
    this.where.setAttribute("aria-live", "off");
    bar.appendChild(this.where);
    button("\u00AB", "Slower", () => actions.slower());
    this.speedButton = button("1\u00D7", "The file's speed", () => actions.fileSpeed());
    button("\u00BB", "Faster", () => actions.faster());
    this.loopButton = button("\u27F2", "Loop", () => actions.toggleLoop());
    button("\u26F6", "Full screen", () => actions.toggleFullScreen());
    if (actions.end) button("\u25A0", "End", () => actions.end());
    bar.addEventListener("click", (event) => event.stopPropagation());
    host.appendChild(bar);
    this.bar = bar;

    surface.addEventListener("click", () => {
      actions.togglePlay();
      this.show();
    });
    host.addEventListener("pointermove", () => this.show());
    host.addEventListener("focusin", () => this.show());
    this.update(this.state);
  }

  // The playback's state: { frame, frames, time, duration (seconds), paused, loop, rate }.
  update(state) {
    const was = this.state;
    this.state = state;
    this.playButton.textContent = state.paused ? "\u25B6" : "\u2759\u2759";
    this.playButton.setAttribute("aria-label", state.paused ? "Play" : "Pause");
    this.playButton.title = this.playButton.getAttribute("aria-label");
    this.seek.max = String(Math.max(1, state.frames));
    if (this.bar.getRootNode().activeElement !== this.seek) this.seek.value = String(state.frame);
    this.seek.setAttribute("aria-valuetext", `frame ${state.frame} of ${state.frames}`);
    this.where.textContent = `${state.frame} / ${state.frames}  ` +
        `${pelvanoClockTime(state.time)} / ${pelvanoClockTime(state.duration)}`;
    const rate = Math.round(state.rate * 100) / 100;
    this.speedButton.textContent = `${rate}\u00D7`;
    this.loopButton.setAttribute("aria-pressed", state.loop ? "true" : "false");
    if (state.paused) {
      this.show(false);
    } else if (was.paused) {
      this.show();
    }
  }

  // Shows the bar; while playing it hides again after a while.
  show(hideLater = true) {
    delete this.bar.dataset.hidden;
    clearTimeout(this.hideTimer);
    if (hideLater && !this.state.paused) {
      this.hideTimer = setTimeout(() => {
        if (!this.state.paused && !this.bar.contains(this.bar.getRootNode().activeElement)) {
          this.bar.dataset.hidden = "";
        }
      }, this.hideAfterMs);
    }
  }

  remove() {
    clearTimeout(this.hideTimer);
    this.bar.remove();
  }
}
