// The page's canvas as the window would show it at 640 x 480 (each pixel the dot under its
// centre), written as a PPM for window_shot_check: what the program drew, whatever size the
// browser shows it at. `evaluate` runs a function in the page (engines.mjs, or puppeteer's).
import fs from "node:fs";

export async function canvasShot(evaluate, file) {
  const shot = await evaluate(() => {
    const canvas = document.getElementById("screen");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(640 * 480 * 3);
    let n = 0;
    for (let y = 0; y < 480; ++y) {
      const sy = Math.floor((y + 0.5) * canvas.height / 480);
      for (let x = 0; x < 640; ++x) {
        const at = (sy * canvas.width + Math.floor((x + 0.5) * canvas.width / 640)) * 4;
        out[n++] = pixels[at];
        out[n++] = pixels[at + 1];
        out[n++] = pixels[at + 2];
      }
    }
    let binary = "";
    for (let i = 0; i < out.length; i += 8192) {
      binary += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
    }
    return { width: canvas.width, base64: btoa(binary) };
  });
  fs.writeFileSync(file, Buffer.concat([Buffer.from("P6\n640 480\n255\n"), Buffer.from(shot.base64, "base64")]));
  return shot.width;
}
