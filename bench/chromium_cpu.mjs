// What the page's processor-time benchmarks share: a folder served over HTTP, Debian's chromium
// (headless) with the processor time of all its processes measured over a span, and medians.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { startChromium } from "../tests/hosts/browser/chromium.mjs";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Serves the files directly in `folder` on a port of its own: { origin, close() }.
export async function serveFolder(folder) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = path.join(folder, name);
    if (!fs.existsSync(file)) return response.writeHead(404).end();
    const type = file.endsWith(".html") ? "text/html" : file.endsWith(".gif") ? "image/gif" : "application/octet-stream";
    response.writeHead(200, { "Content-Type": type });
    response.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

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

// A chromium process's kind, as chromium names it (renderer, gpu-process, ...; browser for the
// first).
export function processKind(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").match(/--type=([a-z-]+)/)?.[1] ?? "browser";
  } catch {
    return "gone";
  }
}

// Chromium as startChromium starts it, with share(seconds): the processor time all its processes
// take over the next `seconds`, in per cent of one processor, { percent, byProcess: [{ pid,
// percent }] } (the processes that took any).
export async function startMeasuredChromium(size) {
  const chromium = await startChromium(size);
  const root = chromium.browser.process().pid;
  return {
    ...chromium,
    async share(seconds) {
      const before = treeTicks(root);
      const started = process.hrtime.bigint();
      await sleep(seconds * 1000);
      const after = treeTicks(root);
      const wall = Number(process.hrtime.bigint() - started) / 1e9;
      const percentOf = (ticks) => ticks / ticksPerSecond / wall * 100;
      let used = 0;
      const byProcess = [];
      for (const [pid, t] of after) {
        const taken = t - (before.get(pid) ?? 0);
        used += taken;
        if (taken > 0) byProcess.push({ pid, percent: percentOf(taken) });
      }
      return { percent: percentOf(used), byProcess };
    },
  };
}
