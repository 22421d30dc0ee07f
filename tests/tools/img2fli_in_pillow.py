#!/usr/bin/python3
"""An FLI or FLC that img2fli wrote as an image library reads it (Pillow), against the PNGs that
fli2png wrote for the same file: as many frames as the header says, each frame's palette indices
the same, and frame 1's palette the same (Pillow keeps frame 1's palette for the whole animation,
and widens an FLI's 6 bits by a shift: the top 6 bits are compared).

    img2fli_in_pillow.py ANIMATION PNG_FOLDER
"""
import os
import sys

from PIL import Image, ImageSequence


def main():
    animation, folder = sys.argv[1:3]
    failures = []
    with Image.open(animation) as image:
        flc = animation.lower().endswith(".flc")
        count = 0
        for k, frame in enumerate(ImageSequence.Iterator(image)):
            with Image.open(os.path.join(folder, "%04d.png" % (k + 1))) as png:
                if frame.tobytes() != png.tobytes():
                    failures.append("frame %d differs" % (k + 1))
                if k == 0:
                    ours = frame.getpalette()[:768]
                    theirs = png.getpalette()[:768]
                    if not flc:
                        ours = [v >> 2 for v in ours]
                        theirs = [v >> 2 for v in theirs]
                    if ours != theirs:
                        failures.append("frame 1's palette differs")
            count += 1
        if count != image.n_frames:
            failures.append("%d frames read of %d" % (count, image.n_frames))
    if failures:
        print("\n".join(failures[:10]))
        return 1
    print("%d frames alike" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
