// The three engines the web player's tests drive, all Debian's: chromium and firefox-esr through
// puppeteer-core (Firefox over WebDriver BiDi), WebKit through webkit2gtk-driver's
// WebKitWebDriver (W3C WebDriver over plain HTTP) with MiniBrowser under Xvfb. Each gives the
// same few calls: goto(url), run(fn, ...args) (fn runs in the page, may be async),
// screenshot(selector) (a PNG of that element) and close(). Never a downloaded browser.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const PROGRAMS = {
  chromium: process.env.PELVANO_CHROMIUM || "/usr/bin/chromium",
  firefox: process.env.PELVANO_FIREFOX || "/usr/bin/firefox-esr",
  webkit: process.env.PELVANO_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver",
};
const MINIBROWSER = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                     "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser"]
    .find((p) => fs.existsSync(p));

// Why `name` cannot be run here, or "" when it can.
export function missing(name) {
  if (!fs.existsSync(PROGRAMS[name])) return `${PROGRAMS[name]} is not installed`;
  if (name === "webkit" && !MINIBROWSER) return "webkit2gtk's MiniBrowser is not installed";
  if (name === "webkit" && !fs.existsSync("/usr/bin/Xvfb")) return "Xvfb is not installed";
  return "";
}

export async function startEngine(name, { width = 1280, height = 1000 } = {}) {
  if (name === "webkit") return startWebKit({ width, height });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `pelvano-${name}-`));
  const chromium = name === "chromium";
  const args = chromium
    ? ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
       `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
       "--js-flags=--expose-gc", "--allow-file-access-from-files",
       ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])]
    : ["--profile", profile];
  const browser = await puppeteer.launch({
    browser: chromium ? "chrome" : "firefox",
    executablePath: PROGRAMS[name],
    headless: true,
    args,
    ignoreDefaultArgs: chromium ? ["--user-data-dir"] : false,
    defaultViewport: { width, height, deviceScaleFactor: 1 },
    extraPrefsFirefox: { "security.fileuri.strict_origin_policy": false },
    protocolTimeout: 600000,
  });
  const page = await browser.newPage();
  const logs = [];
  page.on("console", (message) => logs.push(message.text()));
  page.on("pageerror", (error) => logs.push("page error: " + error.message));
  return {
    name,
    logs,
    canCollectGarbage: chromium,
    screenshotsShowCanvas: true,
    async goto(url) { await page.goto(url, { waitUntil: "load" }); },
    run(fn, ...args) { return page.evaluate(fn, ...args); },
    // Another tab in front, so that the page's own is hidden; `refreshes(n)` waits for n of the
    // front tab's refreshes, `close()` brings the page back.
    async hideBehind() {
      const other = await browser.newPage();
      await other.goto("about:blank");
      await other.bringToFront();
      return {
        refreshes: (n) => other.evaluate((n) => new Promise((resolve) => {
          let left = n;
          const next = () => (--left === 0 ? resolve() : requestAnimationFrame(next));
          requestAnimationFrame(next);
        }), n),
        async close() {
          await other.close();
          await page.bringToFront();
        },
      };
    },
    async screenshot(selector) {
      const element = await page.$(selector);
      if (!element) throw new Error(`no element ${selector} to take a picture of`);
      return Buffer.from(await element.screenshot({ type: "png" }));
    },
    async close() {
      await browser.close().catch(() => {});
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on("error", reject);
  });
}

// Xvfb on a display it picks itself; resolves with the display's number.
function startXvfb(width, height) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`,
                                         "-nolisten", "tcp"],
                       { stdio: ["ignore", "ignore", "pipe", "pipe"] });
    let text = "";
    xvfb.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve({ xvfb, display: `:${text.trim()}` });
    });
    xvfb.on("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it showed a display`)));
  });
}

async function startWebKit({ width, height }) {
  const { xvfb, display } = await startXvfb(width + 200, height + 200);
  const port = await freePort();
  const driver = spawn(PROGRAMS.webkit, [`--port=${port}`],
                       { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "pipe"] });
  let driverOutput = "";
  driver.stdout.on("data", (c) => { driverOutput += c; });
  driver.stderr.on("data", (c) => { driverOutput += c; });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const response = await fetch(base + where, {
      method,
      headers: body ? { "content-type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(`WebDriver ${method} ${where}: ${JSON.stringify(answer.value).slice(0, 400)}`);
    }
    return answer.value;
  };
  const stop = () => { driver.kill(); xvfb.kill(); };
  // The driver answers once it listens: asked again until then, for a generous while.
  let session = null;
  for (const deadline = Date.now() + 60000; !session;) {
    try {
      session = await call("POST", "/session", {
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": {
          binary: MINIBROWSER, args: ["--automation"] } } },
      });
    } catch (error) {
      if (Date.now() > deadline || driver.exitCode !== null) {
        stop();
        throw new Error(`WebKitWebDriver gave no session: ${error.message}\n${driverOutput}`);
      }
      await new Promise((r) => setTimeout(r, 250));
    }
  }
  const id = session.sessionId;
  await call("POST", `/session/${id}/timeouts`, { script: 600000, pageLoad: 120000 });
  await call("POST", `/session/${id}/window/rect`, { x: 0, y: 0, width, height }).catch(() => {});
  return {
    name: "webkit",
    logs: [],
    canCollectGarbage: false,
    // Under Xvfb, WebKitGTK's screenshots come out black, whatever the page shows.
    screenshotsShowCanvas: false,
    async goto(url) { await call("POST", `/session/${id}/url`, { url }); },
    async run(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn.toString()})(...arguments[0]))
          .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
      const answer = await call("POST", `/session/${id}/execute/async`, { script, args: [args] });
      if (answer && answer.error) throw new Error(answer.error);
      return answer ? answer.value : undefined;
    },
    async screenshot(selector) {
      const element = await call("POST", `/session/${id}/element`, { using: "css selector", value: selector });
      const elementId = Object.values(element)[0];
      return Buffer.from(await call("GET", `/session/${id}/element/${elementId}/screenshot`), "base64");
    },
    async close() {
      await call("DELETE", `/session/${id}`).catch(() => {});
      stop();
    },
  };
}
