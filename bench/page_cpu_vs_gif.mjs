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
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { startChromium } from "../tests/hosts/browser/chromium.mjs";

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

const server = http.createServer((request, response) => {
  const file = path.join(work, path.basename(new URL(request.url, "http://x").pathname));
  if (!fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { "Content-Type": file.endsWith(".html") ? "text/html" : file.endsWith(".gif") ? "image/gif" : "application/octet-stream" });
  response.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
// Processor ticks (user + system) of `root` and all its descendants, by process.
function treeTicks(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone */ }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  const result = new Map();
  for (const [pid, t] of ticks) if (inTree(pid)) result.set(pid, t);
  return result;
}

const chromium = await startChromium({ width: 640, height: 480 });
const root = chromium.browser.process().pid;
const shares = { page: [], gif: [] };
const urls = { page: `${origin}/pelvano.html?play=ANIM70.FLI&loop=1`, gif: `${origin}/gif.html` };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
try {
  for (let round = 0; round < rounds; ++round) {
    for (const which of round % 2 === 0 ? ["page", "gif"] : ["gif", "page"]) {
      const tab = await chromium.browser.newPage();
      await tab.goto(urls[which]);
      await sleep(2000);  // playing, the start behind it
      const before = treeTicks(root);
      const started = process.hrtime.bigint();
      await sleep(seconds * 1000);
      const after = treeTicks(root);
      const wall = Number(process.hrtime.bigint() - started) / 1e9;
      let used = 0;
      for (const [pid, t] of after) used += t - (before.get(pid) ?? 0);
      shares[which].push(used / ticksPerSecond / wall * 100);
      if (process.env.PELVANO_BENCH_PROCESSES) {
        const by = [];
        for (const [pid, t] of after) {
          const d = t - (before.get(pid) ?? 0);
          if (d > 0) by.push(`${fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/--type=([a-z-]+)/)?.[1] ?? "browser"}:${(d / ticksPerSecond / wall * 100).toFixed(1)}`);
        }
        console.log(which, by.join(" "));
      }
      await tab.close();
    }
  }
} finally {
  await chromium.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const page = median(shares.page);
const gif = median(shares.gif);
console.log(`page (pelvano.html?play=, 640 x 480): median ${page.toFixed(1)} % of a processor (${shares.page.map((s) => s.toFixed(1)).join(" ")})`);
console.log(`GIF in an <img> (640 x 480):           median ${gif.toFixed(1)} % of a processor (${shares.gif.map((s) => s.toFixed(1)).join(" ")})`);
console.log(`ratio page / GIF: ${(page / gif).toFixed(2)} (target at most 1.0, aim 0.5)`);
