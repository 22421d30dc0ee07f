"""The animations the direct play journeys play, each a file of its own:

  write_test_animations.py steps FILE FRAMES SPEED   a looping FLI whose every frame is colour 1
      all over, colour 1 of frame k being (k * 6 mod 64, 63 - k mod 64, 20): which frame is
      shown is read from any pixel
  write_test_animations.py black FILE WIDTH HEIGHT   an FLC of one black frame of that size
      (its palette all grey)
"""
import struct
import sys


def steps(path, frames, speed):
    def palette(k):
        packets = struct.pack("<HBB", 1, 1, 1) + bytes(((k * 6) % 64, (63 - k) % 64, 20))
        return struct.pack("<IH", 6 + len(packets), 11) + packets

    picture = struct.pack("<IH", 6 + 64000, 16) + bytes([1]) * 64000
    records = [struct.pack("<IHH8x", 16 + 13 + len(picture), 0xF1FA, 2) + palette(1) + picture]
    records += [struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(k) for k in range(2, frames + 1)]
    records.append(struct.pack("<IHH8x", 29, 0xF1FA, 1) + palette(1))  # the ring frame
    body = b"".join(records)
    header = struct.pack("<IHHHHHHH", 128 + len(body), 0xAF11, frames, 320, 200, 8, 0, speed)
    with open(path, "wb") as out:
        out.write(header.ljust(128, b"\0") + body)


def black(path, width, height):
    packets = struct.pack("<HBB", 1, 0, 0) + bytes([128]) * 768
    chunk = struct.pack("<IH", 6 + len(packets), 4) + packets
    black_picture = struct.pack("<IH", 6, 13)
    frame = struct.pack("<IHH8x", 16 + len(chunk) + len(black_picture), 0xF1FA, 2) + chunk + black_picture
    ring = struct.pack("<IHH8x", 16, 0xF1FA, 0)
    body = frame + ring
    header = struct.pack("<IHHHHHHI", 128 + len(body), 0xAF12, 1, width, height, 8, 3, 100)
    with open(path, "wb") as out:
        out.write(header.ljust(128, b"\0") + body)


if __name__ == "__main__":
    kinds = {"steps": steps, "black": black}
    if len(sys.argv) != 5 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    kinds[sys.argv[1]](sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
