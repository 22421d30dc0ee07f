// The control bar over the page's direct play (web/player/control_bar.js, the one the web player
// shows), in Debian's chromium: it appears while a file plays, its buttons press direct play's
// keys, its seek bar shows the frame asked for, and End ends the playback.
// node page_control_bar.mjs PAGE ANIMATIONS_DIR    (exit 77: the page has not been built)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { startChromium } from "./chromium.mjs";

const [pagePath, animationsDir] = process.argv.slice(2);
if (!fs.existsSync(pagePath)) {
  console.log(`skipped: ${pagePath} is not there (scripts/web builds it)`);
  process.exit(77);
}
const WAIT_MS = 120000;
const served = { "/pelvano.html": pagePath, "/WAVES.FLI": path.join(animationsDir, "WAVES.FLI") };
const server = http.createServer((request, response) => {
  const file = served[new URL(request.url, "http://x").pathname];
  if (!file) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { "content-type": file.endsWith(".html") ? "text/html" : "application/octet-stream" });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const chromium = await startChromium();
let failed = 0;
try {
  const page = await chromium.browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/pelvano.html?play=WAVES.FLI`);
  const bar = () => page.evaluate(() => {
    const root = document.querySelector(".pelvano-bar");
    return { shown: !root.hidden, where: root.querySelector(".pelvano-where").textContent,
             play: root.querySelector("button").getAttribute("aria-label"),
             state: document.body.dataset.state };
  });
  const waitFor = async (what, test) => {
    let seen;
    for (const deadline = Date.now() + WAIT_MS; Date.now() < deadline;) {
      seen = await bar();
      if (test(seen)) return seen;
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`waited ${WAIT_MS / 1000} s for ${what}; saw ${JSON.stringify(seen)}`);
  };
  const press = (label) => page.evaluate((label) => {
    document.querySelector(`.pelvano-bar [aria-label="${label}"]`).click();
  }, label);
  const steps = [
    ["the bar while the file plays", null, (s) => s.shown && s.state === "play" && s.play === "Pause"],
    ["a pause", () => press("Pause"), (s) => s.play === "Play"],
    ["frame 30 from the seek bar", () => page.evaluate(() => {
      const seek = document.querySelector(".pelvano-seek");
      seek.value = "30";
      seek.dispatchEvent(new Event("input"));
    }), (s) => s.where.startsWith("30 / 64 ")],
    ["a frame forward", () => press("One frame forward"), (s) => s.where.startsWith("31 / 64 ")],
    ["a frame back", () => press("One frame back"), (s) => s.where.startsWith("30 / 64 ")],
    ["play again", () => press("Play"), (s) => s.play === "Pause"],
    ["the end of the playback", () => press("End"), (s) => s.state === "ended" && !s.shown],
  ];
  for (const [what, act, test] of steps) {
    try {
      if (act) await act();
      await waitFor(what, test);
      console.log(`ok   ${what}`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${what}: ${error.message}`);
      break;
    }
  }
} finally {
  await chromium.close();
  server.close();
}
console.log(failed ? "control bar: 0 passed, 1 failed" : "control bar: 1 passed, 0 failed");
process.exit(failed ? 1 : 0);
