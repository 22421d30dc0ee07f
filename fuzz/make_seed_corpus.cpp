// make_seed_corpus DIR: writes the fuzzers' seed inputs into DIR/<target>/: small frames and
// files that reach every chunk kind and the player's main paths, key bytes of every encoding the
// decoder knows, small PSF1 and PSF2 fonts, configuration files accepted and refused, and GIFs
// and PNGs whole, cut and damaged (fuzz/picture_seeds.h).
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/picture_seeds.h"
#include "platform/cp437.h"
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

// A flc_decode_frame input: width and height less 1, the chunk count, then the frame data.
Bytes FlcFrameInput(int width, int height, const Frame& frame) {
  const Bytes record = EncodeFrame(frame);
  Bytes input;
  PutU16(input, static_cast<uint16_t>(width - 1));
  PutU16(input, static_cast<uint16_t>(height - 1));
  PutU16(input, static_cast<uint16_t>(frame.chunk_count.value_or(frame.chunks.size())));
  input.insert(input.end(), record.begin() + 16, record.end());
  return input;
}

// Pictures of width x height pixels that differ from one to the next in scattered pixels and a
// band of rows, and 8-bit palettes that differ in a few entries.
std::vector<Picture> FlcPictures(int width, int height, int count) {
  const auto pixels = static_cast<size_t>(width * height);
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) {
    Picture picture(pixels, static_cast<uint8_t>(1 + (i % 2)));
    for (size_t p = static_cast<size_t>(i); p < pixels; p += 7) picture[p] = static_cast<uint8_t>(p);
    for (int y = i; y < height && y < i + 3; ++y) {
      for (int x = 0; x < width; ++x) picture[static_cast<size_t>(y * width + x)] = 200;
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

std::vector<Palette256> FlcPalettes(int count) {
  std::vector<Palette256> palettes;
  for (int i = 0; i < count; ++i) {
    Palette256 palette{};
    for (int c = 0; c < 256; ++c) {
      palette[static_cast<size_t>(c)] = {static_cast<uint8_t>(c), static_cast<uint8_t>(255 - c),
                                         static_cast<uint8_t>(c < 4 ? 40 * i : c)};
    }
    palettes.push_back(palette);
  }
  return palettes;
}

// Flat pictures of width x height pixels whose last column and last row change from one to the
// next: small files at the largest sides an FLC picture may have.
std::vector<Picture> EdgePictures(int width, int height, int count) {
  std::vector<Picture> pictures;
  for (int i = 0; i < count; ++i) {
    Picture picture(static_cast<size_t>(width * height), 1);
    if (i > 0) {
      for (int y = 0; y < height; ++y) picture[static_cast<size_t>(y * width + width - 1)] = 2;
      for (int x = 0; x < width; ++x) picture[static_cast<size_t>((height - 1) * width + x)] = 3;
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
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

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A key_decoder input: the set-up byte (bit 0: the xterm key strings; bits 1-4: the length of
// `key_string`, which follows, an Esc before it), then each read as its control byte (pause in
// bits 5-7, length in bits 0-4) and its bytes.
struct Read {
  uint8_t pause;  // index into the fuzzer's pauses: 0 none, 4 exactly the Esc wait, 6 well past it
  std::string_view bytes;
};
Bytes KeyInput(bool xterm_strings, std::string_view key_string, const std::vector<Read>& reads) {
  Bytes input = {static_cast<uint8_t>(key_string.size() << 1 | (xterm_strings ? 1 : 0))};
  input.insert(input.end(), key_string.begin(), key_string.end());
  for (const Read& read : reads) {
    input.push_back(static_cast<uint8_t>(read.pause << 5 | read.bytes.size()));
    input.insert(input.end(), read.bytes.begin(), read.bytes.end());
  }
  return input;
}

// A typed_keys input: every key of the fuzzer's table in turn, each arriving as `how` says (bits
// 0-3: where it is split; bits 4-5: the pause between the parts; bits 6-7: the pause before it).
Bytes EveryTypedKey(bool xterm_strings, uint8_t how) {
  constexpr int kTypedKeys = 40;
  Bytes input = {static_cast<uint8_t>(xterm_strings ? 1 : 0)};
  for (int key = 0; key < kTypedKeys; ++key) {
    input.push_back(static_cast<uint8_t>(key));
    input.push_back(how);
  }
  return input;
}

void PutU32(Bytes& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Glyph g of a font has every row equal to g; its table entry claims code page 437 byte g, and
// `with_sequences` adds one combining sequence to the entries of the letters.
Bytes Psf1Font(bool with_sequences) {
  Bytes font = {0x36, 0x04, static_cast<uint8_t>(with_sequences ? 0x06 : 0x02), 16};
  for (int glyph = 0; glyph < 256; ++glyph)
    font.insert(font.end(), 16, static_cast<uint8_t>(glyph));
  for (int glyph = 0; glyph < 256; ++glyph) {
    PutU16(font, static_cast<uint16_t>(platform::Cp437ToUnicode(static_cast<uint8_t>(glyph))));
    if (with_sequences && glyph >= 'A' && glyph <= 'Z') {
      for (const uint16_t value :
           {uint16_t{0xFFFE}, static_cast<uint16_t>(glyph), uint16_t{0x0301}})
        PutU16(font, value);
    }
    PutU16(font, 0xFFFF);
  }
  return font;
}

Bytes Psf2Font(bool with_table, uint32_t header_size) {
  Bytes font = {0x72, 0xB5, 0x4A, 0x86};
  for (const uint32_t field : {0u, header_size, with_table ? 1u : 0u, 256u, 16u, 16u, 8u})
    PutU32(font, field);
  font.resize(header_size, 0);
  for (int glyph = 0; glyph < 256; ++glyph)
    font.insert(font.end(), 16, static_cast<uint8_t>(glyph));
  if (!with_table) return font;
  for (int glyph = 0; glyph < 256; ++glyph) {
    std::string entry;
    platform::AppendUtf8(entry, platform::Cp437ToUnicode(static_cast<uint8_t>(glyph)));
    if (glyph >= 'a' && glyph <= 'z') {
      entry += '\xFE';
      platform::AppendUtf8(entry, static_cast<char32_t>(glyph));
      platform::AppendUtf8(entry, U'\u0308');
    }
    font.insert(font.end(), entry.begin(), entry.end());
    font.push_back(0xFF);
  }
  return font;
}

// An img2fli_coder input: the set-up byte, the FLC's size less one, then the edits: fills of a
// value, literal pixels, palette entries, and frame ends.
Bytes CoderInput(bool flc, int width, int height) {
  Bytes input = {static_cast<uint8_t>(flc ? 1 : 0)};
  if (flc) {
    PutU16(input, static_cast<uint16_t>(width - 1));
    PutU16(input, static_cast<uint16_t>(height - 1));
  }
  auto position = [&](uint32_t at) {
    PutU16(input, static_cast<uint16_t>(at & 0xFFFF));
    input.push_back(static_cast<uint8_t>(at >> 16));
  };
  const auto pixels = static_cast<uint32_t>(width * height);
  for (int entry = 0; entry < 4; ++entry) {
    input.push_back(3);
    position(static_cast<uint32_t>(entry * 60));
    input.insert(input.end(), {static_cast<uint8_t>(entry * 20), 30, static_cast<uint8_t>(63 - entry)});
  }
  for (int k = 0; k < 5; ++k) {
    input.push_back(1 | 4 * 40);  // a fill of up to 40 x 255 + 1 pixels
    position(pixels / 5 * static_cast<uint32_t>(k));
    input.insert(input.end(), {static_cast<uint8_t>(100 + 30 * k), static_cast<uint8_t>(k + 1)});
    input.push_back(2 | 4);  // a few literal pixels
    position(pixels / 3 + static_cast<uint32_t>(7 * k));
    input.insert(input.end(), {5, 9, 8, 7, 6, 5, 4});
    input.push_back(0);
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seed_corpus DIR\n";
    return 1;
  }
  try {
    const fs::path decode = fs::path(argv[1]) / "decode_frame";
    const fs::path flc_decode = fs::path(argv[1]) / "flc_decode_frame";
    const fs::path play = fs::path(argv[1]) / "play_once";
    const fs::path flc_play = fs::path(argv[1]) / "flc_play_once";
    const fs::path keys = fs::path(argv[1]) / "key_decoder";
    const fs::path typed_keys = fs::path(argv[1]) / "typed_keys";
    const fs::path fonts = fs::path(argv[1]) / "psf_font";
    const fs::path config = fs::path(argv[1]) / "player_config";
    const fs::path coder = fs::path(argv[1]) / "img2fli_coder";
    Write(coder, "fli_fills_and_literals", CoderInput(false, 320, 200));
    Write(coder, "flc_odd_width", CoderInput(true, 33, 9));
    Write(coder, "flc_4096_wide", CoderInput(true, 4096, 3));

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

    // FLC frames at odd and even sizes: the word delta with its line words, 8-bit palettes, a
    // thumbnail, and the shared kinds at the frame's own width.
    for (const auto& [width, height] : {std::pair{21, 13}, std::pair{64, 40}}) {
      const auto pixels = static_cast<size_t>(width * height);
      Picture flc_before(pixels, 1);
      Picture flc_after = flc_before;
      for (size_t p = 0; p < pixels; p += 7) flc_after[p] = static_cast<uint8_t>(p);
      std::vector<Rgb> grey(40, Rgb{200, 100, 250});
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      Write(flc_decode, "word_delta_" + size,
            FlcFrameInput(width, height,
                          FrameOf({Palette256Chunk({{0, grey}}),
                                   EncodeWordDelta(flc_before, flc_after, width, height)})));
      Write(flc_decode, "shared_kinds_" + size,
            FlcFrameInput(width, height,
                          FrameOf({ThumbnailChunk(2, 2, {1, 2, 3, 4}), BlackChunk(),
                                   PaletteChunk({{10, std::vector<Rgb>(3, Rgb{63, 1, 32})}}),
                                   EncodeByteRun(flc_after, width, height),
                                   PaddedToEven(EncodeLineDelta(flc_before, flc_after, width, height)),
                                   CopyChunk(flc_after)})));
    }

    // The largest sides: 4,096 columns and 4,096 rows (each fuzzer bounds a picture's pixels).
    for (const auto& [width, height] : {std::pair{4096, 256}, std::pair{256, 4096}}) {
      const std::string size = std::to_string(width) + "x" + std::to_string(height);
      const std::vector<Picture> edges = EdgePictures(width, height, 2);
      Write(flc_decode, "word_delta_" + size,
            FlcFrameInput(width, height,
                          FrameOf({EncodeWordDelta(edges[0], edges[1], width, height)})));
      Write(flc_play, "edges_" + size,
            EncodeFlcFile(EncodeFlcAnimation(EdgePictures(width, height, 3), FlcPalettes(3), width,
                                             height, 10)));
    }

    // Whole FLC files: each coding at an odd size and at 320 x 200 (drawn in mode 13h), a prefix
    // record and a thumbnail, frame offsets left 0, a file cut short and sizes refused.
    const std::vector<std::pair<std::string, FlcCoding>> codings = {
        {"word_delta", FlcCoding::WordDelta}, {"line_delta", FlcCoding::LineDelta},
        {"byte_run", FlcCoding::ByteRun},     {"copy", FlcCoding::Copy},
        {"black_then_word_delta", FlcCoding::BlackThenWordDelta}};
    for (const auto& [name, coding] : codings) {
      Write(flc_play, name + "_21x13",
            EncodeFlcFile(EncodeFlcAnimation(FlcPictures(21, 13, 3), FlcPalettes(3), 21, 13, 20,
                                             coding)));
    }
    FlcAnimation vga = EncodeFlcAnimation({before, after, PictureWithBox(1, 3, 30, 100)},
                                          FlcPalettes(3), kWidth, kHeight, 1, FlcCoding::Smallest);
    Write(flc_play, "smallest_320x200", EncodeFlcFile(vga));

    FlcAnimation prefixed = EncodeFlcAnimation(FlcPictures(7, 5, 2), FlcPalettes(2), 7, 5, 0);
    prefixed.prefix = FrameOf({RawChunk(1, {0, 0, 0, 0})});
    prefixed.frames.front().chunks.insert(prefixed.frames.front().chunks.begin(),
                                          ThumbnailChunk(1, 2, {9, 9}));
    Write(flc_play, "prefix_and_thumbnail_7x5", EncodeFlcFile(prefixed));

    FlcAnimation unplaced = prefixed;
    unplaced.header.zero_frame_offsets = true;
    unplaced.header.speed_ms = 0xFFFFFFFF;
    Write(flc_play, "zero_offsets_longest_speed", EncodeFlcFile(unplaced));

    Bytes flc_cut = EncodeFlcFile(EncodeFlcAnimation(FlcPictures(21, 13, 3), FlcPalettes(3), 21,
                                                     13, 20, FlcCoding::WordDelta));
    flc_cut.resize(flc_cut.size() - 30);
    Write(flc_play, "cut_short_21x13", flc_cut);

    FlcAnimation too_wide = prefixed;
    too_wide.header.width = 4097;
    Write(flc_play, "too_wide", EncodeFlcFile(too_wide));
    FlcAnimation deep = prefixed;
    deep.header.depth = 16;
    Write(flc_play, "sixteen_bits_deep", EncodeFlcFile(deep));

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

    Write(keys, "typed_text", KeyInput(false, "", {{0, "hello, world\r"}, {1, "\x7f\t\x03"}}));
    Write(keys, "csi_split_across_reads",
          KeyInput(false, "", {{0, "\x1b["}, {1, "1;5"}, {2, "A\x1b[3"}, {3, "~\x1b[15~\x1b[Z"}}));
    Write(keys, "esc_alone_then_keys",
          KeyInput(false, "", {{0, "\x1b"}, {6, "x\x1b"}, {4, "\x1b"}, {5, "O"}}));
    Write(keys, "ss3_and_terminfo", KeyInput(true, "", {{0, "\x1bOA\x1bOP\x1bO5B\x1bOM\x1b[3~"}}));
    Write(keys, "terminfo_string_from_the_input",
          KeyInput(false, "[9z", {{0, "[9z\x1b[9"}, {1, "z"}}));
    Write(keys, "linux_console_and_rxvt",
          KeyInput(false, "", {{0, "\x1b[[A\x1b[[E\x1b[2$\x1b[7^\x1b[c"}, {0, "\x1b[8@\x1b[[Z"}}));
    Write(keys, "utf8_split",
          KeyInput(false, "", {{0, "\xc3"}, {1, "\xa4\xe2\x96"}, {2, "\x88\xf0\x9f"}, {6, "q"}}));
    Write(keys, "private_reports", KeyInput(false, "", {{0, "\x1b[<0;12;7M\x1b[?1;2c\x1b[I"}}));
    Write(keys, "long_parameters",
          KeyInput(false, "", {{0, "\x1b[111111111111111111111111111111"}, {0, "11~"}}));

    Write(typed_keys, "one_read", EveryTypedKey(false, 0x00));
    Write(typed_keys, "split_after_one_byte", EveryTypedKey(false, 0x40 | 0x20 | 1));
    Write(typed_keys, "xterm_strings_split_late", EveryTypedKey(true, 0x80 | 0x30 | 3));

    Write(fonts, "psf1", Psf1Font(false));
    Write(fonts, "psf1_sequences", Psf1Font(true));
    Write(fonts, "psf2", Psf2Font(true, 32));
    Write(fonts, "psf2_longer_header", Psf2Font(true, 48));
    Write(fonts, "psf2_no_table", Psf2Font(false, 32));

    const std::vector<std::pair<std::string, std::string>> configurations = {
        {"continuous", "1\r\n"},
        {"once", "2\r\n"},
        {"once_without_line_end", "2"},
        {"once_then_more", "2\r\n1\r\n"},
        {"end_of_file_mark", "1\x1a\r\n"},
        {"trailing_blank", "1 \r\n"},
        {"unix_line_end", "2\n"},
        {"empty_first_line", "\r\n2\r\n"},
        {"empty", ""},
        {"three", "3\r\n"},
        {"long_line", std::string(300, '1') + "\r\n"},
    };
    for (const auto& [name, text] : configurations) Write(config, name, BytesOf(text));

    const fs::path readers = fs::path(argv[1]) / "picture_readers";
    for (const auto& [name, bytes] : PictureReaderSeeds()) Write(readers, name, bytes);

    // Direct play steps through the same files as the two once-playbacks.
    const fs::path direct = fs::path(argv[1]) / "direct_play";
    fs::create_directories(direct);
    for (const fs::path& from : {play, flc_play}) {
      for (const auto& entry : fs::directory_iterator(from)) {
        fs::copy_file(entry.path(), direct / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "make_seed_corpus: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
