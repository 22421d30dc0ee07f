// Processor time of the whole of chromium (every one of its processes) while the heavy animation
// (one jiffy a frame, about 70 frames a second, every frame a whole new picture and palette)
// plays continuously: in the page (pelvano.html?play=...&loop=1, 640 x 480) against the same
// animation as fli2gif's GIF in an <img> of the same size, in the same headless chromium.
// Rounds alternate, each in a fresh tab measured for SECONDS seconds once it plays; the medians
// of the shares of one processor are compared.
//
//   node bench/page_cpu_vs_gif.mjs PAGE BIN [ROUNDS [SECONDS]]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { median, processKind, serveFolder, sleep, startMeasuredChromium } from "./chromium_cpu.mjs";

const [pagePath, bin, roundsText = "5", secondsText = "6"] = process.argv.slice(2);
const rounds = Number(roundsText);
const seconds = Number(secondsText);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pelvano-page-cpu-"));
execFileSync(path.join(bin, "window_cpu_animation"), [path.join(work, "ANIM70.FLI")]);
execFileSync(path.join(bin, "fli2gif"), [path.join(work, "ANIM70.FLI"), path.join(work, "anim70.gif")]);
fs.copyFileSync(pagePath, path.join(work, "pelvano.html"));
fs.writeFileSync(path.join(work, "gif.html"),
  '<!DOCTYPE html><html><body style="margin:0;background:#000">' +
  '<img src="anim70.gif" style="display:block;width:640px;height:480px;image-rendering:pixelated">' +
  "</body></html>");

const server = await serveFolder(work);
const origin = server.origin;
const chromium = await startMeasuredChromium({ width: 640, height: 480 });
const shares = { page: [], gif: [] };
const urls = { page: `${origin}/pelvano.html?play=ANIM70.FLI&loop=1`, gif: `${origin}/gif.html` };
try {
  for (let round = 0; round < rounds; ++round) {
    for (const which of round % 2 === 0 ? ["page", "gif"] : ["gif", "page"]) {
      const tab = await chromium.browser.newPage();
      await tab.goto(urls[which]);
      await sleep(2000);  // playing, the start behind it
      const { percent, byProcess } = await chromium.share(seconds);
      shares[which].push(percent);
      if (process.env.PELVANO_BENCH_PROCESSES) {
        console.log(which, byProcess.map((p) => `${processKind(p.pid)}:${p.percent.toFixed(1)}`).join(" "));
      }
      await tab.close();
    }
  }
} finally {
  await chromium.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
const page = median(shares.page);
const gif = median(shares.gif);
console.log(`page (pelvano.html?play=, 640 x 480): median ${page.toFixed(1)} % of a processor (${shares.page.map((s) => s.toFixed(1)).join(" ")})`);
console.log(`GIF in an <img> (640 x 480):           median ${gif.toFixed(1)} % of a processor (${shares.gif.map((s) => s.toFixed(1)).join(" ")})`);
console.log(`ratio page / GIF: ${(page / gif).toFixed(2)} (target at most 1.0, aim 0.5)`);
