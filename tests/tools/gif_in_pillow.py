#!/usr/bin/python3
"""fli2gif's GIF as an image library sees it (Pillow): the loop, each frame's delay, and each frame
as shown (Pillow composites the frames) against the PNG that fli2png writes for the same moment.

    gif_in_pillow.py FLI2GIF FLI2PNG ANIMATION
"""
import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image, ImageSequence


def centiseconds(ticks):
    return (ticks + 35) // 70


def frames_and_ticks(animation):
    """The frame count and how long each picture stays, in 1/7000 s, from the file header."""
    with open(animation, "rb") as file:
        header = file.read(128)
    magic, frames = struct.unpack_from("<HH", header, 4)
    if magic == 0xAF12:
        ticks = struct.unpack_from("<I", header, 16)[0] * 7
    else:
        ticks = struct.unpack_from("<H", header, 16)[0] * 100
    return max(frames, 1), ticks or 100


def main():
    fli2gif, fli2png, animation = sys.argv[1:4]
    frames, frame_ticks = frames_and_ticks(animation)
    with tempfile.TemporaryDirectory() as work:
        gif_path = os.path.join(work, "out.gif")
        subprocess.run([fli2gif, animation, gif_path], check=True)
        # A file without its ring frame makes fli2png fail after frame N, which is all the GIF has.
        subprocess.run([fli2png, animation, work], stderr=subprocess.DEVNULL)
        source = [Image.open(os.path.join(work, "%04d.png" % (k + 1))).convert("RGB")
                  for k in range(frames)]

        gif = Image.open(gif_path)
        assert gif.info.get("loop") == 0, "the GIF does not loop forever: %r" % gif.info
        end_cs, k, failures = 0, 0, []
        for j, frame in enumerate(ImageSequence.Iterator(gif)):
            delay_cs = frame.info["duration"] // 10
            if delay_cs < 2:
                failures.append("frame %d: a delay of %d cs" % (j + 1, delay_cs))
            end_cs += delay_cs
            while k + 1 < frames and centiseconds((k + 1) * frame_ticks) < end_cs:
                k += 1
            shown = frame.convert("RGB")
            # The picture shown when the frame ends; one that comes later is shown too early.
            if shown.tobytes() != source[k].tobytes():
                failures.append("frame %d (ending at %d cs) is not the animation's frame %d"
                                % (j + 1, end_cs, k + 1))
        if end_cs != centiseconds(frames * frame_ticks):
            failures.append("the GIF lasts %d cs, the animation %d"
                            % (end_cs, centiseconds(frames * frame_ticks)))
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
