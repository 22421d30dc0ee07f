// The npm package pelvano-player as a site uses it: the tarball installed offline into an empty
// folder, a page served from there on 127.0.0.1 that imports it, driven in chromium, Firefox and
// WebKit. Each player's pictures must equal fli2png's frames (at twice their size, the element's
// size here), the API must do what it says, a player out of view must run nothing, 50 players
// made and removed must leave no instance behind, and the standalone file must work from file://.
//
// node player_package.mjs TARBALL BIN_DIR ANIMATIONS_DIR WORK_DIR [ENGINE...]
// Exit 77 (skipped) when the tarball has not been built.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { decodePng, differingPixels, encodePng, scaleUp } from "./png_rgba.mjs";
import { engineMissing, startEngine } from "./engines.mjs";
import { serveFolder } from "./serve_folder.mjs";

const [tarball, binDir, animationsDir, workDir, ...engineNames] = process.argv.slice(2);
const engines = engineNames.length ? engineNames : ["chromium", "firefox", "webkit"];
const WAIT_MS = 120000;  // for a condition, on a machine ten times slower than this one

if (!tarball || !fs.existsSync(tarball)) {
  console.log(`skipped: ${tarball} is not there (scripts/web builds it)`);
  process.exit(77);
}

// --- The site: an empty folder, the package installed into it, the files it plays.
fs.rmSync(workDir, { recursive: true, force: true });
const site = path.join(workDir, "site");
fs.mkdirSync(site, { recursive: true });
fs.writeFileSync(path.join(site, "package.json"), JSON.stringify({ name: "a-site", private: true }));
fs.copyFileSync(tarball, path.join(site, path.basename(tarball)));
execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--loglevel=error",
                     "./" + path.basename(tarball)], { cwd: site, stdio: "inherit" });
const installed = path.join(site, "node_modules", "pelvano-player");
for (const file of ["pelvano-player.js", "pelvano-player.wasm", "pelvano-player.standalone.js",
                    "pelvano-player.d.ts", "package.json", "README.md", "LICENSE"]) {
  if (!fs.existsSync(path.join(installed, file))) throw new Error(`the package lacks ${file}`);
}

// Each of the three ready to load at most 400 KB, gzipped at most 160 KB; MIT, with no font.
for (const file of ["pelvano-player.js", "pelvano-player.wasm", "pelvano-player.standalone.js"]) {
  const bytes = fs.readFileSync(path.join(installed, file));
  const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
  console.log(`  ${file}: ${bytes.length} bytes, ${gzipped} gzipped`);
  if (bytes.length > 400 * 1024 || gzipped > 160 * 1024) {
    throw new Error(`${file} is ${bytes.length} bytes (${gzipped} gzipped): over 400 KB (160 KB)`);
  }
  if (bytes.includes("GPL")) throw new Error(`${file} speaks of the GPL`);
}
const packageJson = JSON.parse(fs.readFileSync(path.join(installed, "package.json"), "utf8"));
if (packageJson.license !== "MIT" || !packageJson.exports || !packageJson.types) {
  throw new Error(`the package's package.json: ${JSON.stringify(packageJson)}`);
}

const files = path.join(site, "files");
fs.mkdirSync(files);
fs.copyFileSync(path.join(animationsDir, "WAVES.FLI"), path.join(files, "waves.fli"));
// An FLC of another size: 12 frames of 96 x 60 made with img2fli.
const framesDir = path.join(workDir, "flc-frames");
fs.mkdirSync(framesDir);
const framePngs = [];
for (let n = 0; n < 12; ++n) {
  const width = 96, height = 60, rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const on = ((x + n * 4) >> 3) % 2 === (y >> 3) % 2;
      rgba.set(on ? [(n * 20) & 255, 200, x * 2] : [30, y * 4, 255 - n * 20, 255], (y * width + x) * 4);
    }
  }
  const file = path.join(framesDir, `f${String(n).padStart(2, "0")}.png`);
  fs.writeFileSync(file, encodePng({ width, height, rgba }));
  framePngs.push(file);
}
execFileSync(path.join(binDir, "img2fli"), ["--ms", "40", ...framePngs, path.join(files, "small.flc")]);
fs.writeFileSync(path.join(files, "notes.txt"), "These are notes, not an animation.\n");
const waves = fs.readFileSync(path.join(files, "waves.fli"));
fs.writeFileSync(path.join(files, "cut.fli"), waves.subarray(0, Math.floor(waves.length * 0.6)));

// fli2png's pictures of every frame, at the element's size (twice theirs).
function references(name) {
  const out = path.join(workDir, "frames-" + name);
  execFileSync(path.join(binDir, "fli2png"), [path.join(files, name), out]);
  return fs.readdirSync(out).sort().map((f) => scaleUp(decodePng(fs.readFileSync(path.join(out, f))), 2));
}
const wavesFrames = references("waves.fli");
const smallFrames = references("small.flc");
function cliInfo(name) {
  let text;
  try {
    text = execFileSync(path.join(binDir, "pelvano"), ["--info", "--json", path.join(files, name)]);
  } catch (error) {
    text = error.stdout;  // a file cut short is told, and the exit says so
  }
  const [facts] = JSON.parse(text);
  delete facts.file;
  return facts;
}

fs.writeFileSync(path.join(site, "index.html"), `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>a site</title>
<script type="importmap">{"imports": {"pelvano-player": "./node_modules/pelvano-player/pelvano-player.js"}}</script>
<style>body { margin: 0; } pelvano-player { display: block; }</style></head>
<body><div id="players"></div>
<script type="module">
import { PelvanoPlayer } from "pelvano-player";
window.PelvanoPlayer = PelvanoPlayer;
window.moduleReady = true;
</script></body></html>`);
fs.writeFileSync(path.join(site, "standalone.html"), `<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>no build step</title>
<style>body { margin: 0; } pelvano-player { display: block; width: 640px; height: 400px; }</style>
<script src="node_modules/pelvano-player/pelvano-player.standalone.js"></script></head>
<body><script>window.WAVES = "${waves.toString("base64")}";</script></body></html>`);

const server = await serveFolder(site);
const siteUrl = server.origin + "/";

// --- Helpers that run in the page.
async function waitFor(engine, what, fn, ...args) {
  let seen;
  for (const deadline = Date.now() + WAIT_MS; Date.now() < deadline;) {
    seen = await engine.evaluate(fn, ...args);
    if (seen === true || (seen && seen.done)) return seen;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`waited ${WAIT_MS / 1000} s for ${what}; saw ${JSON.stringify(seen)}`);
}

let pictureNumber = 0;
async function expectPicture(engine, selector, reference, what) {
  // Two refreshes: the element has put its picture on the canvas by then.
  await engine.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  let shot;
  if (engine.screenshotsShowCanvas) {
    shot = decodePng(await engine.screenshot(selector));
  } else {
    // The canvas's own pixels, at the picture's size: the colours, not the scaling, are checked.
    const { width, height, bytes } = await engine.evaluate((selector) => {
      const canvas = document.querySelector(selector).shadowRoot.querySelector("canvas");
      const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
      let text = "";
      for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode(...data.subarray(i, i + 8192));
      return { width: canvas.width, height: canvas.height, bytes: btoa(text) };
    }, selector);
    shot = scaleUp({ width, height, rgba: Buffer.from(bytes, "base64") }, 2);
  }
  const differing = differingPixels(shot, reference);
  if (differing !== 0) {
    const stem = path.join(workDir, `${engine.name}-${++pictureNumber}`);
    fs.writeFileSync(stem + "-shown.png", encodePng(shot));
    fs.writeFileSync(stem + "-expected.png", encodePng(reference));
    throw new Error(`${what}: ${differing === Infinity ? `shown at ${shot.width} x ${shot.height}, ` +
      `expected ${reference.width} x ${reference.height}` : `${differing} pixels differ`} ` +
      `(${stem}-shown.png, ${stem}-expected.png)`);
  }
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

// Makes a player in the page; events are counted in el.seen.
function addPlayer(engine, id, attributes, style = "") {
  return engine.evaluate((id, attributes, style) => {
    const el = document.createElement("pelvano-player");
    el.id = id;
    el.style.cssText = style;
    el.seen = {};
    for (const kind of ["loadedmetadata", "play", "pause", "timeupdate", "framechange", "seeked",
                        "ended", "error"]) {
      el.addEventListener(kind, (event) => {
        el.seen[kind] = (el.seen[kind] || 0) + 1;
        if (kind === "error") el.lastError = event.message;
      });
    }
    for (const [name, value] of Object.entries(attributes)) el.setAttribute(name, value);
    document.getElementById("players").appendChild(el);
    return true;
  }, id, attributes, style);
}
const state = (engine, id) => engine.evaluate((id) => {
  const el = document.getElementById(id);
  return { frame: el.currentFrame, frames: el.frameCount, paused: el.paused, ended: el.ended,
           seen: el.seen, error: el.lastError || null, duration: el.duration, info: el.info,
           rect: el.getBoundingClientRect().toJSON() };
}, id);
const loaded = (engine, id) =>
  waitFor(engine, `${id} to load`, (id) => {
    const el = document.getElementById(id);
    return el.seen.loadedmetadata > 0 || el.seen.error > 0 ? true : { frames: el.frameCount };
  }, id);

// --- The cases, each on a fresh page.
const cases = {
  async "two players show their own file's frames exactly"(engine) {
    await addPlayer(engine, "a", { src: "files/waves.fli", poster: "none" }, "width: 640px; height: 400px");
    await addPlayer(engine, "b", { src: "files/small.flc", poster: "none" }, "width: 192px; height: 120px");
    await addPlayer(engine, "c", { src: "files/waves.fli" });
    await loaded(engine, "a");
    await loaded(engine, "b");
    await loaded(engine, "c");
    const a = await state(engine, "a");
    const b = await state(engine, "b");
    const c = await state(engine, "c");
    check(a.frames === wavesFrames.length - 1, `waves has ${a.frames} frames, fli2png showed ${wavesFrames.length} records`);
    check(b.frames === smallFrames.length - 1, `small.flc has ${b.frames} frames`);
    check(c.rect.width === 640 && c.rect.height === 480,
          `a 320 x 200 FLI without a size of its own is ${c.rect.width} x ${c.rect.height}, not 640 x 480`);
    for (const [id, facts, cli] of [["a", a, cliInfo("waves.fli")], ["b", b, cliInfo("small.flc")]]) {
      const { file, ...info } = facts.info;
      const sorted = (o) => JSON.stringify(o, Object.keys(o).sort().concat(Object.keys(o.chunks).sort()));
      check(sorted(info) === sorted(cli),
            `${id}.info ${JSON.stringify(info)} is not pelvano --info --json's ${JSON.stringify(cli)}`);
      check(file && facts.duration === cli.length_ms / 1000, `${id}.duration is ${facts.duration}`);
    }
    for (const frame of [1, 2, 10, a.frames]) {
      await engine.evaluate((n) => { document.getElementById("a").currentFrame = n; }, frame);
      await expectPicture(engine, "#a", wavesFrames[frame - 1], `waves.fli frame ${frame}`);
    }
    for (const frame of [1, 5, b.frames, 3]) {
      await engine.evaluate((n) => { document.getElementById("b").currentFrame = n; }, frame);
      await expectPicture(engine, "#b", smallFrames[frame - 1], `small.flc frame ${frame}`);
    }
  },

  async "pause holds the picture, currentFrame = 10 shows frame 10, play goes on"(engine) {
    await addPlayer(engine, "a", { src: "files/waves.fli", loop: "" }, "width: 640px; height: 400px");
    await addPlayer(engine, "b", { src: "files/small.flc", loop: "", autoplay: "" }, "width: 192px; height: 120px");
    await loaded(engine, "a");
    await loaded(engine, "b");
    await engine.evaluate(() => document.getElementById("a").play());
    await waitFor(engine, "a to reach frame 5", () => document.getElementById("a").currentFrame >= 5 ||
                  { frame: document.getElementById("a").currentFrame });
    const frame = await engine.evaluate(() => {
      const el = document.getElementById("a");
      el.pause();
      return el.currentFrame;
    });
    await expectPicture(engine, "#a", wavesFrames[frame - 1], `paused at frame ${frame}`);
    const bSeen = (await state(engine, "b")).seen.framechange || 0;
    await waitFor(engine, "b to show 5 more frames", (n) =>
      (document.getElementById("b").seen.framechange || 0) >= n, bSeen + 5);
    const held = await state(engine, "a");
    check(held.paused && held.frame === frame, `a went on while paused: ${JSON.stringify(held)}`);
    await expectPicture(engine, "#a", wavesFrames[frame - 1], `still paused at frame ${frame}`);
    await engine.evaluate(() => { document.getElementById("a").currentFrame = 10; });
    const at10 = await state(engine, "a");
    check(at10.paused && at10.frame === 10 && at10.seen.seeked >= 1, `after currentFrame = 10: ${JSON.stringify(at10)}`);
    await expectPicture(engine, "#a", wavesFrames[9], "frame 10");
    await engine.evaluate(() => document.getElementById("a").play());
    await waitFor(engine, "a to play on from frame 10", () => {
      const el = document.getElementById("a");
      return (!el.paused && el.currentFrame > 10) || { frame: el.currentFrame, paused: el.paused };
    });
    const played = await state(engine, "a");
    check(played.seen.play === 2 && played.seen.pause === 1, `events: ${JSON.stringify(played.seen)}`);
  },

  async "ended fires once, and errors carry the command line's words"(engine) {
    await addPlayer(engine, "once", { src: "files/small.flc", autoplay: "", speed: "4" });
    await addPlayer(engine, "looping", { src: "files/small.flc", autoplay: "", loop: "" });
    await addPlayer(engine, "text", { src: "files/notes.txt" });
    await addPlayer(engine, "cut", { src: "files/cut.fli" });
    await addPlayer(engine, "gone", { src: "files/no-such.fli" });
    await waitFor(engine, "the single playback to end", () => document.getElementById("once").seen.ended >= 1);
    const seen = (await state(engine, "looping")).seen.framechange || 0;
    await waitFor(engine, "the looping player to show 12 more frames", (n) =>
      (document.getElementById("looping").seen.framechange || 0) >= n, seen + 12);
    const once = await state(engine, "once");
    check(once.seen.ended === 1 && once.paused && once.ended && once.frame === once.frames,
          `after its end: ${JSON.stringify(once)}`);
    const text = await waitFor(engine, "the text file's error", () => {
      const el = document.getElementById("text");
      return el.seen.error ? { done: true, message: el.lastError, errorProperty: el.error.message } : false;
    });
    check(text.message === "not an FLI or FLC animation" && text.errorProperty === text.message,
          `a text file's error says ${JSON.stringify(text)}`);
    await waitFor(engine, "the cut file's error", () => document.getElementById("cut").seen.error >= 1);
    const cut = await state(engine, "cut");
    const cli = cliInfo("cut.fli");
    check(cut.error === `the file ends inside frame ${cli.cut_short_in_frame}` && cut.frames > 0,
          `a file cut short: ${cut.error}, ${cut.frames} frames (pelvano --info: ${cli.cut_short_in_frame})`);
    const gone = await waitFor(engine, "the missing file's error", () => {
      const message = document.getElementById("gone").lastError;
      return message ? { done: true, message } : false;
    });
    check(/^cannot be fetched \(404/.test(gone.message), `a missing file: ${gone.message}`);
  },

  async "a player out of view runs nothing"(engine) {
    // Every timer and refresh callback the page asks for from now on is counted.
    await engine.evaluate(() => {
      window.calls = 0;
      const setTimeoutOf = window.setTimeout.bind(window);
      const frameOf = window.requestAnimationFrame.bind(window);
      window.pageFrame = frameOf;
      // Only the player's own: the driver may keep timers of its own in the page.
      const count = () => { if (/pelvano-player/.test(new Error().stack)) window.calls += 1; };
      window.setTimeout = (...a) => { count(); return setTimeoutOf(...a); };
      window.requestAnimationFrame = (...a) => { count(); return frameOf(...a); };
      return true;
    });
    await addPlayer(engine, "far", { src: "files/small.flc", autoplay: "", loop: "" },
                    "margin-top: 6000px; width: 192px; height: 120px");
    await loaded(engine, "far");
    // Until the observer has told the player where it is, it may have run.
    await engine.evaluate(() => new Promise((r) => window.pageFrame(() => window.pageFrame(r))));
    const before = await engine.evaluate(() => ({ calls: window.calls, frame: document.getElementById("far").currentFrame }));
    await engine.evaluate(() => new Promise((resolve) => {
      let left = 60;
      const next = () => (--left === 0 ? resolve() : window.pageFrame(next));
      window.pageFrame(next);
    }));
    const after = await engine.evaluate(() => ({ calls: window.calls, frame: document.getElementById("far").currentFrame }));
    check(after.calls === before.calls && after.frame === before.frame,
          `out of view over 60 refreshes: ${after.calls - before.calls} timers asked for, frame ${before.frame} -> ${after.frame}`);
    await engine.evaluate(() => { document.getElementById("far").scrollIntoView(); });
    await waitFor(engine, "the player to play once in view", (frame) =>
      document.getElementById("far").currentFrame !== frame, after.frame);
  },

  async "a player in a hidden tab runs nothing"(engine) {
    if (!engine.hideBehind) return "skipped: this driver cannot hide a tab";
    await engine.evaluate(() => {
      window.calls = 0;
      const setTimeoutOf = window.setTimeout.bind(window);
      const count = () => { if (/pelvano-player/.test(new Error().stack)) window.calls += 1; };
      window.setTimeout = (...a) => { count(); return setTimeoutOf(...a); };
      return true;
    });
    await addPlayer(engine, "near", { src: "files/small.flc", autoplay: "", loop: "" },
                    "width: 192px; height: 120px");
    await loaded(engine, "near");
    await waitFor(engine, "the player to play", () => document.getElementById("near").seen.framechange >= 2);
    const front = await engine.hideBehind();
    try {
      await waitFor(engine, "the page to be hidden", () => document.visibilityState === "hidden" ||
                    { visibility: document.visibilityState });
      const before = await engine.evaluate(() => ({ calls: window.calls, frame: document.getElementById("near").currentFrame }));
      await front.refreshes(60);
      const after = await engine.evaluate(() => ({ calls: window.calls, frame: document.getElementById("near").currentFrame }));
      check(after.calls === before.calls && after.frame === before.frame,
            `hidden over 60 of the front tab's refreshes: ${after.calls - before.calls} timers, frame ${before.frame} -> ${after.frame}`);
    } finally {
      await front.close();
    }
    await waitFor(engine, "the player to play once seen again", (frame) =>
      document.getElementById("near").currentFrame !== frame, (await state(engine, "near")).frame);
  },

  async "50 players made and removed leave nothing behind"(engine) {
    const result = await engine.evaluate(async (canCollect) => {
      const bytes = new Uint8Array(await (await fetch("files/waves.fli")).arrayBuffer());
      const container = document.getElementById("players");
      const cycle = async (refs) => {
        const el = window.PelvanoPlayer.create(bytes, container, { autoplay: true, loop: true });
        await new Promise((resolve, reject) => {
          el.addEventListener("framechange", resolve, { once: true });
          el.addEventListener("error", (e) => reject(new Error(e.message)), { once: true });
        });
        if (refs) refs.push(new WeakRef(el._core.HEAPU8.buffer));
        el.dispose();
      };
      const collect = async () => {
        for (let i = 0; i < 3; ++i) {
          await new Promise((r) => setTimeout(r, 0));
          if (canCollect) window.gc();
        }
      };
      const baseline = window.PelvanoPlayer.liveInstances;
      for (let i = 0; i < 5; ++i) await cycle(null);
      await collect();
      const heapBefore = canCollect ? performance.memory.usedJSHeapSize : 0;
      const refs = [];
      for (let i = 0; i < 50; ++i) await cycle(refs);
      await collect();
      return {
        baseline, live: window.PelvanoPlayer.liveInstances,
        heapGrowth: canCollect ? performance.memory.usedJSHeapSize - heapBefore : 0,
        memoriesKept: canCollect ? refs.filter((r) => r.deref() !== undefined).length : 0,
        players: container.childElementCount,
      };
    }, engine.canCollectGarbage);
    check(result.live === result.baseline && result.players === 0, `after 50 cycles: ${JSON.stringify(result)}`);
    // A few hundred kilobytes of the engine's own come and go; 50 players' pictures and memories
    // (over 16 MB each) would not.
    check(result.heapGrowth < 4 * 1024 * 1024 && result.memoriesKept === 0,
          `after 50 cycles: ${JSON.stringify(result)}`);
    console.log(`  ${engine.name}: 50 cycles: ${JSON.stringify(result)}`);
  },
};

async function standaloneFromFile(engine) {
  await engine.goto("file://" + path.join(site, "standalone.html"));
  await engine.evaluate(() => {
    const bytes = Uint8Array.from(atob(window.WAVES), (c) => c.charCodeAt(0));
    window.el = window.PelvanoPlayer.create(bytes, document.body, { poster: "none" });
    window.el.id = "s";
    return true;
  });
  await waitFor(engine, "the standalone player to load", () =>
    window.el.frameCount > 0 || (window.el.error ? window.el.error.message : false));
  await engine.evaluate(() => { window.el.currentFrame = 7; });
  await expectPicture(engine, "#s", wavesFrames[6], "the standalone file's frame 7");
}

let failures = 0, passes = 0, skips = 0;
for (const name of engines) {
  const why = engineMissing(name);
  if (why) {
    console.log(`FAIL ${name}: ${why} is not installed`);
    ++failures;
    continue;
  }
  const engine = await startEngine(name, { width: 1280, height: 1000 });
  try {
    for (const [title, run] of [...Object.entries(cases), ["the standalone file works from file://", standaloneFromFile]]) {
      try {
        if (run !== standaloneFromFile) {
          await engine.goto(siteUrl + "index.html");
          await waitFor(engine, "the module", () => window.moduleReady === true);
        }
        const skipped = await run(engine);
        if (typeof skipped === "string") {
          ++skips;
          console.log(`skip ${name}: ${title}: ${skipped}`);
          continue;
        }
        ++passes;
        console.log(`ok   ${name}: ${title}`);
      } catch (error) {
        ++failures;
        console.log(`FAIL ${name}: ${title}: ${error.message}`);
        for (const line of engine.logs.splice(0)) console.log(`     ${name} console: ${line}`);
      }
    }
  } finally {
    await engine.close();
  }
}
server.close();
console.log(`${passes} passed, ${failures} failed, ${skips} skipped`);
process.exit(failures ? 1 : 0);
