// The web page in Debian's chromium, headless: what a person does with it, checked against the
// window host's own drawing of the same screens (window_shot_check) and fli2png's pictures.
//
//   node page_journeys.mjs PAGE BIN ANIMATIONS WORK
//
// PAGE is build-web/pelvano.html (scripts/web), BIN the native build's programs, ANIMATIONS the
// intro and the demo animations the build drew, WORK a folder for the run's files. Exit 0 when
// every step passes, 1 at the first that fails, 77 (skipped) when the page was not built.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { canvasShot } from "./canvas_shot.mjs";
import { startChromium } from "./chromium.mjs";
import { makePageReferences } from "./page_references.mjs";
import { serveFolder } from "./serve_folder.mjs";

const [pagePath, bin, animations, work] = process.argv.slice(2);
if (!fs.existsSync(pagePath)) {
  console.log(`${pagePath} is not built (scripts/web builds it): skipped`);
  process.exit(77);
}
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
let failures = 0;
let shots = 0;

function step(what) { console.log(`--- ${what}`); }

// The window's references (the text screens at each key wait of a headless run), fli2png's frames.
const { menuScreens, fineDetail, fineFrames, wavesFrames, alone } =
  makePageReferences({ pagePath, bin, animations, work });
const setupScreens = path.join(work, "setup-screens");
for (const dir of [setupScreens, path.join(work, "setup-folder")]) fs.mkdirSync(dir);
execFileSync(path.join(bin, "window_journey_reference"),
             ["pelvano-setup", path.join(work, "setup-folder"), setupScreens, "1", "Return"]);

const chromium = await startChromium();
const scriptErrors = [];

async function openPage(url) {
  const page = await chromium.browser.newPage();
  page.on("pageerror", (error) => scriptErrors.push(`${url}: ${error.message}`));
  page.on("console", (line) => {
    if (line.type() === "error") scriptErrors.push(`${url}: console: ${line.text()}`);
  });
  await page.goto(url);
  return page;
}

async function shoot(page, selector) {
  const file = path.join(work, `shot-${shots++ % 6}.png`);
  await (await page.$(selector)).screenshot({ path: file });
  return file;
}

// Polls the page until the stage shows what window_shot_check KIND REFERENCE... accepts.
// With `canvas`, what the canvas holds is checked, whatever size it is shown at.
async function waitFor(page, what, kind, references, { selector = "#screen", seconds = 60, canvas = false } = {}) {
  let verdict = "";
  let shot = "";
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (canvas) {
      shot = path.join(work, "canvas-shot.ppm");
      await canvasShot((fn) => page.evaluate(fn), shot);
    } else {
      shot = await shoot(page, selector);
    }
    const args = kind === "frames" ? [kind, shot, ...references] : [kind, references[0], shot];
    const check = spawnSync(path.join(bin, "window_shot_check"), args, { encoding: "utf8" });
    verdict = check.stdout.trim();
    if (check.status === 0 && (kind !== "frames" || verdict !== "0")) return true;
    await sleep(100);
  }
  fs.copyFileSync(shot, path.join(work, "failed-shot.png"));
  console.log(`FAIL: ${what}: the page never showed it (${verdict}; see ${work}/failed-shot.png)`);
  ++failures;
  return false;
}

// Reads `read()` until `test` holds of what it gives, for at most `seconds`; gives the last reading
// (the caller says what it wanted and what it saw).
async function until(read, test, seconds = 60) {
  let seen = await read();
  for (const end = Date.now() + seconds * 1000; !test(seen) && Date.now() < end;) {
    await sleep(50);
    seen = await read();
  }
  return seen;
}

async function waitForText(page, what, selector, text, seconds = 60) {
  const textOf = () => page.evaluate((s) => document.querySelector(s)?.textContent ?? "(none)", selector);
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    const shown = await textOf();
    if (shown.includes(text)) return true;
  }
  const shown = await textOf();
  console.log(`FAIL: ${what}: "${text}" never appeared in ${selector} ("${shown}")`);
  ++failures;
  return false;
}

async function waitForPicture(page, what, seconds = 60) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(20)) {
    if (await page.$eval("#screen", (canvas) => canvas.width === 320)) return true;
  }
  console.log(`FAIL: ${what}: no picture appeared`);
  ++failures;
  return false;
}

// What a key did in direct play, told over the picture while the status line is off: a toast
// inside the screen's box with `text`, gone again by itself.
async function waitForToast(page, what, text, seconds = 60) {
  const seen = () => page.evaluate(() => {
    const toast = document.getElementById("toast");
    const box = toast.getBoundingClientRect();
    const screen = document.getElementById("screen").getBoundingClientRect();
    return { shown: !toast.hidden, text: toast.textContent,
             over: box.height > 0 && box.top >= screen.top && box.bottom <= screen.bottom &&
                   box.left >= screen.left && box.right <= screen.right };
  });
  let toast = null;
  const until = async (test) => {
    for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(50)) {
      toast = await seen();
      if (test(toast)) return true;
    }
    return false;
  };
  if (!(await until((t) => t.shown && t.text.includes(text) && t.over))) {
    console.log(`FAIL: ${what}: "${text}" never showed over the picture (${JSON.stringify(toast)})`);
    ++failures;
  } else if (!(await until((t) => !t.shown))) {
    console.log(`FAIL: ${what}: the message stays over the picture (${JSON.stringify(toast)})`);
    ++failures;
  }
}

// A tiny server for the page and the animations beside it, as an archive serves them.
const served = path.join(work, "served");
fs.mkdirSync(served);
fs.copyFileSync(pagePath, path.join(served, "pelvano.html"));
fs.copyFileSync(fineDetail, path.join(served, "fine.fli"));
const server = await serveFolder(served);
const origin = server.origin;

try {
  step("opened from disk: the intro, then the menu as the window draws it");
  const page = await openPage("file://" + path.join(alone, "pelvano.html"));
  await waitForPicture(page, "the intro");
  await waitFor(page, "the menu", "text", [path.join(menuScreens, "screen-01.dump")]);

  step("full screen (the button, then Alt+Enter back) keeps the screen at 4:3");
  const fullScreen = async () => page.evaluate(() => {
    const box = document.getElementById("screen").getBoundingClientRect();
    return { element: document.fullscreenElement?.id ?? "", width: box.width, height: box.height };
  });
  await page.click("#full-screen");
  const full = await until(fullScreen, (f) => f.element === "stage" && f.width * 3 === f.height * 4);
  if (full.element !== "stage" || full.width * 3 !== full.height * 4) {
    console.log(`FAIL: full screen shows ${JSON.stringify(full)}, not the stage at 4:3`);
    ++failures;
  }
  await page.keyboard.down("Alt");
  await page.keyboard.press("Enter");
  await page.keyboard.up("Alt");
  if ((await until(fullScreen, (f) => f.element === "")).element !== "") {
    console.log("FAIL: Alt+Enter did not leave full screen");
    ++failures;
  }
  // Esc in the browser's full screen leaves it, before the program sees the key.
  await page.click("#full-screen");
  if ((await until(fullScreen, (f) => f.element === "stage")).element !== "stage") {
    console.log("FAIL: the button did not take the stage into full screen a second time");
    ++failures;
  }
  await page.keyboard.press("Escape");
  if ((await until(fullScreen, (f) => f.element === "")).element !== "") {
    console.log("FAIL: Esc did not leave full screen");
    ++failures;
  }

  step("1, a demo's name and Enter play it; a frame as fli2png draws it, at 4:3");
  await page.keyboard.type("1");
  await page.keyboard.type("waves");
  await page.keyboard.press("Enter");
  await waitForPicture(page, "WAVES.FLI");
  await waitFor(page, "a frame of WAVES.FLI", "frames", wavesFrames, { seconds: 30 });
  await waitFor(page, "the menu after the playback", "text",
                [path.join(menuScreens, "screen-01.dump")]);

  step("a chosen file plays at once and stays in the folder under a DOS name");
  const input = await page.$("#choose");
  await input.uploadFile(fineDetail);
  await waitForPicture(page, "the chosen file");
  await waitFor(page, "a picture of the chosen file", "frames", fineFrames, { seconds: 30 });
  await waitForText(page, "the folder's list, by the name given", "#files", "fine detail.fli  FINEDETA.FLI");
  const title = await page.title();
  if (!title.includes("fine detail.fli")) {
    console.log(`FAIL: the title "${title}" does not name the file that plays`);
    ++failures;
  }
  // The same file again replaces its copy in the folder.
  await input.uploadFile(fineDetail);
  await waitForPicture(page, "the file chosen again");
  const copies = await page.$$eval("#files button", (buttons) =>
    buttons.filter((b) => b.textContent.startsWith("fine detail.fli")).length);
  if (copies !== 1) {
    console.log(`FAIL: the file chosen twice is in the folder ${copies} times`);
    ++failures;
  }

  step("the status line off: a key's effect is told over the picture for a moment; ? lists the keys");
  // Looping first, so that the file plays on through the step.
  await page.keyboard.press("l");
  await waitForToast(page, "l", "looping");
  await page.keyboard.press("]");
  await waitForToast(page, "]", "speed x1.25");
  await page.keyboard.press("s");
  await waitForToast(page, "s", "pictures cannot be saved here");
  // The keys go away by ? again or by the overlay's Close, and come back with ? after either.
  const keysShown = () => page.evaluate(() => !document.getElementById("keys-help").hidden);
  for (const [what, hide] of [["? again", () => page.keyboard.press("?")],
                              ["Close", () => page.click("#keys-close")]]) {
    await page.keyboard.press("?");
    await waitForText(page, `direct play's keys before ${what}`, "#keys-help:not([hidden]) #keys-list",
                      "save the frame as PNG");
    await hide();
    for (const end = Date.now() + 60000; Date.now() < end && (await keysShown());) await sleep(100);
    if (await keysShown()) {
      console.log(`FAIL: ${what} left the keys over the picture`);
      ++failures;
    }
  }
  await page.focus("#screen");

  step("paused, its status line under the canvas; f into full screen and out, as the button");
  await page.keyboard.press("Space");
  await waitForText(page, "the status line", "#status", "paused");
  for (const wanted of ["stage", ""]) {
    await page.keyboard.press("f");
    const seen = (await until(fullScreen, (f) => f.element === wanted)).element;
    if (seen !== wanted) {
      console.log(`FAIL: after f the full screen element is "${seen}", not "${wanted}"`);
      ++failures;
    }
  }
  await page.keyboard.press("q");
  let status = "paused";
  for (const end = Date.now() + 60000; Date.now() < end && status !== ""; await sleep(100)) {
    status = await page.$eval("#status", (element) => element.textContent);
  }
  if (status !== "") {
    console.log("FAIL: the status line stays after the playback");
    ++failures;
  }
  await waitFor(page, "the menu after q", "text", [path.join(menuScreens, "screen-01.dump")]);

  step("a file that cannot be played is named with what is wrong, and the page goes on");
  const notes = path.join(work, "notes.txt");
  fs.writeFileSync(notes, "These are no pictures.\n");
  const cut = path.join(work, "cut.fli");
  const whole = fs.readFileSync(fineDetail);
  fs.writeFileSync(cut, whole.subarray(0, Math.floor(whole.length / 2)));
  const big = path.join(work, "big.fli");
  fs.closeSync(fs.openSync(big, "w"));
  fs.truncateSync(big, 65 * 1024 * 1024);
  for (const [file, said] of [[notes, "notes.txt: not an FLI or FLC animation"],
                              [cut, "cut.fli: the file ends inside frame "],
                              [big, "big.fli: too large to play here"]]) {
    await input.uploadFile(file);
    await waitForText(page, `the message for ${path.basename(file)}`, "#messages", said);
    await waitForText(page, `the message over the screen for ${path.basename(file)}`, "#notice-text", said);
  }
  if (await page.$eval("#files", (list) => /notes|cut|big/.test(list.textContent))) {
    console.log(`FAIL: files that could not be played stay in the folder: ${await page.$eval("#files", (l) => l.textContent)}`);
    ++failures;
  }
  await page.click("#notice-close");
  await waitFor(page, "the menu after the files", "text", [path.join(menuScreens, "screen-01.dump")]);

  step("Setup's answer survives a reload");
  await page.click("#setup");
  await waitFor(page, "Setup's question", "text", [path.join(setupScreens, "screen-01.dump")]);
  await page.keyboard.type("1");
  await page.keyboard.press("Enter");
  // As pelvano was started again after its setup on DOS.
  let state = "";
  for (const end = Date.now() + 60000; Date.now() < end && state !== "dos"; await sleep(100)) {
    state = await page.evaluate(() => document.body.dataset.state);
  }
  if (state !== "dos") {
    console.log(`FAIL: after Setup the page is "${state}", not back in the DOS flow`);
    ++failures;
  }
  await page.reload();
  let config = "";
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(100)) {
    config = await page.evaluate(() => {
      try { return new TextDecoder().decode(FS.readFile("/dos/PELVANO.CFG")); } catch { return ""; }
    });
    if (config) break;
  }
  if (!config.startsWith("1")) {
    console.log(`FAIL: after a reload PELVANO.CFG holds "${config}", not Setup's answer 1`);
    ++failures;
  }
  await page.close();

  step("?play= (served) plays one animation alone, filling the frame at 4:3 in its exact colours");
  const embedded = await openPage(`${origin}/pelvano.html?play=fine.fli&loop=1`);
  await waitForPicture(embedded, "the animation of ?play=");
  const width = await embedded.$eval("#screen", (canvas) => canvas.getBoundingClientRect().width);
  if (width < 640) {
    console.log(`FAIL: ?play= shows the picture ${width} pixels wide, not at least 640`);
    ++failures;
  }
  await waitFor(embedded, "a held picture of ?play=", "frames", fineFrames,
                { seconds: 30 });
  await embedded.close();

  step("an embed whose file is missing says so inside its own frame");
  // The frame's 404 is what this step is about: no script error to report.
  const host = await chromium.browser.newPage();
  fs.writeFileSync(path.join(served, "embed.html"),
                   '<iframe src="pelvano.html?play=missing.fli" width="640" height="480"></iframe>');
  await host.goto(`${origin}/embed.html`);
  let frameSaw = null;
  for (const end = Date.now() + 60000; Date.now() < end; await sleep(100)) {
    const frame = host.frames().find((f) => f.url().includes("missing.fli"));
    if (!frame) continue;
    frameSaw = await frame.evaluate(() => {
      const notice = document.getElementById("notice");
      const box = notice.getBoundingClientRect();
      return { shown: !notice.hidden, text: notice.textContent, inside: box.top >= 0 && box.left >= 0 &&
               box.bottom <= innerHeight && box.right <= innerWidth && box.height > 0 };
    }).catch(() => null);
    if (frameSaw && frameSaw.shown && frameSaw.text.includes("missing.fli") && frameSaw.inside) break;
  }
  if (!frameSaw || !frameSaw.shown || !frameSaw.text.includes("missing.fli") || !frameSaw.inside) {
    console.log(`FAIL: the embed of missing.fli shows ${JSON.stringify(frameSaw)}, not its name in view`);
    ++failures;
  }
  await host.screenshot({ path: path.join(work, "embed-missing.png") });
  await host.close();

  step("keys: Tab moves focus on from the screen; the browser's keys stay the browser's; F5 reloads");
  const keys = await openPage("file://" + path.join(alone, "pelvano.html"));
  await waitFor(keys, "the menu", "text", [path.join(menuScreens, "screen-01.dump")]);
  await keys.evaluate(() => {
    window.takenKeys = [];
    window.addEventListener("keydown", (event) => {
      if (event.defaultPrevented) window.takenKeys.push(event.code + (event.ctrlKey ? "+ctrl" : ""));
    });
    document.getElementById("screen").focus();
  });
  for (const [modifier, key] of [["Control", "r"], ["Control", "f"], ["Control", "p"], ["Control", "s"],
                                 ["Control", "Minus"], ["Control", "Equal"], ["Control", "0"],
                                 ["Control", "c"], ["Alt", "ArrowLeft"]]) {
    await keys.keyboard.down(modifier);
    await keys.keyboard.press(key);
    await keys.keyboard.up(modifier);
  }
  const taken = await keys.evaluate(() => window.takenKeys);
  if (taken.length > 0) {
    console.log(`FAIL: the page took the browser's keys ${taken.join(" ")}`);
    ++failures;
  }
  await keys.keyboard.press("Tab");
  const focused = await keys.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
  if (focused === "screen") {
    console.log("FAIL: Tab left the focus on the screen");
    ++failures;
  }
  // Headless chromium runs no shortcut of its own for a key sent by the test, so F5 is checked
  // as left to the browser (not taken), and the reload it asks for as the page's own.
  await keys.evaluate(() => { window.takenKeys = []; window.beforeReload = true; document.getElementById("screen").focus(); });
  await keys.keyboard.press("F5");
  const f5 = await keys.evaluate(() => window.takenKeys);
  if (f5.length > 0) {
    console.log("FAIL: the page took F5 from the browser");
    ++failures;
  }
  await keys.reload();
  await waitFor(keys, "the menu after the reload", "text", [path.join(menuScreens, "screen-01.dump")]);

  step("X at the menu ends pelvano: the screen says so, and Start again starts it");
  await keys.focus("#screen");
  await keys.keyboard.press("x");
  await waitForText(keys, "the end told over the screen", "#ended:not([hidden])", "Start again");
  await keys.click("#start-again");
  await waitForPicture(keys, "the intro after Start again");
  await waitFor(keys, "the menu after Start again", "text", [path.join(menuScreens, "screen-01.dump")]);
  await keys.close();

  step("a phone (390 x 844, touch): the picture fits its width; a demo and Setup by touch alone");
  const phone = await chromium.browser.newPage();
  phone.on("pageerror", (error) => scriptErrors.push(`phone: ${error.message}`));
  await phone.emulate({
    viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 },
    userAgent: "Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36",
  });
  await phone.goto("file://" + path.join(alone, "pelvano.html"));
  await waitFor(phone, "the menu on the phone", "text", [path.join(menuScreens, "screen-01.dump")],
                { canvas: true });
  const fits = await phone.evaluate(() => {
    const box = document.getElementById("screen").getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width,
             scroll: document.documentElement.scrollWidth, viewport: innerWidth, viewportHeight: innerHeight };
  });
  if (fits.left < 0 || fits.right > fits.viewport || fits.top < 0 || fits.bottom > fits.viewportHeight ||
      fits.width < 300 || fits.scroll > fits.viewport) {
    console.log(`FAIL: on the phone the picture lies at ${JSON.stringify(fits)}`);
    ++failures;
  }
  await phone.screenshot({ path: path.join(work, "phone-portrait.png") });
  await (await phone.$('#files button[data-dos-name="WAVES.FLI"]')).tap();
  await waitFor(phone, "WAVES.FLI played by a tap on its button", "frames", wavesFrames,
                { canvas: true });
  await phone.screenshot({ path: path.join(work, "phone-playing.png") });
  // Setup said "keep playing" above: a key (the Esc button) ends it, and the menu takes it.
  await (await phone.$('#menu-buttons button[data-keys="Escape"]')).tap();
  await waitFor(phone, "the menu after the tapped demo", "text", [path.join(menuScreens, "screen-01.dump")],
                { canvas: true });
  step("the phone: a chosen file is held by a tap on the picture; its control bar has a position slider");
  // Long enough to be playing still while it is looked at: four times WAVES.FLI, some 15 s.
  const long = path.join(work, "long waves.fli");
  const longFrames = 4 * wavesFrames.length;
  execFileSync(path.join(bin, "img2fli"), ["--speed", "4", ...Array(4).fill(wavesFrames).flat(), long]);
  await (await phone.$("#choose")).uploadFile(long);
  await waitForText(phone, "the chosen file's playback", "body[data-state=play] .pelvano-bar .pelvano-where",
                    ` / ${longFrames} `);
  const slider = await phone.evaluate(() => {
    const seek = document.querySelector(".pelvano-bar input[type=range]");
    const box = seek?.getBoundingClientRect();
    return seek && { label: seek.getAttribute("aria-label"), min: seek.min, max: seek.max,
                     width: box.width, shown: !seek.closest(".pelvano-bar").hidden };
  });
  if (!slider || slider.min !== "1" || slider.max !== String(longFrames) || slider.width < 80 || !slider.shown) {
    console.log(`FAIL: the control bar's position slider on the phone: ${JSON.stringify(slider)}`);
    ++failures;
  }
  // Two pictures of the canvas a second apart: whether they are the same.
  const heldForASecond = async () => {
    const [before, after] = [path.join(work, "phone-before.ppm"), path.join(work, "phone-after.ppm")];
    await canvasShot((fn) => phone.evaluate(fn), before);
    await sleep(1000);
    await canvasShot((fn) => phone.evaluate(fn), after);
    return fs.readFileSync(before).equals(fs.readFileSync(after));
  };
  const heldBecomes = async (wanted) => {
    for (const end = Date.now() + 60000; Date.now() < end;) if ((await heldForASecond()) === wanted) return true;
    return false;
  };
  if (!(await heldBecomes(false))) {
    console.log("FAIL: the chosen file's picture never changed within a second on the phone");
    ++failures;
  }
  await (await phone.$("#screen")).tap();
  const heldSeen = await heldBecomes(true);
  const barSays = await phone.evaluate(() => ({
    state: document.body.dataset.state,
    button: document.querySelector(".pelvano-bar button").getAttribute("aria-label"),
  }));
  if (!heldSeen || barSays.state !== "play" || barSays.button !== "Play") {
    console.log(`FAIL: a tap on the picture did not hold the playback (the same picture a second apart: ` +
                `${heldSeen}; ${JSON.stringify(barSays)})`);
    ++failures;
  } else if (!(await heldForASecond())) {
    console.log("FAIL: the held picture changed on the phone");
    ++failures;
  }
  // Its end button gives the menu back for Setup.
  await (await phone.$('.pelvano-bar [aria-label="End"]')).tap().catch((error) => {
    console.log(`FAIL: the control bar's End button on the phone: ${error.message}`);
    ++failures;
  });
  await waitFor(phone, "the menu after the chosen file", "text", [path.join(menuScreens, "screen-01.dump")],
                { canvas: true });
  await (await phone.$("#setup")).tap();
  let answer = null;
  for (const end = Date.now() + 60000; Date.now() < end && !answer; await sleep(100)) {
    answer = await phone.$('#setup-buttons:not([hidden]) button[data-keys="1 Enter"]');
  }
  if (!answer) {
    console.log("FAIL: Setup's answers never appeared as buttons");
    ++failures;
  } else {
    for (let ready = ""; ready !== "line";) {
      ready = await phone.evaluate(() => document.body.dataset.waiting);
      if (ready !== "line") await sleep(100);
    }
    await answer.tap();
    let config = "";
    for (const end = Date.now() + 60000; Date.now() < end && !config.startsWith("1"); await sleep(100)) {
      config = await phone.evaluate(() => {
        try { return new TextDecoder().decode(FS.readFile("/dos/PELVANO.CFG")); } catch { return ""; }
      });
    }
    if (!config.startsWith("1")) {
      console.log(`FAIL: Setup answered by touch wrote "${config}", not 1`);
      ++failures;
    }
  }
  await phone.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  // The layout follows the turn before the picture is taken.
  await until(() => phone.$eval("#screen", (c) => c.getBoundingClientRect().bottom), (bottom) => bottom <= 390);
  await phone.screenshot({ path: path.join(work, "phone-landscape.png") });
  await phone.close();
  const desktop = await chromium.browser.newPage();
  await desktop.setViewport({ width: 1920, height: 1080, deviceScaleFactor: 1 });
  await desktop.goto("file://" + path.join(alone, "pelvano.html"));
  await waitFor(desktop, "the menu at 1920 x 1080", "text", [path.join(menuScreens, "screen-01.dump")]);
  await desktop.screenshot({ path: path.join(work, "desktop-1920.png") });
  await desktop.close();
} finally {
  await chromium.close();
  server.close();
}
for (const error of scriptErrors) {
  console.log(`FAIL: a script error: ${error}`);
  ++failures;
}
console.log(failures === 0 ? "every step passed" : `${failures} step(s) failed`);
process.exit(failures === 0 ? 0 : 1);
