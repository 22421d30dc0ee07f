// The web page in one of Debian's three browser engines (engines.mjs): opened from disk it shows
// the intro and the menu as the window draws them; a chosen file plays frames equal to fli2png's;
// served as ?play=, an animation of speed 0 holds each of its 300 frames for a refresh.
//
//   node page_engines.mjs ENGINE PAGE BIN ANIMATIONS WORK
//
// The screen is read from the canvas itself (what the program drew, before the browser scales
// it) and checked with window_shot_check. Exit 0 when every step passes, 1 when one fails, 77
// (skipped) when the page was not built or the engine is not installed.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { canvasShot } from "./canvas_shot.mjs";
import { engineMissing, startEngine } from "./engines.mjs";
import { makePageReferences } from "./page_references.mjs";
import { serveFolder } from "./serve_folder.mjs";

const [engineName, pagePath, bin, animations, work] = process.argv.slice(2);
if (!fs.existsSync(pagePath)) {
  console.log(`${pagePath} is not built (scripts/web builds it): skipped`);
  process.exit(77);
}
const missing = engineMissing(engineName);
if (missing) {
  console.log(`${engineName}: ${missing} is not installed (scripts/deps installs it): skipped`);
  process.exit(77);
}
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
function fail(what) {
  console.log(`FAIL: ${engineName}: ${what}`);
  ++failures;
}
function step(what) { console.log(`--- ${engineName}: ${what}`); }

const { menuScreens, fineDetail, fineFrames, wavesFrames, alone } =
  makePageReferences({ pagePath, bin, animations, work });
// 300 frames of speed 0, made by the project's writer from the frames of a demo.
const speedZero = path.join(work, "speed0.fli");
const inputs = Array.from({ length: 300 }, (_, i) => wavesFrames[i % wavesFrames.length]);
execFileSync(path.join(bin, "img2fli"), ["--speed", "0", ...inputs, speedZero]);

const served = path.join(work, "served");
fs.mkdirSync(served);
fs.copyFileSync(pagePath, path.join(served, "pelvano.html"));
fs.copyFileSync(speedZero, path.join(served, "speed0.fli"));
const server = await serveFolder(served);
const origin = server.origin;

// Waits until the canvas shows what window_shot_check KIND REFERENCE... accepts.
async function waitForScreen(engine, what, kind, references, seconds = 60) {
  const shot = path.join(work, "shot.ppm");
  let verdict = "nothing read";
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    await canvasShot((fn) => engine.evaluate(fn), shot);
    const args = kind === "frames" ? [kind, shot, ...references] : [kind, references[0], shot];
    const check = spawnSync(path.join(bin, "window_shot_check"), args, { encoding: "utf8" });
    verdict = check.stdout.trim();
    if (check.status === 0 && (kind !== "frames" || verdict !== "0")) return true;
  }
  fs.copyFileSync(shot, path.join(work, "failed-shot.ppm"));
  fail(`${what}: the canvas never showed it within ${seconds} s (last: ${verdict}; ${work}/failed-shot.ppm)`);
  return false;
}

async function waitForCondition(engine, what, check, seconds = 60) {
  let seen;
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(50)) {
    seen = await engine.evaluate(check);
    if (seen.ok) return seen;
  }
  fail(`${what}: not within ${seconds} s (saw ${JSON.stringify(seen)})`);
  return null;
}

const engine = await startEngine(engineName, { width: 1024, height: 768 });
try {
  step("opened from disk: the intro, then the menu as the window draws it");
  await engine.goto("file://" + path.join(alone, "pelvano.html"));
  await waitForCondition(engine, "the intro's picture", () =>
    ({ ok: document.getElementById("screen").width === 320, state: document.body.dataset.state }));
  await waitForScreen(engine, "the menu", "text", [path.join(menuScreens, "screen-01.dump")]);

  step("a chosen file plays, every frame shown as fli2png draws it");
  await engine.uploadFile("#choose", fineDetail);
  await waitForScreen(engine, "a frame of the chosen file", "frames", fineFrames);
  await waitForScreen(engine, "the menu after it", "text", [path.join(menuScreens, "screen-01.dump")]);
  const messages = await engine.evaluate(() => document.getElementById("messages").textContent);
  if (messages) fail(`the page said "${messages}"`);

  step("?play= of 300 frames of speed 0: one refresh each, at least 3.5 s in all");
  await engine.goto(`${origin}/pelvano.html?play=speed0.fli`);
  // The page's own clock marks when the playback starts and ends.
  await engine.evaluate(() => {
    window.playTimes = {};
    const mark = () => {
      const now = document.body.dataset.state;
      if (now === "play" && !window.playTimes.start) window.playTimes.start = performance.now();
      if (now === "ended" && window.playTimes.start && !window.playTimes.end) window.playTimes.end = performance.now();
    };
    mark();
    new MutationObserver(mark).observe(document.body, { attributes: true });
  });
  const times = await waitForCondition(engine, "the end of the speed-0 playback", () =>
    ({ ok: Boolean(window.playTimes.end), ...window.playTimes, state: document.body.dataset.state }), 120);
  if (times) {
    const seconds = (times.end - times.start) / 1000;
    console.log(`${engineName}: 300 frames of speed 0 lasted ${seconds.toFixed(2)} s`);
    if (seconds < 3.5) fail(`300 frames of speed 0 lasted ${seconds.toFixed(2)} s, not at least 3.5 s`);
  }
  const errors = await engine.evaluate(() => document.getElementById("messages").textContent);
  if (errors) fail(`the page said "${errors}"`);
} catch (error) {
  fail(`${error.stack || error}`);
} finally {
  await engine.close();
  server.close();
}
console.log(failures === 0 ? "every step passed" : `${failures} step(s) failed`);
process.exit(failures === 0 ? 0 : 1);
