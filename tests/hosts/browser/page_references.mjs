// What the page's tests compare it with, made in WORK by the native build's programs in BIN: the
// menu as the window draws it (window_journey_reference), a file of fine detail and fli2png's
// frames of it and of WAVES.FLI; and the page alone in a folder of its own, as a user keeps it.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export function makePageReferences({ pagePath, bin, animations, work }) {
  const folder = path.join(work, "folder");
  fs.mkdirSync(folder);
  for (const name of fs.readdirSync(animations)) {
    fs.copyFileSync(path.join(animations, name), path.join(folder, name));
  }
  fs.writeFileSync(path.join(folder, "PELVANO.CFG"), "2\n");
  const menuScreens = path.join(work, "menu-screens");
  fs.mkdirSync(menuScreens);
  execFileSync(path.join(bin, "window_journey_reference"), ["pelvano", folder, menuScreens, "1"]);
  const fineDetail = path.join(work, "fine detail.fli");
  execFileSync(path.join(bin, "window_test_animation"), [fineDetail]);
  const framesOf = (file, name) => {
    const out = path.join(work, name);
    execFileSync(path.join(bin, "fli2png"), [file, out]);
    return fs.readdirSync(out).sort().map((f) => path.join(out, f));
  };
  const alone = path.join(work, "alone");
  fs.mkdirSync(alone);
  fs.copyFileSync(pagePath, path.join(alone, "pelvano.html"));
  return {
    menuScreens,
    fineDetail,
    fineFrames: framesOf(fineDetail, "fine-frames"),
    wavesFrames: framesOf(path.join(animations, "WAVES.FLI"), "waves-frames"),
    alone,
  };
}
