// <pelvano-player>: an FLI or FLC animation on any page, played by pelvano's own direct-play code
// compiled to WebAssembly (its frame stepper, frame times and colours). Every element has an
// instance of its own; the wasm is fetched and compiled once for all of them. A player out of view
// or in a hidden tab runs nothing at all. Needs, from the file around it: createPelvanoCore (the
// core's Emscripten module factory) and loadPelvanoWasm() (a Promise of its WebAssembly.Module).
const PELVANO_SPEED_STEP = 1.25;  // as direct play's [ and ]
const PELVANO_TIMEUPDATE_MS = 250;  // timeupdate at most 4 times a second

let pelvanoWasmModule = null;  // Promise<WebAssembly.Module>, once for the page
let pelvanoLiveCores = 0;

// A core of its own: its own memory and machine, the shared compiled module.
async function pelvanoNewCore() {
  pelvanoWasmModule = pelvanoWasmModule || loadPelvanoWasm();
  const wasm = await pelvanoWasmModule;
  const core = await createPelvanoCore({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
      return {};
    },
    print: () => {},
    printErr: (line) => console.warn("pelvano-player:", line),
  });
  pelvanoLiveCores += 1;
  return core;
}

function pelvanoCopyIn(core, bytes) {
  const at = core._pelvano_alloc(bytes.length);
  core.HEAPU8.set(bytes, at);
  return at;
}

class PelvanoPlayerError extends Error {
  constructor(message) {
    super(message);
    this.name = "PelvanoPlayerError";
  }
}

// What every player shares: one IntersectionObserver and one visibility listener.
const pelvanoPlayers = new Set();
let pelvanoObserver = null;
function pelvanoWatch(player) {
  if (!pelvanoObserver && typeof IntersectionObserver === "function") {
    pelvanoObserver = new IntersectionObserver((entries) => {
      for (const entry of entries) entry.target._setInView(entry.isIntersecting);
    });
    document.addEventListener("visibilitychange", () => {
      for (const p of pelvanoPlayers) p._wake();
    });
  }
  pelvanoPlayers.add(player);
  if (pelvanoObserver) pelvanoObserver.observe(player);
}
function pelvanoUnwatch(player) {
  pelvanoPlayers.delete(player);
  if (pelvanoObserver) pelvanoObserver.unobserve(player);
}

const PELVANO_ELEMENT_CSS = `
:host { display: inline-block; position: relative; overflow: hidden; background: #000;
  width: var(--pelvano-width, 640px); aspect-ratio: var(--pelvano-aspect, 4 / 3);
  vertical-align: bottom; contain: content; }
:host([hidden]) { display: none; }
:host(:focus-visible) { outline: 2px solid #8cf; }
.frame { position: absolute; inset: 0; }
canvas, img.poster { position: absolute; inset: 0; width: 100%; height: 100%; display: block;
  object-fit: fill; image-rendering: pixelated; image-rendering: crisp-edges; }
img.poster { object-fit: contain; }
/* Full screen: the picture as large as the screen allows at its shape, centred. */
:host(:fullscreen) { display: flex; align-items: center; justify-content: center; }
:host(:fullscreen) .frame { position: relative; inset: auto; aspect-ratio: var(--pelvano-aspect);
  width: min(100vw, calc(100vh * var(--pelvano-ratio, 1.3333))); }
img.poster[hidden], .status[hidden] { display: none; }
.status { position: absolute; left: 0; right: 0; top: 0; padding: 2px 6px;
  background: rgba(0, 0, 0, 0.7); color: #ccc; font: 12px/1.3 monospace; white-space: pre;
  pointer-events: none; z-index: 1; }
`;

class PelvanoPlayer extends HTMLElement {
  static get observedAttributes() {
    return ["src", "loop", "autoplay", "controls", "poster", "speed", "start-frame"];
  }

  // A player for `src` (a URL, File, Blob, ArrayBuffer or Uint8Array) appended to `container`;
  // `options`: loop, autoplay, controls, poster, speed, startFrame.
  static create(src, container, options = {}) {
    const player = document.createElement("pelvano-player");
    const flags = { loop: "loop", autoplay: "autoplay", controls: "controls" };
    for (const [option, attribute] of Object.entries(flags)) {
      if (options[option]) player.setAttribute(attribute, "");
    }
    if (options.poster !== undefined) player.setAttribute("poster", String(options.poster));
    if (options.speed !== undefined) player.setAttribute("speed", String(options.speed));
    if (options.startFrame !== undefined) {
      player.setAttribute("start-frame", String(options.startFrame));
    }
    player.src = src;
    if (container) container.appendChild(player);
    return player;
  }

  // Cores alive on the page now (each element holds one while it is in a document).
  static get liveInstances() {
    return pelvanoLiveCores;
  }

  constructor() {
    super();
    const shadow = this.attachShadow({ mode: "open" });
    shadow.innerHTML = `<style>${PELVANO_ELEMENT_CSS}</style><style class="size"></style>` +
        `<div class="frame" part="frame"><canvas part="picture" width="320" height="200"></canvas>` +
        `<img class="poster" part="poster" alt="" hidden><div class="status" hidden></div></div>`;
    this._sizeStyle = shadow.querySelector("style.size");
    this._frame = shadow.querySelector(".frame");
    this._canvas = shadow.querySelector("canvas");
    this._context = this._canvas.getContext("2d", { alpha: false });
    this._posterImage = shadow.querySelector("img.poster");
    this._statusLine = shadow.querySelector(".status");
    this._core = null;
    this._loaded = false;  // an animation is open in the core
    this._data = null;  // what load(data) was given, kept to load again after a move
    this._loadToken = 0;
    this._timer = 0;
    this._paintAsked = 0;
    this._inView = true;
    this._posterShown = false;
    this._showStatus = false;
    this._rate = 1;
    this._error = null;
    this._lastTimeUpdate = -Infinity;
    this._ready = null;  // Promise of the current load
    this._bar = null;
    this._connected = false;
    this.addEventListener("keydown", (event) => this._onKey(event));
    this._frame.addEventListener("click", () => {
      if (!this._bar && this._loaded && this.paused) this.play().catch(() => {});
    });
  }

  connectedCallback() {
    this._connected = true;
    if (!this.hasAttribute("tabindex")) this.tabIndex = 0;
    pelvanoWatch(this);
    this._syncControls();
    if (!this._loaded && (this._data || this.getAttribute("src"))) this._reload();
  }

  disconnectedCallback() {
    this._connected = false;
    pelvanoUnwatch(this);
    this._release();
  }

  attributeChangedCallback(name, oldValue, value) {
    if (oldValue === value) return;
    switch (name) {
      case "src":
        if (this._takingData) break;  // load(data) takes the place of the URL
        this._data = null;
        if (this._connected) this._reload();
        break;
      case "loop":
        if (this._loaded) this._core._pelvano_set_loop(this.loop ? 1 : 0);
        this._changed();
        break;
      case "speed":
        this.playbackRate = Number(value) > 0 ? Number(value) : 1;
        break;
      case "controls":
        this._syncControls();
        break;
      case "poster":
        if (this._loaded && this._posterShown) this._showPoster();
        break;
      case "autoplay":
        if (this.autoplay && this._loaded && this.paused && this._posterShown) {
          this.play().catch(() => {});
        }
        break;
      default:
        break;
    }
  }

  // --- The API, after HTMLMediaElement.
  get src() { return this.getAttribute("src") || ""; }
  set src(value) {
    if (typeof value === "string" || value instanceof URL) {
      this.setAttribute("src", String(value));
    } else {
      this.load(value);
    }
  }
  get loop() { return this.hasAttribute("loop"); }
  set loop(on) { this.toggleAttribute("loop", Boolean(on)); }
  get autoplay() { return this.hasAttribute("autoplay"); }
  set autoplay(on) { this.toggleAttribute("autoplay", Boolean(on)); }
  get controls() { return this.hasAttribute("controls"); }
  set controls(on) { this.toggleAttribute("controls", Boolean(on)); }
  get poster() { return this.getAttribute("poster") || "auto"; }
  set poster(value) { this.setAttribute("poster", value); }
  get startFrame() { return Math.max(1, Math.floor(Number(this.getAttribute("start-frame")) || 1)); }
  set startFrame(frame) { this.setAttribute("start-frame", String(frame)); }

  get paused() { return !this._loaded || this._posterShown || this._core._pelvano_paused() !== 0; }
  get ended() { return this._loaded && this._core._pelvano_ended() !== 0; }
  get error() { return this._error; }
  get frameCount() { return this._loaded ? this._core._pelvano_frames() : 0; }
  get width() { return this._loaded ? this._core._pelvano_width() : 0; }
  get height() { return this._loaded ? this._core._pelvano_height() : 0; }
  get info() { return this._info || null; }
  get duration() { return this._loaded ? this._info.length_ms / 1000 : NaN; }
  get currentFrame() {
    if (!this._loaded) return 0;
    return this._posterShown ? Math.min(this.startFrame, this.frameCount)
                             : this._core._pelvano_frame();
  }
  set currentFrame(frame) {
    if (!this._loaded) return;
    const before = this._posterShown ? 0 : this._core._pelvano_frame();
    this._posterShown = false;
    this._posterImage.hidden = true;
    this._core._pelvano_show_frame(Math.floor(Number(frame)) || 1, performance.now());
    this._paint();
    this._changed(true);
    if (this._core._pelvano_frame() !== before) this.dispatchEvent(new Event("framechange"));
    this.dispatchEvent(new Event("seeked"));
    this._schedule();
  }
  get currentTime() {
    if (!this._loaded) return 0;
    return (this.currentFrame - 1) * this._core._pelvano_file_frame_ms() / 1000;
  }
  set currentTime(seconds) {
    if (!this._loaded) return;
    const frameMs = this._core._pelvano_file_frame_ms();
    this.currentFrame = frameMs > 0 ? Math.floor((Number(seconds) * 1000) / frameMs + 1e-9) + 1 : 1;
  }
  get playbackRate() { return this._rate; }
  set playbackRate(rate) {
    rate = Number(rate);
    if (!(rate > 0) || !Number.isFinite(rate)) return;
    this._rate = rate;
    if (this._loaded) this._core._pelvano_set_rate(rate);
    this._changed();
  }

  // Plays from the frame on the screen (from the start frame after the poster, from frame 1 once
  // ended); resolves once it plays, rejects when the file cannot be played.
  async play() {
    if (!this._loaded) {
      this._playWanted = true;
      await this._ready;
      if (!this._loaded) throw this._error || new PelvanoPlayerError("nothing to play");
      if (!this._playWanted) return;
    }
    this._playWanted = false;
    if (!this.paused) return;
    if (this._posterShown) {
      this._posterShown = false;
      this._posterImage.hidden = true;
      this._core._pelvano_show_frame(this.startFrame, performance.now());
      this._paint();
    }
    this._core._pelvano_play(performance.now());
    this._changed(true);
    this.dispatchEvent(new Event("play"));
    this._schedule();
  }

  pause() {
    this._playWanted = false;
    if (this.paused) return;
    this._core._pelvano_pause();
    this._stop();
    this._changed(true);
    this.dispatchEvent(new Event("pause"));
  }

  // Plays `data` (a File, Blob, ArrayBuffer, typed array or URL); resolves once it is open.
  load(data) {
    if (data === undefined) return this._reload();
    if (typeof data === "string" || data instanceof URL) {
      this.src = data;
      return this._ready;
    }
    this._data = data;
    this._takingData = true;
    this.removeAttribute("src");
    this._takingData = false;
    // Off the page, it loads once it is put on one.
    return this._connected ? this._reload() : Promise.resolve();
  }

  // Frees the player's instance and takes it off the page.
  dispose() {
    this._data = null;
    this.remove();
    this._release();
  }

  // --- Inside.
  async _bytes() {
    const data = this._data;
    if (data) {
      if (data instanceof Uint8Array) return { name: "animation", bytes: data };
      if (data instanceof ArrayBuffer) return { name: "animation", bytes: new Uint8Array(data) };
      if (ArrayBuffer.isView(data)) {
        return { name: "animation",
                 bytes: new Uint8Array(data.buffer, data.byteOffset, data.byteLength) };
      }
      if (data instanceof Blob) {
        return { name: data.name || "animation", bytes: new Uint8Array(await data.arrayBuffer()) };
      }
      throw new PelvanoPlayerError("cannot play a " + Object.prototype.toString.call(data));
    }
    const url = new URL(this.getAttribute("src"), document.baseURI);
    let response;
    try {
      response = await fetch(url);
    } catch (error) {
      throw new PelvanoPlayerError("cannot be fetched (" + error.message + ")");
    }
    if (!response.ok) {
      throw new PelvanoPlayerError(`cannot be fetched (${response.status} ${response.statusText})`);
    }
    const name = decodeURIComponent(url.pathname.split("/").pop() || "animation");
    return { name, bytes: new Uint8Array(await response.arrayBuffer()) };
  }

  _reload() {
    const token = ++this._loadToken;
    this._stop();
    this._loaded = false;
    this._error = null;
    this._info = null;
    this._ready = (async () => {
      let failure = null;
      try {
        const { name, bytes } = await this._bytes();
        if (token !== this._loadToken) return;
        if (!this._core) {
          const core = await pelvanoNewCore();
          if (token !== this._loadToken || !this._connected) {
            pelvanoLiveCores -= 1;
            return;
          }
          this._core = core;
        }
        this._open(name, bytes);
      } catch (error) {
        failure = error instanceof PelvanoPlayerError ? error
                                                      : new PelvanoPlayerError(String(error.message || error));
      }
      if (failure && token === this._loadToken) this._fail(failure);
    })();
    return this._ready;
  }

  _open(name, bytes) {
    const core = this._core;
    const nameBytes = new TextEncoder().encode(name + "\0");
    const ok = core._pelvano_open(pelvanoCopyIn(core, bytes), bytes.length,
                                  pelvanoCopyIn(core, nameBytes));
    const problem = core.UTF8ToString(core._pelvano_problem());
    if (!ok) throw new PelvanoPlayerError(problem);
    this._name = name;
    this._info = JSON.parse(core.UTF8ToString(core._pelvano_info_json()));
    this._loaded = true;
    core._pelvano_set_loop(this.loop ? 1 : 0);
    core._pelvano_set_rate(this._rate);
    const width = core._pelvano_width();
    const height = core._pelvano_height();
    const aspectWidth = core._pelvano_aspect_width();
    const aspectHeight = core._pelvano_aspect_height();
    this._canvas.width = width;
    this._canvas.height = height;
    this._image = this._context.createImageData(width, height);
    // Sized as an <img> of the picture at its shape: 640 x 480 for a 320 x 200 FLI.
    const shownHeight = Math.round((width * aspectHeight) / aspectWidth);
    const scale = shownHeight < height ? height / shownHeight : 1;
    const intrinsicWidth = Math.round(width * scale * (width === 320 && height === 200 ? 2 : 1));
    this._sizeStyle.textContent = `:host { --pelvano-width: ${intrinsicWidth}px; ` +
        `--pelvano-aspect: ${aspectWidth} / ${aspectHeight}; ` +
        `--pelvano-ratio: ${aspectWidth / aspectHeight}; }`;
    this.dispatchEvent(new Event("loadedmetadata"));
    if (problem) {
      // Played as far as it goes; the reason is told as the command line tells it.
      this._error = new PelvanoPlayerError(problem);
      this.dispatchEvent(new ErrorEvent("error", { message: problem, error: this._error }));
    }
    if (this.autoplay || this._playWanted) {
      this._posterShown = false;
      this._core._pelvano_show_frame(this.startFrame, performance.now());
      this._paint();
      this.play().catch(() => {});
    } else {
      this._showPoster();
    }
    this._changed(true);
  }

  _fail(error) {
    this._error = error;
    this._sizeStyle.textContent = "";
    this.dispatchEvent(new ErrorEvent("error", { message: error.message, error }));
  }

  _showPoster() {
    this._posterShown = true;
    const poster = this.getAttribute("poster");
    if (poster && poster !== "auto" && poster !== "none") {
      this._posterImage.src = new URL(poster, document.baseURI).href;
      this._posterImage.hidden = false;
    } else {
      this._posterImage.hidden = true;
      const frame = poster === "none" ? this.startFrame : this._core._pelvano_most_colourful_frame();
      this._core._pelvano_show_frame(frame, performance.now());
    }
    this._paint();
  }

  _release() {
    this._loadToken += 1;
    this._stop();
    if (this._core) pelvanoLiveCores -= 1;
    this._core = null;
    this._loaded = false;
    this._image = null;
  }

  _setInView(inView) {
    this._inView = inView;
    this._wake();
  }

  // Runs while playing, in view and in a visible tab; otherwise nothing is scheduled at all.
  _wake() {
    if (this._inView && !document.hidden) {
      this._schedule();
    } else {
      this._stop();
    }
  }

  _stop() {
    clearTimeout(this._timer);
    this._timer = 0;
  }

  _schedule() {
    this._stop();
    if (!this._loaded || this.paused || !this._inView || document.hidden) return;
    this._timer = setTimeout(() => this._tick(), 0);
  }

  _tick() {
    this._timer = 0;
    if (!this._loaded) return;
    const core = this._core;
    const next = core._pelvano_advance(performance.now());
    if (core._pelvano_changed()) {
      this._paintSoon();
      this._changed(false);
      this.dispatchEvent(new Event("framechange"));
    }
    if (next < 0) {
      if (core._pelvano_ended()) {
        this._changed(true);
        this.dispatchEvent(new Event("pause"));
        this.dispatchEvent(new Event("ended"));
      }
      return;
    }
    if (this._inView && !document.hidden) {
      this._timer = setTimeout(() => this._tick(), Math.max(0, next));
    }
  }

  // The newest picture onto the canvas at the browser's next refresh.
  _paintSoon() {
    if (this._paintAsked) return;
    this._paintAsked = requestAnimationFrame(() => {
      this._paintAsked = 0;
      this._paint();
    });
  }

  _paint() {
    if (!this._loaded || !this._image) return;
    const core = this._core;
    const at = core._pelvano_picture();
    const bytes = this._image.data.length;
    this._image.data.set(core.HEAPU8.subarray(at, at + bytes));
    this._context.putImageData(this._image, 0, 0);
  }

  // The state changed: the bar, the status line and (at most 4 a second) timeupdate.
  _changed(always) {
    if (!this._loaded) return;
    const now = performance.now();
    if (always || now - this._lastTimeUpdate >= PELVANO_TIMEUPDATE_MS) {
      this._lastTimeUpdate = now;
      this.dispatchEvent(new Event("timeupdate"));
    }
    if (this._bar) {
      this._bar.update({ frame: this.currentFrame, frames: this.frameCount,
                         time: this.currentTime, duration: this.duration, paused: this.paused,
                         loop: this.loop, rate: this._rate });
    }
    this._statusLine.hidden = !this._showStatus;
    if (this._showStatus) {
      const name = new TextEncoder().encode(this._name + "\0");
      const at = pelvanoCopyIn(this._core, name);
      this._statusLine.textContent = this._core.UTF8ToString(this._core._pelvano_status_line(at));
      this._core._pelvano_free(at);
    }
  }

  _syncControls() {
    if (this.controls && !this._bar) {
      this._bar = new PelvanoControlBar(this._frame, this._canvas, {
        togglePlay: () => (this.paused ? this.play().catch(() => {}) : this.pause()),
        step: (delta) => this._step(delta),
        seek: (frame) => { this.pause(); this.currentFrame = frame; },
        slower: () => { this.playbackRate = this._rate / PELVANO_SPEED_STEP; },
        fileSpeed: () => { this.playbackRate = 1; },
        faster: () => { this.playbackRate = this._rate * PELVANO_SPEED_STEP; },
        toggleLoop: () => { this.loop = !this.loop; },
        toggleFullScreen: () => this._toggleFullScreen(),
      });
      this._changed(true);
    } else if (!this.controls && this._bar) {
      this._bar.remove();
      this._bar = null;
    }
  }

  _step(delta) {
    if (!this._loaded) return;
    this.pause();
    const frames = this.frameCount;
    let frame = this.currentFrame + delta;
    if (this.loop) frame = ((frame - 1) % frames + frames) % frames + 1;
    this.currentFrame = frame;
  }

  _toggleFullScreen() {
    if (document.fullscreenElement === this) {
      document.exitFullscreen().catch(() => {});
    } else if (this.requestFullscreen) {
      this.requestFullscreen().catch(() => {});
    }
  }

  // Direct play's keys, while the element has the focus.
  _onKey(event) {
    if (!this._loaded || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.composedPath()[0] !== this && event.key === " ") return;  // a button's own
    const seekFrames = () => {
      const frameMs = Math.max(this._core._pelvano_file_frame_ms(), 1000 / 70);
      return Math.max(1, Math.round(5000 / frameMs));
    };
    const frames = this.frameCount;
    const seekTo = (frame) => {
      this.currentFrame = this.loop ? ((frame - 1) % frames + frames) % frames + 1 : frame;
    };
    switch (event.key) {
      case " ": this.paused ? this.play().catch(() => {}) : this.pause(); break;
      case ".": this._step(1); break;
      case ",": this._step(-1); break;
      case "]": this.playbackRate = this._rate * PELVANO_SPEED_STEP; break;
      case "[": this.playbackRate = this._rate / PELVANO_SPEED_STEP; break;
      case "Backspace": this.playbackRate = 1; break;
      case "l": case "L": this.loop = !this.loop; break;
      case "i": case "I": this._showStatus = !this._showStatus; this._changed(true); break;
      case "f": case "F": this._toggleFullScreen(); break;
      case "ArrowRight": seekTo(this.currentFrame + seekFrames()); break;
      case "ArrowLeft": seekTo(this.currentFrame - seekFrames()); break;
      case "Home": this.currentFrame = 1; break;
      case "End": this.currentFrame = frames; break;
      default: return;
    }
    event.preventDefault();
    if (this._bar) this._bar.show();
  }
}

if (typeof customElements !== "undefined" && !customElements.get("pelvano-player")) {
  customElements.define("pelvano-player", PelvanoPlayer);
}
