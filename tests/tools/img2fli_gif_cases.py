#!/usr/bin/python3
"""GIFs as other programs write them, for img2fli's tests, and their frames as Pillow composites
them.

    img2fli_gif_cases.py make FOLDER   writes FOLDER/kept.gif (frames cropped to what changes,
                                       a transparent index over the frames before, delays of 0.01
                                       to 0.2 s) and FOLDER/cleared.gif (frames cleared to the
                                       background after they show)
    img2fli_gif_cases.py frames GIF    each frame as Pillow shows it, as RGB bytes (a transparent
                                       pixel black), one after another on standard output
"""
import os
import sys

from PIL import Image, ImageDraw, ImageSequence


def pictures():
    out = []
    for k in range(6):
        picture = Image.new("RGB", (97, 61), (10, 20, 30))
        draw = ImageDraw.Draw(picture)
        draw.ellipse((5 + k * 8, 5, 35 + k * 8, 35), fill=(200, 50 + k * 20, 40))
        draw.rectangle((0, 50, 96, 60), fill=(k * 30, 255, 0))
        out.append(picture.convert("P", palette=Image.ADAPTIVE, colors=16))
    return out


def main():
    if sys.argv[1] == "make":
        folder = sys.argv[2]
        frames = pictures()
        frames[0].save(os.path.join(folder, "kept.gif"), save_all=True, append_images=frames[1:],
                       duration=[40, 10, 120, 40, 60, 200], loop=0, disposal=1, transparency=5)
        frames[0].save(os.path.join(folder, "cleared.gif"), save_all=True,
                       append_images=frames[1:], duration=60, loop=0, disposal=2)
        return 0
    with Image.open(sys.argv[2]) as gif:
        for frame in ImageSequence.Iterator(gif):
            rgba = frame.convert("RGBA")
            black = Image.new("RGBA", rgba.size, (0, 0, 0, 255))
            sys.stdout.buffer.write(Image.alpha_composite(black, rgba).convert("RGB").tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
