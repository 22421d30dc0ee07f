// make_seed_corpus DIR: writes the fuzzers' seed inputs into DIR/decode_frame/ and
// DIR/play_once/: small frames and files that reach every chunk kind and the player's main paths.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace fli_writer;

// A decode_frame input: the chunk count, then the frame data.
Bytes FrameInput(const Frame& frame) {
  const Bytes record = EncodeFrame(frame);
  Bytes input;
  PutU16(input, static_cast<uint16_t>(frame.chunk_count.value_or(frame.chunks.size())));
  input.insert(input.end(), record.begin() + 16, record.end());
  return input;
}

Picture FlatPicture(uint8_t index) { return Picture(kPixels, index); }

Picture PictureWithBox(uint8_t background, uint8_t box, int left, int top) {
  Picture picture = FlatPicture(background);
  for (int y = top; y < top + 12 && y < kHeight; ++y) {
    for (int x = left; x < left + 20 && x < kWidth; ++x)
      picture[static_cast<size_t>(y * kWidth + x)] = box;
  }
  return picture;
}

Palette Ramp(int shift) {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>((i + shift) & 63),
                                       static_cast<uint8_t>((i * 2) & 63),
                                       static_cast<uint8_t>((i * 3 + shift) & 63)};
  }
  return palette;
}

void Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  WriteFile(folder / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seed_corpus DIR\n";
    return 1;
  }
  try {
    const fs::path decode = fs::path(argv[1]) / "decode_frame";
    const fs::path play = fs::path(argv[1]) / "play_once";

    const Picture before = PictureWithBox(1, 2, 10, 10);
    const Picture after = PictureWithBox(1, 2, 14, 12);
    Write(decode, "palette_packets",
          FrameInput(FrameOf({PaletteChunk({{0, std::vector<Rgb>(16, Rgb{63, 0, 0})},
                                            {16, {Rgb{1, 2, 3}}},
                                            {250, std::vector<Rgb>(10, Rgb{70, 80, 90})}})})));
    Write(decode, "line_delta", FrameInput(FrameOf({EncodeLineDelta(before, after)})));
    Write(decode, "black_then_delta",
          FrameInput(FrameOf({BlackChunk(), EncodeLineDelta(FlatPicture(0), after)})));
    Write(decode, "byte_run", FrameInput(FrameOf({EncodeByteRun(after)})));
    Write(decode, "padded_and_unknown",
          FrameInput(
              FrameOf({PaddedToEven(PaletteChunk({{3, {Rgb{5, 6, 7}}}})),
                       RawChunk(18, {1, 2, 3, 4, 5, 6, 7, 8}),
                       PaddedToEven(LineDeltaChunk(199, {{LineDeltaPacket::Fill(250, 70, 9)}}))})));

    std::vector<Picture> pictures = {before, after, PictureWithBox(1, 3, 30, 100)};
    std::vector<Palette> palettes = {Ramp(0), Ramp(0), Ramp(5)};
    Animation small = EncodeAnimation(pictures, palettes, 2);
    Write(play, "small", EncodeFile(small));

    Animation with_empty = small;
    with_empty.frames.insert(with_empty.frames.begin() + 1, Frame{});
    with_empty.header.frame_count = 4;
    Write(play, "empty_record", EncodeFile(with_empty));

    Animation count_zero;
    count_zero.header.frame_count = 0;
    count_zero.header.speed = 0;
    count_zero.frames = {EncodeFirstFrame(before, Ramp(1)), FrameOf({BlackChunk()})};
    Write(play, "frame_count_zero", EncodeFile(count_zero));

    Bytes cut = EncodeFile(small);
    cut.resize(cut.size() - 40);
    Write(play, "cut_short", cut);

    Animation wrong_magic = small;
    wrong_magic.header.magic = 0xAF12;
    Bytes refused = EncodeFile(wrong_magic);
    refused.resize(200);
    Write(play, "wrong_magic", refused);
  } catch (const std::exception& error) {
    std::cerr << "make_seed_corpus: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
