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
// Desynchronized: the browser may show the canvas without waiting on the rest of the page, which
// costs chromium less at every picture.
const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
const byId = (id) => document.getElementById(id);
let shape = { width: 640, height: 400, aspectWidth: 4, aspectHeight: 3 };
let running = "";
let waiting = "";  // what the program waits for: "line", "key" or ""
let afterSetup = false;
let ranOnce = false;  // a program has run on this page
let lastPointer = "mouse";  // how the page was last touched or clicked
const given = [];  // { dosName, name, bytes }, oldest first
let playing = null;  // the file asked for last: { dosName, name, entry, failed }

if (embedded) document.body.classList.add("embed");

// An event for the program; it sleeps until one comes, so it is woken too.
function send(event) {
  Module.pelvanoEvents.push(event);
  if (Module.pelvanoWake) Module.pelvanoWake();
}

// Every message goes to the list beside the screen and over the screen, until it is closed or
// the next file plays.
function message(line) {
  const messages = byId("messages");
  messages.textContent += (messages.textContent ? "\n" : "") + line;
  const notice = byId("notice-text");
  notice.textContent += (byId("notice").hidden || !notice.textContent ? "" : "\n") + line;
  if (byId("notice").hidden) notice.textContent = line;
  byId("notice").hidden = false;
  if (playing && line.startsWith(playing.name + ":")) playing.failed = true;
  if (embedded) console.log(line);
}
function closeNotice() {
  byId("notice").hidden = true;
  byId("notice-text").textContent = "";
}
byId("notice-close").addEventListener("click", () => { closeNotice(); canvas.focus(); });

// Keys by where they sit (KeyboardEvent.code), as the USB keyboard usage table numbers them: the
// numbers the program's BIOS key table takes.
const KEY_POSITIONS = (() => {
  const table = {};
  "ABCDEFGHIJKLMNOPQRSTUVWXYZ".split("").forEach((c, i) => { table["Key" + c] = 4 + i; });
  "1234567890".split("").forEach((c, i) => { table["Digit" + c] = 30 + i; });
  "1234567890".split("").forEach((c, i) => { table["Numpad" + c] = 89 + i; });
  Object.assign(table, {
    Enter: 40, Escape: 41, Backspace: 42, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52, Backquote: 53,
    Comma: 54, Period: 55, Slash: 56, Pause: 72, Insert: 73, Home: 74, PageUp: 75, Delete: 76,
    End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81, ArrowUp: 82,
    NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87, NumpadEnter: 88,
    NumpadDecimal: 99, IntlBackslash: 100, Cancel: 155,
  });
  return table;
})();
const ENTER = 40;
const ESCAPE = 41;
const BACKSPACE = 42;

// Whether a key belongs to the browser: Tab moves focus, the function keys, and any key with
// Ctrl, Meta or Alt (reload, find, print, save, zoom, history, copy) but Ctrl+Break and
// Alt+Enter (full screen), which are the program's.
function browsersKey(event) {
  if (event.code === "Tab" || /^F\d+$/.test(event.code)) return true;
  if (event.metaKey) return true;
  if (event.ctrlKey && !event.getModifierState("AltGraph")) {
    return event.code !== "Pause" && event.code !== "Cancel";
  }
  if (event.altKey && !event.getModifierState("AltGraph")) {
    return event.code !== "Enter" && event.code !== "NumpadEnter";
  }
  return false;
}

const altHeld = { left: false, right: false };

// Keys reach the program only while its screen has focus.
function onKey(event) {
  if (event.code === "AltLeft") altHeld.left = event.type === "keydown";
  if (event.code === "AltRight") altHeld.right = event.type === "keydown";
  if (event.type !== "keydown" || event.isComposing) return;
  if (event.code === "Escape" && document.fullscreenElement) {
    // Out of the browser's full screen first; the program gets Esc only after that.
    event.preventDefault();
    document.exitFullscreen().catch(() => {});
    return;
  }
  if (browsersKey(event)) return;
  const position = KEY_POSITIONS[event.code];
  if (position === undefined) return;
  event.preventDefault();
  const altGraph = event.getModifierState("AltGraph");
  const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) |
                    (event.altKey && altHeld.left ? 4 : 0) |
                    ((event.altKey && altHeld.right) || altGraph ? 8 : 0) |
                    (event.getModifierState("NumLock") ? 16 : 0) | (event.repeat ? 32 : 0);
  const text = [...event.key].length === 1 ? event.key : "";
  send({ kind: "key", position, modifiers, text });
}
canvas.addEventListener("keydown", onKey);
canvas.addEventListener("keyup", onKey);
window.addEventListener("blur", () => { altHeld.left = altHeld.right = false; });
// Esc leaves full screen wherever the focus is.
document.addEventListener("keydown", (event) => {
  if (event.target !== canvas && event.code === "Escape" && document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  }
});

// Text typed as a person types it at the keyboard: each character a key, "Enter" and "Escape"
// the keys of those names (a space-separated list of both kinds).
function typeKeys(keys) {
  for (const word of keys.split(" ")) {
    if (word === "Enter") {
      send({ kind: "key", position: ENTER, modifiers: 0, text: "" });
    } else if (word === "Escape") {
      send({ kind: "key", position: ESCAPE, modifiers: 0, text: "" });
    } else {
      for (const c of word) typeCharacter(c);
    }
  }
}
function typeCharacter(c) {
  const upper = c.toUpperCase();
  let position = 0;  // the program takes the character as typed
  if (upper >= "A" && upper <= "Z" && upper.length === 1) position = KEY_POSITIONS["Key" + upper];
  if (c >= "0" && c <= "9") position = KEY_POSITIONS["Digit" + c];
  const shift = c !== c.toLowerCase() ? 1 : 0;
  send({ kind: "key", position, modifiers: shift, text: c });
}

// The screen as large as the space allows at its shape, whole multiples of it where they fill
// most of it, centred; the side panel beside it, or below it where beside would make the screen smaller.
const GAP = 12;
const PAD = 8;
const STATUS_HEIGHT = 22;
const PANEL_WIDTH = 260;
function fitSize(width, height) {
  const shownHeight = shape.width * shape.aspectHeight / shape.aspectWidth;
  let scale = Math.max(0.05, Math.min(width / shape.width, height / shownHeight));
  // A whole multiple keeps every pixel the same size; where it would waste much of the space,
  // the screen fills it, nearest neighbour still.
  if (scale >= 1 && Math.floor(scale) >= 0.8 * scale) scale = Math.floor(scale);
  const w = Math.max(1, Math.floor(shape.width * scale));
  return { width: w, height: Math.max(1, Math.round(w * shape.aspectHeight / shape.aspectWidth)) };
}
function layout() {
  const viewportWidth = document.documentElement.clientWidth;
  const viewportHeight = window.innerHeight;
  let stageSize = null;
  let canvasSize;
  if (document.fullscreenElement === stage || embedded) {
    const box = stage.getBoundingClientRect();
    canvasSize = fitSize(box.width || viewportWidth, box.height || viewportHeight);
  } else {
    const height = viewportHeight - 2 * PAD - STATUS_HEIGHT;
    const besideWidth = viewportWidth - 2 * PAD - GAP - PANEL_WIDTH;
    const beside = fitSize(besideWidth, height);
    const below = fitSize(viewportWidth - 2 * PAD, height);
    // Room beside: the text screen fits there at its own size, or no smaller than below. Judged
    // by the text screen alone, so that pictures and text keep one layout.
    const textScale = (w) => Math.min(w / 640, height / 480);
    const placeBelow = textScale(besideWidth) < 1 &&
                       textScale(besideWidth) < textScale(viewportWidth - 2 * PAD);
    document.body.classList.toggle("below", placeBelow);
    document.body.classList.toggle("beside", !placeBelow);
    canvasSize = placeBelow ? below : beside;
    stageSize = canvasSize;
  }
  canvas.style.width = canvasSize.width + "px";
  canvas.style.height = canvasSize.height + "px";
  if (stageSize) {
    stage.style.width = stageSize.width + "px";
    stage.style.height = stageSize.height + "px";
  } else {
    stage.style.width = stage.style.height = "";
  }
  measureStatus();
}
// The characters the status line holds across at its font: direct play fits its line to them
// (the line is cut with an ellipsis past them, besides).
const measuring = document.createElement("canvas").getContext("2d");
function measureStatus() {
  const status = byId("status");
  const style = getComputedStyle(status);
  measuring.font = `${style.fontSize} ${style.fontFamily}`;
  const characterWidth = measuring.measureText("0".repeat(40)).width / 40;
  Module.pelvanoStatusColumns =
      status.clientWidth > 0 && characterWidth > 0 ? Math.floor(status.clientWidth / characterWidth) : 0;
}
window.addEventListener("resize", layout);
window.addEventListener("orientationchange", layout);
document.addEventListener("fullscreenchange", layout);

// What changed goes onto the canvas at the browser's next refresh, the rows that changed only:
// a screen drawn over before then could never have been seen.
let image = null;
let dirtyTop = 0;
let dirtyEnd = 0;
let refreshAsked = false;
function putScreen() {
  refreshAsked = false;
  if (dirtyEnd > dirtyTop) context.putImageData(image, 0, 0, 0, dirtyTop, image.width, dirtyEnd - dirtyTop);
  dirtyTop = dirtyEnd = 0;
}
Module.pelvanoDraw = (rgba, width, height, aspectWidth, aspectHeight, firstRow, endRow) => {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    image = null;
  }
  if (!image) {
    image = context.createImageData(width, height);
    firstRow = 0;
    endRow = height;
    dirtyTop = dirtyEnd = 0;
  }
  image.data.set(rgba.subarray(firstRow * width * 4, endRow * width * 4), firstRow * width * 4);
  if (dirtyEnd > dirtyTop) {
    dirtyTop = Math.min(dirtyTop, firstRow);
    dirtyEnd = Math.max(dirtyEnd, endRow);
  } else {
    dirtyTop = firstRow;
    dirtyEnd = endRow;
  }
  if (!refreshAsked) {
    refreshAsked = true;
    requestAnimationFrame(putScreen);
  }
  if (shape.width !== width || shape.height !== height || shape.aspectWidth !== aspectWidth ||
      shape.aspectHeight !== aspectHeight) {
    shape = { width, height, aspectWidth, aspectHeight };
    layout();
  }
};
// A page seen again shows the screen of the moment: the program is woken to draw it.
document.addEventListener("visibilitychange", () => {
  if (!document.hidden && Module.pelvanoWake) Module.pelvanoWake();
});

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch((error) => message("full screen: " + error.message));
  } else if (stage.webkitRequestFullscreen) {
    stage.webkitRequestFullscreen();
  }
}
Module.pelvanoToggleFullScreen = toggleFullScreen;
Module.pelvanoStatus = (line) => {
  // The file as the user named it, not by its name in the folder.
  if (playing && playing.name !== playing.dosName) line = line.split(playing.dosName).join(playing.name);
  byId("status").textContent = line;
};
Module.pelvanoMessage = message;
Module.pelvanoWaiting = (what) => {
  waiting = what;
  document.body.dataset.waiting = what;
  const typing = byId("typing");
  const wasHidden = typing.hidden;
  typing.hidden = what !== "line";
  if (what === "line" && wasHidden) {
    byId("typed").value = "";
    typedSent = "";
    // A touch screen has no keyboard until a text field has focus.
    if (lastPointer === "touch") byId("typed").focus();
  }
  if (what !== "line" && document.activeElement === byId("typed")) canvas.focus();
};

// The keys help: direct play's own list of its keys (the program gives it when it starts), shown
// by the Keys button or, while a file plays, by direct play's ? and h. What direct play shows it
// takes back itself (?, h, Esc), so the keys stay on the picture meanwhile; the overlay's Close
// asks it to.
let keysShownByPlay = false;
Module.pelvanoKeysHelp = (lines, shown) => {
  if (lines.length > 0) {
    const rows = lines.map((line) => {
      // The keys, then the words: the last gap of two or more spaces parts them.
      const gap = [...line.matchAll(/ {2,}/g)].pop();
      const cells = gap ? [line.slice(0, gap.index), line.slice(gap.index + gap[0].length)] : [line];
      const row = document.createElement("tr");
      for (const text of cells) {
        const cell = document.createElement("td");
        cell.textContent = text;
        row.appendChild(cell);
      }
      return row;
    });
    byId("keys-list").replaceChildren(...rows);
  }
  if (running === "play" || !shown) {
    keysShownByPlay = shown;
    byId("keys-help").hidden = !shown;
  }
};
function showKeys(on) {
  if (running === "play") {
    // Direct play shows and hides its keys itself.
    if (on !== keysShownByPlay) pressKey("KeyH", "h");
    canvas.focus();
    return;
  }
  byId("keys-help").hidden = !on;
  if (on) byId("keys-close").focus(); else canvas.focus();
}
byId("keys").addEventListener("click", () => showKeys(byId("keys-help").hidden));
byId("keys-close").addEventListener("click", () => showKeys(false));
byId("keys-help").addEventListener("keydown", (event) => {
  if (event.code === "Escape" || event.key === "?") {
    event.preventDefault();
    showKeys(false);
  }
});

// What a key did, over the picture for a moment (not a message to keep: the notice is for those).
let toastTimer = null;
Module.pelvanoToast = (text, shownMs) => {
  const toast = byId("toast");
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toast.hidden = true; }, shownMs);
};

// Where direct play starts and ends: the controls over the picture hook in here.
function onDirectPlayStart(file) {
  closeNotice();
  byId("keys-help").hidden = true;
  keysShownByPlay = false;
  document.title = (file ? file.name : "animation") + " - pelvano";
}
function onDirectPlayEnd(file) {
  document.title = embedded ? document.title : "pelvano";
  // A file that could not be played is not kept in the folder.
  if (file && file.failed && file.entry) forget(file.entry);
}

// --- Direct play's control bar (web/player/control_bar.js, the one <pelvano-player> shows): its
// buttons press direct play's own keys, its seek bar asks for a frame; direct play tells where
// it is through Module.pelvanoPlayback.
function pressKey(code, text) {
  send({ kind: "key", position: KEY_POSITIONS[code], modifiers: 0, text });
}
const whilePlaying = (action) => () => { if (running === "play") action(); };
const controlBar = new PelvanoControlBar(stage, canvas, {
  togglePlay: whilePlaying(() => pressKey("Space", " ")),
  step: (delta) => pressKey(delta > 0 ? "Period" : "Comma", delta > 0 ? "." : ","),
  seek: (frame) => send({ kind: "frame", frame }),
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
  const was = running;
  running = what;
  showControlBar();
  document.body.dataset.state = what;
  if (what === "play") onDirectPlayStart(playing);
  if (was === "play" && what === "program ended") onDirectPlayEnd(playing);
  byId("menu-buttons").hidden = what !== "dos";
  byId("setup-buttons").hidden = what !== "setup";
  if (what === "dos" || what === "setup" || what === "play") ranOnce = true;
  // The program ends before it first starts, too: only an end after a run is told.
  byId("ended").hidden = what !== "ended" || !ranOnce;
  if (what === "ended") {
    byId("ended-text").textContent = embedded ? "The animation has ended." : "pelvano has ended.";
    byId("start-again").textContent = embedded ? "Play again" : "Start again";
  }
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
    byId("ended").hidden = true;
    send({ kind: "run", what: 0 });
  }
  afterSetup = what === "setup ended" && Module.pelvanoEvents.length === 0;
};

function folderNames() {
  return FS.readdir(FOLDER).filter((n) => n !== "." && n !== ".." && n !== CONFIG &&
                                          n.toUpperCase() !== "OXTA.DAT");
}

// A DOS name for a file given to the page: at most 8 characters, a dot and 3, upper case, and
// none that the folder holds already (a demo keeps its name). A file without an extension gets
// the one the menu adds to a typed name.
function dosNameFor(name) {
  const clean = (s) => s.toUpperCase().replace(/[^A-Z0-9_!#$%&'()@^{}~-]/g, "");
  const dot = name.lastIndexOf(".");
  let base = clean(dot > 0 ? name.slice(0, dot) : name) || "FILE";
  const extension = (dot > 0 ? clean(name.slice(dot + 1)).slice(0, 3) : "") || "FLI";
  const taken = new Set(FS.readdir(FOLDER).map((n) => n.toUpperCase()));
  const withExtension = (b) => b + "." + extension;
  if (!taken.has(withExtension(base.slice(0, 8)))) return withExtension(base.slice(0, 8));
  for (let n = 1; ; ++n) {
    const suffix = "~" + n;
    const candidate = withExtension(base.slice(0, 8 - suffix.length) + suffix);
    if (!taken.has(candidate)) return candidate;
  }
}

// The folder's animations as buttons, by the names the user knows them by. In the DOS flow a
// button plays its file through the menu, as typing its name would; elsewhere directly.
function showFiles() {
  const list = byId("files");
  list.replaceChildren();
  for (const dosName of folderNames().sort()) {
    const entry = given.find((g) => g.dosName === dosName);
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.dosName = dosName;
    button.append(entry ? entry.name : dosName);
    if (entry && entry.name !== dosName) {
      const dos = document.createElement("span");
      dos.className = "dos-name";
      dos.textContent = "  " + dosName;
      button.append(dos);
    }
    button.addEventListener("click", () => playFromFolder(dosName, entry));
    item.appendChild(button);
    list.appendChild(item);
  }
}

function playFromFolder(dosName, entry) {
  const dot = dosName.lastIndexOf(".");
  const base = dot > 0 ? dosName.slice(0, dot) : dosName;
  const reachable = dosName.slice(dot + 1).toUpperCase() === "FLI" && base.length <= 8;
  if (running === "dos" && reachable) {
    // 1 at the menu, the name at its prompt; a prompt already open takes the name alone.
    typeKeys((waiting === "line" ? "" : "1 ") + base.toLowerCase() + " Enter");
    canvas.focus();
    return;
  }
  play(dosName, entry ? entry.name : dosName, false, entry);
}

function play(dosName, name, loop, entry) {
  playing = { dosName, name, entry, failed: false };
  send({ kind: "run", what: 2, loop, path: dosName, displayName: name });
  canvas.focus();
}

function forget(entry) {
  const at = given.indexOf(entry);
  if (at < 0) return;
  given.splice(at, 1);
  try {
    FS.unlink(FOLDER + "/" + entry.dosName);
  } catch (error) {
    // gone already
  }
  showFiles();
}

// Puts a file given to the page into the folder, in place of an earlier one of the same name,
// and plays it.
function takeFile(name, bytes, loop) {
  if (bytes.length > MAX_FILE_BYTES) {
    message(name + ": too large to play here (" + (bytes.length / 1048576).toFixed(1) +
            " MiB; at most " + MAX_FILE_BYTES / 1048576 + " MiB)");
    return;
  }
  const earlier = given.find((g) => g.name === name);
  if (earlier) forget(earlier);
  let kept = given.reduce((sum, file) => sum + file.bytes, 0);
  while (given.length > 0 && kept + bytes.length > MAX_FOLDER_BYTES) {
    const oldest = given[0];
    kept -= oldest.bytes;
    forget(oldest);
  }
  const dosName = dosNameFor(name);
  try {
    FS.writeFile(FOLDER + "/" + dosName, bytes);
  } catch (error) {
    message(name + ": cannot be kept in the folder (" + error + ")");
    return;
  }
  const entry = { dosName, name, bytes: bytes.length };
  given.push(entry);
  showFiles();
  play(dosName, name, loop, entry);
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

const chooser = byId("choose");
chooser.addEventListener("change", (event) => {
  for (const file of event.target.files) takeBrowserFile(file);
  event.target.value = "";
  canvas.focus();
});
// A chooser closed without a file gives the keys back to the screen.
chooser.addEventListener("cancel", () => canvas.focus());

// A drop shows where it lands while a file is dragged over the page.
let dragDepth = 0;
document.addEventListener("dragenter", (event) => {
  if (![...(event.dataTransfer?.types || [])].includes("Files")) return;
  ++dragDepth;
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove("dropping");
  }
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("dropping");
  for (const file of event.dataTransfer.files) takeBrowserFile(file);
});

function startAgain() {
  byId("ended").hidden = true;
  closeNotice();
  if (embedded) {
    startEmbedded();
  } else {
    send({ kind: "run", what: 0 });
  }
  canvas.focus();
}
byId("restart").addEventListener("click", startAgain);
byId("start-again").addEventListener("click", startAgain);
byId("setup").addEventListener("click", () => {
  byId("ended").hidden = true;
  send({ kind: "run", what: 1 });
  canvas.focus();
});
byId("full-screen").addEventListener("click", () => {
  toggleFullScreen();
  canvas.focus();
});
for (const button of document.querySelectorAll("#touch button[data-keys]")) {
  button.addEventListener("click", () => {
    typeKeys(button.dataset.keys);
    if (waiting !== "line" || lastPointer !== "touch") canvas.focus();
  });
}

// The text field for a prompt: what is typed there is typed into the program as it comes.
let typedSent = "";
byId("typed").addEventListener("input", () => {
  const now = byId("typed").value;
  let same = 0;
  while (same < now.length && same < typedSent.length && now[same] === typedSent[same]) ++same;
  for (let n = typedSent.length; n > same; --n) {
    send({ kind: "key", position: BACKSPACE, modifiers: 0, text: "" });
  }
  for (const c of now.slice(same)) typeCharacter(c);
  typedSent = now;
});
byId("typing").addEventListener("submit", (event) => {
  event.preventDefault();
  typeKeys("Enter");
  byId("typed").value = "";
  typedSent = "";
});

window.addEventListener("pointerdown", (event) => { lastPointer = event.pointerType; }, true);
canvas.addEventListener("click", () => {
  canvas.focus();
  if (embedded && running === "ended") startAgain();
});
window.addEventListener("error", (event) => message("error: " + event.message));

// The reason a ?play= file could not be fetched, as a person can act on it.
function fetchFailure(error, url) {
  if (location.protocol === "file:") {
    return "the page was opened from disk, where the browser lets it fetch no file; serve the " +
           "page and the animation from a web server";
  }
  return "cannot be fetched (" + error.message + ")";
}

async function startEmbedded() {
  const url = new URL(playUrl, location.href);
  const name = decodeURIComponent(url.pathname.split("/").pop() || "animation");
  document.title = name + " - pelvano";
  if (url.origin !== location.origin && location.protocol !== "file:") {
    message(playUrl + ": another site's animation; only animations from this page's own site " +
            "play here");
    return;
  }
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    message(playUrl + ": " + fetchFailure(error, url));
    return;
  }
  if (!response.ok) {
    message(playUrl + (response.status === 404 ? ": not found on the server (404)"
                                                : ": the server answered " + response.status +
                                                  " " + response.statusText));
    return;
  }
  try {
    takeFile(name, new Uint8Array(await response.arrayBuffer()), params.get("loop") === "1");
  } catch (error) {
    message(playUrl + ": " + fetchFailure(error, url));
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
    // A browser may leave the storage unanswered (some embeds): the page starts without it.
    const noAnswer = new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error("no answer")), 5000);
    });
    Promise.race([loadConfig(), noAnswer]).then((bytes) => {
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
        send({ kind: "run", what: 0 });
      }
    });
  }],
});
layout();
canvas.focus();
})();
