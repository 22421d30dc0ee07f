// The three browser engines of Debian that the page and the web player are tried in, behind one
// small interface:
//
//   const engine = await startEngine("chromium" | "firefox" | "webkit", { width, height });
//   await engine.goto(url);
//   await engine.evaluate(fn, ...args);        // fn runs in the page, may be async; JSON in and out
//   await engine.click(selector);
//   await engine.uploadFile(selector, path);   // into an <input type="file">
//   await engine.screenshot(selector, path);   // the element as a PNG, given back (and written
//                                              // to path where one is given)
//   engine.logs                                // the page's console lines and script errors
//   engine.canCollectGarbage                   // whether window.gc() is there (chromium)
//   engine.screenshotsShowCanvas               // false where a canvas comes out black (WebKit)
//   await engine.hideBehind()                  // another tab in front (puppeteer's engines only)
//   await engine.close();
//
// chromium and Firefox (firefox-esr) through puppeteer-core, Firefox over WebDriver BiDi;
// WebKit (webkit2gtk-driver's WebKitWebDriver and MiniBrowser) under an Xvfb of its own, over the
// W3C WebDriver protocol by plain HTTP. Never a downloaded browser.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import net from "node:net";
import puppeteer from "puppeteer-core";
import { LONGEST_CALL_MS, startChromium } from "./chromium.mjs";

export const ENGINES = ["chromium", "firefox", "webkit"];
const FIREFOX = process.env.PELVANO_FIREFOX || "/usr/bin/firefox-esr";
const WEBKIT_DRIVER = process.env.PELVANO_WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver";
const MINIBROWSER_CANDIDATES = [
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
  "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser",
];

// Where the engine's programs are missing: what is missing, or "" when all are there.
export function engineMissing(name) {
  if (name === "chromium") return fs.existsSync("/usr/bin/chromium") ? "" : "/usr/bin/chromium";
  if (name === "firefox") return fs.existsSync(FIREFOX) ? "" : FIREFOX;
  if (!fs.existsSync(WEBKIT_DRIVER)) return WEBKIT_DRIVER;
  if (!MINIBROWSER_CANDIDATES.some((p) => fs.existsSync(p))) return "MiniBrowser";
  if (!fs.existsSync("/usr/bin/Xvfb")) return "/usr/bin/Xvfb";
  return "";
}

// A puppeteer page behind the common interface.
function puppeteerEngine(name, browser, page, closeBrowser) {
  const logs = [];
  page.on("console", (message) => logs.push(message.text()));
  page.on("pageerror", (error) => logs.push("page error: " + error.message));
  return {
    name,
    page,
    logs,
    canCollectGarbage: name === "chromium",
    screenshotsShowCanvas: true,
    async goto(url) { await page.goto(url); },
    async evaluate(fn, ...args) { return page.evaluate(fn, ...args); },
    async click(selector) { await (await page.$(selector)).click(); },
    async uploadFile(selector, file) { await (await page.$(selector)).uploadFile(file); },
    async screenshot(selector, file) {
      const element = await page.$(selector);
      if (!element) throw new Error(`no element ${selector} to take a picture of`);
      const png = Buffer.from(await element.screenshot({ type: "png" }));
      if (file) fs.writeFileSync(file, png);
      return png;
    },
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
    async close() { await closeBrowser(); },
  };
}

async function startFirefox({ width, height }) {
  const browser = await puppeteer.launch({
    browser: "firefox",
    protocol: "webDriverBiDi",
    executablePath: FIREFOX,
    headless: true,
    args: [`--width=${width}`, `--height=${height}`],
    defaultViewport: { width, height, deviceScaleFactor: 1 },
    // Firefox's own preferences: no first-run pages, no updates; a page opened from disk may
    // read the files beside it, as chromium's is let to.
    extraPrefsFirefox: { "browser.shell.checkDefaultBrowser": false, "app.update.enabled": false,
                         "security.fileuri.strict_origin_policy": false },
    protocolTimeout: LONGEST_CALL_MS,
  });
  const page = (await browser.pages())[0] || (await browser.newPage());
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  return puppeteerEngine("firefox", browser, page, () => browser.close());
}

// A free port on the loopback address.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// An Xvfb of its own: it names the display it took.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn("/usr/bin/Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                       { stdio: ["ignore", "ignore", "pipe", "pipe"] });
    let said = "";
    let errors = "";
    xvfb.stderr.on("data", (chunk) => { errors += chunk; });
    xvfb.stdio[3].on("data", (chunk) => {
      said += chunk;
      if (said.includes("\n")) resolve({ process: xvfb, display: ":" + said.trim() });
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before naming a display: ${errors}`)));
  });
}

function webDriverRequest(port, method, pathName, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? undefined : JSON.stringify(body);
    const request = http.request({
      host: "127.0.0.1", port, method, path: pathName,
      headers: data ? { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(data) } : {},
    }, (response) => {
      let text = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => { text += chunk; });
      response.on("end", () => {
        let answer;
        try {
          answer = JSON.parse(text);
        } catch {
          reject(new Error(`WebDriver ${method} ${pathName}: not JSON: ${text.slice(0, 200)}`));
          return;
        }
        if (response.statusCode >= 400 || (answer.value && answer.value.error)) {
          reject(new Error(`WebDriver ${method} ${pathName}: ${JSON.stringify(answer.value).slice(0, 400)}`));
        } else {
          resolve(answer.value);
        }
      });
    });
    request.on("error", reject);
    if (data) request.write(data);
    request.end();
  });
}

async function startWebKit({ width, height }) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const driver = spawn(WEBKIT_DRIVER, [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "ignore", "pipe"],
    env: { ...process.env, DISPLAY: xvfb.display, WEBKIT_DISABLE_COMPOSITING_MODE: "1" },
  });
  let driverErrors = "";
  driver.stderr.on("data", (chunk) => { driverErrors += chunk; });
  const stop = () => {
    driver.kill("SIGTERM");
    xvfb.process.kill("SIGTERM");
  };
  const call = (method, pathName, body) => webDriverRequest(port, method, pathName, body);
  // The driver answers once it listens.
  for (let tries = 0; ; ++tries) {
    try {
      await call("GET", "/status");
      break;
    } catch (error) {
      if (tries > 300) {
        stop();
        throw new Error(`WebKitWebDriver never answered on port ${port}: ${error.message} ${driverErrors}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const binary = MINIBROWSER_CANDIDATES.find((p) => fs.existsSync(p));
  let session;
  try {
    session = await call("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
    });
  } catch (error) {
    stop();
    throw error;
  }
  const base = `/session/${session.sessionId}`;
  await call("POST", `${base}/timeouts`, { script: LONGEST_CALL_MS, pageLoad: 120000 });
  await call("POST", `${base}/window/rect`, { x: 0, y: 0, width, height }).catch(() => {});
  const element = async (selector) => {
    const found = await call("POST", `${base}/element`, { using: "css selector", value: selector });
    return Object.values(found)[0];
  };
  return {
    name: "webkit",
    logs: [],
    canCollectGarbage: false,
    // Under Xvfb, WebKitGTK's screenshots come out black, whatever the page shows.
    screenshotsShowCanvas: false,
    async goto(url) { await call("POST", `${base}/url`, { url }); },
    // Asynchronous, so that a function's promise is waited for; its error comes back as one.
    async evaluate(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn.toString()})(...arguments[0]))
          .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
      const answer = await call("POST", `${base}/execute/async`, { script, args: [args] });
      if (answer && answer.error) throw new Error(answer.error);
      return answer ? answer.value : undefined;
    },
    async click(selector) { await call("POST", `${base}/element/${await element(selector)}/click`, {}); },
    async uploadFile(selector, file) {
      await call("POST", `${base}/element/${await element(selector)}/value`, { text: file });
    },
    async screenshot(selector, file) {
      const shot = await call("GET", `${base}/element/${await element(selector)}/screenshot`);
      const png = Buffer.from(shot, "base64");
      if (file) fs.writeFileSync(file, png);
      return png;
    },
    async close() {
      await call("DELETE", base).catch(() => {});
      stop();
    },
  };
}

export async function startEngine(name, { width = 1024, height = 768 } = {}) {
  if (name === "chromium") {
    // window.gc() for the tests that look for memory kept.
    const chromium = await startChromium({ width, height, args: ["--js-flags=--expose-gc"] });
    const page = await chromium.browser.newPage();
    return puppeteerEngine("chromium", chromium.browser, page, () => chromium.close());
  }
  if (name === "firefox") return startFirefox({ width, height });
  if (name === "webkit") return startWebKit({ width, height });
  throw new Error(`no engine called ${name} (${ENGINES.join(", ")})`);
}
