// Debian's chromium, headless, driven by puppeteer-core: what the page's tests and benchmark
// start it with. Never a downloaded browser.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export const CHROMIUM = process.env.PELVANO_CHROMIUM || "/usr/bin/chromium";
// A long evaluate (a test's loop of many players) is waited for, not cut off.
export const LONGEST_CALL_MS = 600000;

// Starts chromium with a fresh profile and any further `args`; `close()` ends it and removes the
// profile.
export async function startChromium({ width = 1024, height = 768, args: more = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "pelvano-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`,
    // A page opened from disk may read the files beside it only with this; the tests need none.
    "--allow-file-access-from-files",
    ...more,
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args,
    ignoreDefaultArgs: ["--user-data-dir"],
    defaultViewport: { width, height, deviceScaleFactor: 1 },
    protocolTimeout: LONGEST_CALL_MS,
  });
  return {
    browser,
    profile,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
