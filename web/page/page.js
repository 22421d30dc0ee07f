// The page around the program: the canvas at its shape, the keys, files dropped or chosen, the
// buttons, and PELVANO.CFG kept in the browser's storage. The program (the browser host) takes
// what the page queues in Module.pelvanoEvents and calls the Module.pelvano* functions below.
const FOLDER = "/dos";
const CONFIG = "PELVANO.CFG";
const MAX_FILE_BYTES = 64 * 1024 * 1024;  // a file played here, at most
const MAX_FOLDER_BYTES = 256 * 1024 * 1024;  // files given to the page, together; the oldest go first

// The program's script finds this object by its name.
var Module = { pelvanoEvents: [] };

(() => {
"use strict";

const params = new URLSearchParams(location.search);
const playUrl = params.get("play");
const embedded = playUrl !== null;
const canvas = document.getElementById("screen");
const stage = document.getElementById("stage");
const context = canvas.getContext("2d", { alpha: false });
let shape = { width: 640, height: 400, aspectWidth: 4, aspectHeight: 3 };
let running = "";
let afterSetup = false;
const given = [];  // { dosName, name, bytes }, oldest first

if (embedded) document.body.classList.add("embed");

function message(line) {
  const messages = document.getElementById("messages");
  messages.textContent += (messages.textContent ? "\n" : "") + line;
  if (embedded) console.log(line);
}

// Keys by where they sit (KeyboardEvent.code), as the USB keyboard usage table numbers them: the
// numbers the program's BIOS key table takes.
const KEY_POSITIONS = (() => {
  const table = {};
  "ABCDEFGHIJKLMNOPQRSTUVWXYZ".split("").forEach((c, i) => { table["Key" + c] = 4 + i; });
  "1234567890".split("").forEach((c, i) => { table["Digit" + c] = 30 + i; });
  for (let n = 1; n <= 10; ++n) table["F" + n] = 57 + n;
  "1234567890".split("").forEach((c, i) => { table["Numpad" + c] = 89 + i; });
  Object.assign(table, {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    NumpadDecimal: 99, IntlBackslash: 100, Cancel: 155,
  });
  return table;
})();

const altHeld = { left: false, right: false };

function onKey(event) {
  if (event.code === "AltLeft") altHeld.left = event.type === "keydown";
  if (event.code === "AltRight") altHeld.right = event.type === "keydown";
  if (event.type !== "keydown") return;
  if (event.target instanceof HTMLInputElement || event.target instanceof HTMLButtonElement) {
    if (event.code === "Enter" || event.code === "Space") return;  // the control's own
  }
  const position = KEY_POSITIONS[event.code];
  if (position === undefined || event.isComposing) return;
  event.preventDefault();
  const altGraph = event.getModifierState("AltGraph");
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) |
                    (event.altKey && altHeld.left ? 4 : 0) |
                    ((event.altKey && altHeld.right) || altGraph ? 8 : 0) |
                    (event.getModifierState("NumLock") ? 16 : 0) | (event.repeat ? 32 : 0);
  const text = [...event.key].length === 1 ? event.key : "";
  Module.pelvanoEvents.push({ kind: "key", position, modifiers, text });
}
document.addEventListener("keydown", onKey);
document.addEventListener("keyup", onKey);
window.addEventListener("blur", () => { altHeld.left = altHeld.right = false; });

// The canvas as large as the stage allows at the screen's shape; whole pixels, centred.
function fitCanvas() {
  const box = stage.getBoundingClientRect();
  const wide = shape.aspectWidth / shape.aspectHeight;
  let width = Math.floor(Math.min(box.width, box.height * wide));
  let height = Math.floor(width / wide);
  canvas.style.width = width + "px";
  canvas.style.height = height + "px";
}
window.addEventListener("resize", fitCanvas);
document.addEventListener("fullscreenchange", fitCanvas);

// The newest screen goes onto the canvas at the browser's next refresh: one drawn over before
// then could never have been seen.
let image = null;
let refreshAsked = false;
function putScreen() {
  refreshAsked = false;
  context.putImageData(image, 0, 0);
}
Module.pelvanoDraw = (rgba, width, height, aspectWidth, aspectHeight) => {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    image = null;
  }
  if (!image) image = context.createImageData(width, height);
  image.data.set(rgba);
  if (!refreshAsked) {
    refreshAsked = true;
    requestAnimationFrame(putScreen);
  }
  if (shape.width !== width || shape.height !== height || shape.aspectWidth !== aspectWidth ||
      shape.aspectHeight !== aspectHeight) {
    shape = { width, height, aspectWidth, aspectHeight };
    fitCanvas();
  }
};

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch((error) => message("full screen: " + error.message));
  }
}
Module.pelvanoToggleFullScreen = toggleFullScreen;
Module.pelvanoStatus = (line) => { document.getElementById("status").textContent = line; };
Module.pelvanoMessage = message;

// --- Direct play's control bar (web/player/control_bar.js, the one <pelvano-player> shows): its
// buttons press direct play's own keys, its seek bar asks for a frame; direct play tells where
// it is through Module.pelvanoPlayback.
function pressKey(code, text) {
  Module.pelvanoEvents.push({ kind: "key", position: KEY_POSITIONS[code], modifiers: 0, text });
}
const whilePlaying = (action) => () => { if (running === "play") action(); };
const controlBar = new PelvanoControlBar(stage, canvas, {
  togglePlay: whilePlaying(() => pressKey("Space", " ")),
  step: (delta) => pressKey(delta > 0 ? "Period" : "Comma", delta > 0 ? "." : ","),
  seek: (frame) => Module.pelvanoEvents.push({ kind: "frame", frame }),
  slower: () => pressKey("BracketLeft", "["),
  fileSpeed: () => pressKey("Backspace", ""),
  faster: () => pressKey("BracketRight", "]"),
  toggleLoop: () => pressKey("KeyL", "l"),
  toggleFullScreen,
  end: () => pressKey("Escape", ""),
});
function showControlBar() {
  controlBar.bar.hidden = running !== "play";
}
showControlBar();
Module.pelvanoPlayback = ({ frame, frames, fileFrameMs, frameMs, paused, loop }) => {
  controlBar.update({ frame, frames, time: ((frame - 1) * fileFrameMs) / 1000,
                      duration: (frames * fileFrameMs) / 1000, paused, loop,
                      rate: frameMs > 0 ? fileFrameMs / frameMs : 1 });
};
// --- End of direct play's control bar.

// PELVANO.CFG in the browser's storage (IndexedDB), so that Setup's answer outlives the page.
function openStorage() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open("pelvano", 1);
    request.onupgradeneeded = () => request.result.createObjectStore("files");
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}
async function loadConfig() {
  const db = await openStorage();
  return new Promise((resolve, reject) => {
    const get = db.transaction("files").objectStore("files").get(CONFIG);
    get.onsuccess = () => resolve(get.result);
    get.onerror = () => reject(get.error);
  });
}
async function saveConfig(bytes) {
  const db = await openStorage();
  return new Promise((resolve, reject) => {
    const transaction = db.transaction("files", "readwrite");
    transaction.objectStore("files").put(bytes, CONFIG);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  });
}

Module.pelvanoState = (what) => {
  running = what;
  showControlBar();
  document.body.dataset.state = what;
  showFiles();
  if (what === "setup ended") {
    try {
      const bytes = FS.readFile(FOLDER + "/" + CONFIG);
      saveConfig(bytes).catch((error) => message("cannot keep Setup's answer: " + error));
    } catch (error) {
      // Setup wrote nothing (it was ended early or failed, and says so itself).
    }
  } else if (what === "ended" && afterSetup) {
    // As on DOS, where pelvano was started again once its setup had run.
    Module.pelvanoEvents.push({ kind: "run", what: 0 });
  }
  afterSetup = what === "setup ended" && Module.pelvanoEvents.length === 0;
};

// A DOS name for a file given to the page: at most 8 characters, a dot and 3, upper case, and
// none that the folder holds already (a demo keeps its name).
function dosNameFor(name) {
  const clean = (s) => s.toUpperCase().replace(/[^A-Z0-9_!#$%&'()@^{}~-]/g, "");
  const dot = name.lastIndexOf(".");
  let base = clean(dot > 0 ? name.slice(0, dot) : name) || "FILE";
  const extension = dot > 0 ? clean(name.slice(dot + 1)).slice(0, 3) : "";
  const taken = new Set(FS.readdir(FOLDER).map((n) => n.toUpperCase()));
  const withExtension = (b) => b + (extension ? "." + extension : "");
  if (!taken.has(withExtension(base.slice(0, 8)))) return withExtension(base.slice(0, 8));
  for (let n = 1; ; ++n) {
    const suffix = "~" + n;
    const candidate = withExtension(base.slice(0, 8 - suffix.length) + suffix);
    if (!taken.has(candidate)) return candidate;
  }
}

function showFiles() {
  const list = document.getElementById("files");
  list.replaceChildren();
  const names = FS.readdir(FOLDER).filter((n) => n !== "." && n !== ".." && n !== CONFIG &&
                                                 n.toUpperCase() !== "OXTA.DAT");
  for (const dosName of names.sort()) {
    const item = document.createElement("li");
    const entry = given.find((g) => g.dosName === dosName);
    item.textContent = dosName + (entry && entry.name !== dosName ? "  (" + entry.name + ")" : "");
    item.dataset.dosName = dosName;
    item.addEventListener("click", () => play(dosName, entry ? entry.name : dosName, false));
    list.appendChild(item);
  }
}

function play(dosName, name, loop) {
  Module.pelvanoEvents.push({ kind: "run", what: 2, loop, path: dosName, displayName: name });
  canvas.focus();
}

// Puts a file given to the page into the folder and plays it.
function takeFile(name, bytes, loop) {
  if (bytes.length > MAX_FILE_BYTES) {
    message(name + ": too large to play here (" + (bytes.length / 1048576).toFixed(1) +
            " MiB; at most " + MAX_FILE_BYTES / 1048576 + " MiB)");
    return;
  }
  let kept = given.reduce((sum, file) => sum + file.bytes, 0);
  while (given.length > 0 && kept + bytes.length > MAX_FOLDER_BYTES) {
    const oldest = given.shift();
    kept -= oldest.bytes;
    FS.unlink(FOLDER + "/" + oldest.dosName);
  }
  const dosName = dosNameFor(name);
  try {
    FS.writeFile(FOLDER + "/" + dosName, bytes);
  } catch (error) {
    message(name + ": cannot be kept in the folder (" + error + ")");
    return;
  }
  given.push({ dosName, name, bytes: bytes.length });
  showFiles();
  play(dosName, name, loop);
}

async function takeBrowserFile(file) {
  if (file.size > MAX_FILE_BYTES) {
    takeFile(file.name, { length: file.size }, false);
    return;
  }
  try {
    takeFile(file.name, new Uint8Array(await file.arrayBuffer()), false);
  } catch (error) {
    message(file.name + ": cannot be read (" + error.message + ")");
  }
}

document.getElementById("choose").addEventListener("change", (event) => {
  for (const file of event.target.files) takeBrowserFile(file);
  event.target.value = "";
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  for (const file of event.dataTransfer.files) takeBrowserFile(file);
});
document.getElementById("restart").addEventListener("click", () => {
  Module.pelvanoEvents.push({ kind: "run", what: 0 });
  canvas.focus();
});
document.getElementById("setup").addEventListener("click", () => {
  Module.pelvanoEvents.push({ kind: "run", what: 1 });
  canvas.focus();
});
document.getElementById("full-screen").addEventListener("click", toggleFullScreen);
canvas.addEventListener("click", () => {
  canvas.focus();
  if (embedded && running === "ended") startEmbedded();
});
window.addEventListener("error", (event) => message("error: " + event.message));

async function startEmbedded() {
  const url = new URL(playUrl, location.href);
  const name = decodeURIComponent(url.pathname.split("/").pop() || "animation");
  if (url.origin !== location.origin) {
    message(playUrl + ": only animations from this page's own site play here");
    return;
  }
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(response.status + " " + response.statusText);
    takeFile(name, new Uint8Array(await response.arrayBuffer()), params.get("loop") === "1");
  } catch (error) {
    message(playUrl + ": cannot be fetched (" + error.message + ")");
  }
}

Object.assign(Module, {
  canvas,
  print: (line) => console.log(line),
  printErr: (line) => console.warn(line),
  onAbort: (what) => message("the program stopped: " + what),
  preRun: [() => {
    // Emscripten's /proc/self/fd names open files but cannot open them again: without it, direct
    // play opens a checked file by its name, as where /proc is missing.
    try {
      const noEntry = 44;  // Emscripten's ENOENT
      FS.lookupPath("/proc/self/fd").node.node_ops.lookup = () => { throw new FS.ErrnoError(noEntry); };
    } catch (error) {
      // not there
    }
    FS.mkdir(FOLDER);
    addRunDependency("config");
    loadConfig().then((bytes) => {
      // Play once until Setup says otherwise.
      FS.writeFile(FOLDER + "/" + CONFIG, bytes || "2\n");
    }).catch((error) => {
      message("the browser's storage is not available (" + error + "); Setup's answer lasts " +
              "until the page is closed");
      FS.writeFile(FOLDER + "/" + CONFIG, "2\n");
    }).finally(() => {
      removeRunDependency("config");
      if (embedded) {
        startEmbedded();
      } else {
        Module.pelvanoEvents.push({ kind: "run", what: 0 });
      }
    });
  }],
});
fitCanvas();
canvas.focus();
})();
