// Processor time of the whole of chromium (every one of its processes) with the page idle and
// playing real files at their own pace:
//   - the menu waiting for a key (pelvano.html, served), against a blank page with a canvas;
//   - a direct play paused (pelvano.html?play=FILE, Space);
//   - each FILE looping in an iframe of 640 x 480 (pelvano.html?play=FILE&loop=1) against the same
//     file as fli2gif's GIF in an <img> of that size.
// Rounds alternate, each in a fresh tab measured for SECONDS seconds once it is there; the medians
// of the shares of one processor are printed, with the ratio page / GIF for each file.
//
//   node bench/page_idle_cpu.mjs PAGE BIN ROUNDS SECONDS FILE...
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { median, serveFolder, sleep, startMeasuredChromium } from "./chromium_cpu.mjs";

const [pagePath, bin, roundsText, secondsText, ...files] = process.argv.slice(2);
const rounds = Number(roundsText);
const seconds = Number(secondsText);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelvano-page-idle-"));
fs.copyFileSync(pagePath, path.join(work, "pelvano.html"));
fs.writeFileSync(path.join(work, "blank.html"),
  '<!DOCTYPE html><html><body style="margin:0;background:#202020"><canvas width="640" height="400"></canvas></body></html>');
const names = [];
for (const file of files) {
  const name = path.basename(file);
  names.push(name);
  fs.copyFileSync(file, path.join(work, name));
  execFileSync(path.join(bin, "fli2gif"), [file, path.join(work, name + ".gif")]);
  fs.writeFileSync(path.join(work, `frame-${name}.html`),
    `<!DOCTYPE html><html><body style="margin:0"><iframe src="pelvano.html?play=${name}&amp;loop=1" width="640" height="480" style="border:0"></iframe></body></html>`);
  fs.writeFileSync(path.join(work, `gif-${name}.html`),
    `<!DOCTYPE html><html><body style="margin:0;background:#000"><img src="${name}.gif" width="640" height="480" style="display:block;image-rendering:pixelated"></body></html>`);
}

const server = await serveFolder(work);
const origin = server.origin;

async function until(tab, what, check) {
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(100)) {
    if (await tab.evaluate(check).catch(() => false)) return;
  }
  throw new Error(`${what}: not within 60 s`);
}

// How each case is brought to the state it is measured in.
const cases = [
  { name: "blank page with a canvas", url: `${origin}/blank.html`, ready: async () => {} },
  { name: "menu waiting for a key", url: `${origin}/pelvano.html`,
    ready: (tab) => until(tab, "the menu", () => document.body.dataset.waiting === "key") },
];
if (names.length > 0) {
  cases.push({ name: `direct play paused (${names[0]})`, url: `${origin}/pelvano.html?play=${names[0]}&loop=1`,
    ready: async (tab) => {
      await until(tab, "the playback", () => document.body.dataset.state === "play");
      await tab.focus("#screen");
      await tab.keyboard.press("Space");
      await until(tab, "the pause", () => document.getElementById("status").textContent.includes("paused"));
    } });
}
for (const name of names) {
  cases.push({ name: `${name} in an iframe`, url: `${origin}/frame-${name}.html`, file: name, kind: "page",
    ready: () => sleep(2000) });
  cases.push({ name: `${name} as a GIF in an <img>`, url: `${origin}/gif-${name}.html`, file: name, kind: "gif",
    ready: () => sleep(2000) });
}

const chromium = await startMeasuredChromium({ width: 1024, height: 768 });
const shares = new Map(cases.map((c) => [c.name, []]));
try {
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 === 0 ? cases : [...cases].reverse();
    for (const c of order) {
      const tab = await chromium.browser.newPage();
      await tab.setViewport({ width: 1024, height: 768 });
      await tab.goto(c.url);
      await c.ready(tab);
      await sleep(500);
      shares.get(c.name).push((await chromium.share(seconds)).percent);
      await tab.close();
    }
  }
} finally {
  await chromium.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
for (const c of cases) {
  const values = shares.get(c.name);
  console.log(`${c.name.padEnd(40)} median ${median(values).toFixed(2)} % of a processor (${values.map((s) => s.toFixed(2)).join(" ")})`);
}
for (const name of names) {
  const page = median(shares.get(`${name} in an iframe`));
  const gif = median(shares.get(`${name} as a GIF in an <img>`));
  console.log(`ratio page / GIF for ${name}: ${(page / gif).toFixed(2)} (target at most 1.0)`);
}
