// img2fli as a user runs it: the real animations re-encoded (the same pictures through our player,
// ffmpeg and Pillow, the same frame count and speed, no file larger, all together smaller), a
// fli2gif GIF made back into an FLC, fli2png's PNGs made back into an FLI, a file cut short
// mended, and bad inputs refused with nothing left behind.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "playback/fli_format.h"
#include "tests/tools/tool_runs.h"
#include "tools/fli2png/frame_render.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

// One shown picture as palette indices plus the palette in force. The defaulted comparison covers
// both whole, so two frames that look alike but differ in a palette entry no pixel uses are
// unequal.
struct Shown {
  std::vector<uint8_t> pixels;
  platform::DacPalette colours;
  bool operator==(const Shown&) const = default;
};

struct Playback {
  std::vector<Shown> frames;  // every record read, the ring frame included
  fli2png::RenderResult result = fli2png::RenderResult::Played;
};

// Plays a file through the same renderer fli2png uses and copies each frame's pixels and palette
// into its own Shown, so that frames can be compared after playback has ended. When the file is
// cut short, the frames delivered before the cut stay in the list and `result` tells how playback
// ended.
Playback Played(const fs::path& file) {
  Playback playback;
  playback.result = fli2png::RenderFrames(file.string(), [&](const fli2png::ShownFrame& frame) {
                      playback.frames.push_back(
                          {std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()),
                           *frame.colours});
                      return true;
                    }).result;
  return playback;
}

// A file that cannot be opened gives an empty string. The header readers below do not check the
// length, so pass them only files known to hold a header.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the 16-bit count at header offset 6, so `bytes` must hold at least 8. The count leaves out
// the ring frame: a complete file of N frames plays as N + 1 records.
uint16_t FrameCount(const std::string& bytes) {
  return playback::ReadU16(reinterpret_cast<const uint8_t*>(bytes.data()) + 6);
}
// The time per frame at header offset 16. An FLI keeps it in 16 bits as jiffies of 1/70 s, an FLC
// in 32 bits as milliseconds, so `flc` must match the file or both width and unit come out wrong.
uint32_t Speed(const std::string& bytes, bool flc) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + 16;
  return flc ? playback::ReadU32(at) : playback::ReadU16(at);
}

// The pictures ffmpeg decodes, as RGB.
std::string FfmpegFrames(const fs::path& file) {
  // With passthrough timing ffmpeg writes each decoded frame once, neither repeating nor dropping
  // any to hold a rate. The output is then a plain run of width x height x 3 byte pictures, which
  // the callers cut up by size.
  const CommandResult run = RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-fps_mode",
                                        "passthrough", "-"});
  EXPECT_EQ(run.exit_code, 0) << file << ": " << run.standard_error;
  return run.standard_output;
}

// The size of the last frame record: the ring frame.
size_t LastRecordBytes(const std::string& bytes) {
  // Records start right after the 128-byte header, and each begins with its own size, which counts
  // the size field too. A first record of 1000 bytes therefore puts the second at 1128. The walk
  // ends when fewer than 4 bytes are left, and `last` is still 0 if there was no record.
  size_t at = 128;
  size_t last = 0;
  while (at + 4 <= bytes.size()) {
    last = playback::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    at += last;
  }
  return last;
}

// Adds up the delays stored in the GIF, exactly as stored: a delay of 1 counts as 10 ms here,
// although viewers may show it for longer.
uint32_t GifLengthMs(const fs::path& file) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  EXPECT_NE(gif, nullptr);
  // EXPECT_NE does not leave the function, so the null handle has to be turned away here before
  // giflib uses it.
  if (gif == nullptr) return 0;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  uint32_t length_ms = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    // Zeroed first, so an image without a graphics control block adds no time.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    // GIF delays are in hundredths of a second, hence the factor 10.
    length_ms += static_cast<uint32_t>(control.DelayTime) * 10;
  }
  DGifCloseFile(gif, &error);
  return length_ms;
}

// A PNG of `rgb` (3 bytes a pixel), or of palette indices with `colours` (3 bytes an entry).
void WritePng(const fs::path& path, int width, int height, const std::vector<uint8_t>& pixels,
              const std::vector<uint8_t>& colours = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // An empty `colours` selects three bytes a pixel. Otherwise `pixels` holds one index a pixel,
  // and each index must be below colours.size() / 3.
  image.format = colours.empty() ? PNG_FORMAT_RGB : PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
  // The row stride of 0 lets libpng work it out from the width, so rows must be packed without
  // padding. A failed ASSERT returns from this helper only; the calling test runs on.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0,
                                      colours.empty() ? nullptr : colours.data()))
      << image.message;
}

// Makes a picture of exactly `colours` different colours, given at least that many pixels. Pixel p
// takes colour number p % colours, multiplied by an odd constant and cut to 24 bits, which keeps
// different numbers different. Number 0 is black, number 1 gives 40503 = 0x009E37, or (0, 158,
// 55), and number 2 gives 0x013C6E, or (1, 60, 110).
std::vector<uint8_t> RgbPicture(int width, int height, int colours) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (size_t p = 0; p < rgb.size() / 3; ++p) {
    const auto colour = static_cast<uint32_t>(p % static_cast<size_t>(colours)) * 40503u;
    rgb[3 * p] = static_cast<uint8_t>(colour >> 16);
    rgb[3 * p + 1] = static_cast<uint8_t>(colour >> 8);
    rgb[3 * p + 2] = static_cast<uint8_t>(colour);
  }
  return rgb;
}

// Compares the folder's whole listing, so a stray temporary file fails it as surely as a missing
// one. Both lists are sorted because directory_iterator promises no order. Only names are
// compared, not contents.
bool HoldsOnly(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::sort(found.begin(), found.end());
  std::vector<std::string> wanted = names;
  std::sort(wanted.begin(), wanted.end());
  return found == wanted;
}

CommandResult Img2fli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {IMG2FLI_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

// A missing folder gives an empty list, which the caller turns into a skipped test. The extension
// is matched in lower case only, and sorting keeps the printed table in the same order from run to
// run.
std::vector<fs::path> RealFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(PELVANO_REAL_FLI_DIR)) return files;
  for (const auto& entry : fs::directory_iterator(PELVANO_REAL_FLI_DIR)) {
    if (entry.path().extension() == ".fli") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Has fli2png write the animation's pictures as PNGs, then gives the animation and that folder to
// the Pillow script, whose exit code is the verdict. The folder is named after the animation so
// that several can share one work folder. Calling it again for the same file name reuses the
// folder, since create_directory accepts one that exists.
void CheckInPillow(const fs::path& animation, const TempFolder& work) {
  const fs::path pngs = work.path() / ("pngs-" + animation.filename().string());
  fs::create_directory(pngs);
  RunCommand({FLI2PNG_PATH, animation.string(), pngs.string()});
  const CommandResult pillow = RunCommand({"/usr/bin/python3", IMG2FLI_IN_PILLOW,
                                           animation.string(), pngs.string()});
  EXPECT_EQ(pillow.exit_code, 0) << animation << ": " << pillow.standard_output
                                 << pillow.standard_error;
}

TEST(Img2fli, RealAnimationsReencodedShowTheSamePicturesInFewerBytes) {
  const std::vector<fs::path> files = RealFiles();
  if (files.empty()) GTEST_SKIP() << "no real animations in " << PELVANO_REAL_FLI_DIR;
  const TempFolder work;
  size_t original_total = 0;
  size_t encoded_total = 0;
  for (const fs::path& original : files) {
    SCOPED_TRACE(original.filename().string());
    const fs::path encoded = work.path() / original.filename();
    const CommandResult run = Img2fli({original.string(), encoded.string()});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    // An FLI's colours are already 6 bits a component, so no rounding notice is due.
    EXPECT_EQ(run.standard_error, "");

    const std::string before = Bytes(original);
    const std::string after = Bytes(encoded);
    EXPECT_EQ(FrameCount(after), FrameCount(before));
    EXPECT_EQ(Speed(after, false), Speed(before, false));
    const Playback shown_before = Played(original);
    const Playback shown_after = Played(encoded);
    EXPECT_EQ(shown_after.result, fli2png::RenderResult::Played);
    // A file without its ring frame is played to frame N; ours has the ring frame besides.
    const bool had_ring = shown_before.result == fli2png::RenderResult::Played;
    // These two size checks must stay fatal: the loop below indexes both lists up to the frame
    // count.
    ASSERT_EQ(shown_after.frames.size(), FrameCount(before) + 1u);
    ASSERT_EQ(shown_before.frames.size(), FrameCount(before) + (had_ring ? 1u : 0u));
    for (size_t k = 0; k < FrameCount(before); ++k) {
      ASSERT_EQ(shown_after.frames[k], shown_before.frames[k]) << "record " << k + 1;
    }
    // Ours goes back to frame 1 exactly; test2.fli's own ring frame leaves one unused palette
    // entry otherwise.
    EXPECT_EQ(shown_after.frames.back(), shown_after.frames.front());
    const std::string ffmpeg_before = FfmpegFrames(original);
    // When the original has no ring frame, ours can decode to one picture more, so only the
    // original's length is compared. If ours were shorter, substr would return less and the
    // comparison would fail.
    EXPECT_EQ(FfmpegFrames(encoded).substr(0, ffmpeg_before.size()), ffmpeg_before);
    CheckInPillow(encoded, work);

    // The ring frame we add to a file that had none is taken off, so that both sizes cover the
    // same frames.
    const size_t compared = after.size() - (had_ring ? 0 : LastRecordBytes(after));
    EXPECT_LE(compared, before.size());
    std::printf("%-20s %9zu -> %9zu bytes, %.4f\n", original.filename().c_str(), before.size(),
                compared, static_cast<double>(compared) / static_cast<double>(before.size()));
    original_total += before.size();
    encoded_total += compared;
  }
  const double ratio = static_cast<double>(encoded_total) / static_cast<double>(original_total);
  std::printf("%-20s %9zu -> %9zu bytes, %.4f\n", "all", original_total, encoded_total, ratio);
  // Each file need only be no larger than its original, but together they must save more than 3
  // percent: originals of 1,000,000 bytes have to come out below 970,000.
  EXPECT_LT(ratio, 0.97);
}

// fli2gif's GIF of a real file back into an FLC: the GIF's pictures in order (as ffmpeg shows
// both), each shown for the GIF's time; fli2png's PNGs of it back into an FLI: the same pictures.
TEST(Img2fli, AGifAndPngsOfARealFileComeBackAsTheirPictures) {
  const fs::path original = fs::path(PELVANO_REAL_FLI_DIR) / "allegro-intro.fli";
  if (!fs::exists(original)) GTEST_SKIP() << original << " is not there";
  const TempFolder work;
  const fs::path gif = work.path() / "a.gif";
  ASSERT_EQ(RunCommand({FLI2GIF_PATH, original.string(), gif.string()}).exit_code, 0);
  const fs::path flc = work.path() / "a.flc";
  const CommandResult from_gif = Img2fli({gif.string(), flc.string()});
  ASSERT_EQ(from_gif.exit_code, 0) << from_gif.standard_error;
  // Consecutive equal pictures collapsed: the GIF may merge frames, the FLC repeat them.
  auto distinct = [](const std::string& rgb, size_t picture_bytes) {
    // Only neighbours are merged: pictures A A B A become A B A. Bytes at the end that do not fill
    // a picture are ignored.
    std::vector<std::string> pictures;
    for (size_t at = 0; at + picture_bytes <= rgb.size(); at += picture_bytes) {
      std::string picture = rgb.substr(at, picture_bytes);
      if (pictures.empty() || pictures.back() != picture) pictures.push_back(std::move(picture));
    }
    return pictures;
  };
  const std::string gif_frames = FfmpegFrames(gif);
  std::string flc_frames = FfmpegFrames(flc);
  const size_t picture_bytes = 320 * 200 * 3;
  // The ring frame has to go before the pictures are collapsed. It shows frame 1 again and would
  // otherwise stand at the end as a picture the GIF does not have.
  flc_frames.resize(flc_frames.size() - picture_bytes);  // the ring frame
  EXPECT_EQ(distinct(flc_frames, picture_bytes), distinct(gif_frames, picture_bytes));
  const std::string flc_bytes = Bytes(flc);
  const uint32_t gif_ms = GifLengthMs(gif);
  const uint32_t flc_ms = FrameCount(flc_bytes) * Speed(flc_bytes, true);
  // An FLC has one frame time for the whole file, while a GIF has a delay for each image, so the
  // totals may differ by up to one frame time either way. With 70 ms frames and a GIF of 1000 ms,
  // 930 to 1070 ms passes.
  EXPECT_LE(flc_ms, gif_ms + Speed(flc_bytes, true));
  EXPECT_GE(flc_ms + Speed(flc_bytes, true), gif_ms);
  CheckInPillow(flc, work);

  const fs::path pngs = work.path() / "pngs";
  fs::create_directory(pngs);
  ASSERT_EQ(RunCommand({FLI2PNG_PATH, original.string(), pngs.string()}).exit_code, 0);
  std::vector<std::string> arguments;
  std::vector<fs::path> numbered = NumberedPngs(pngs);
  // img2fli makes a ring frame of its own. With this picture left in, the FLI would have one
  // record more than the original and fail the size check below.
  numbered.pop_back();  // the ring frame's picture
  for (const fs::path& png : numbered) arguments.push_back(png.string());
  const fs::path fli = work.path() / "from-pngs.fli";
  arguments.push_back(fli.string());
  const CommandResult from_pngs = Img2fli(arguments);
  ASSERT_EQ(from_pngs.exit_code, 0) << from_pngs.standard_error;
  EXPECT_EQ(from_pngs.standard_error, "");  // fli2png's colours are the VGA's own
  const Playback shown_before = Played(original);
  const Playback shown_after = Played(fli);
  ASSERT_EQ(shown_after.frames.size(), shown_before.frames.size());
  for (size_t k = 0; k < shown_before.frames.size(); ++k) {
    // Indices are compared as well as colours, so the palette's order must survive the trip
    // through the PNGs, not just the look of the picture.
    ASSERT_EQ(shown_after.frames[k].pixels, shown_before.frames[k].pixels) << "record " << k + 1;
    ASSERT_EQ(shown_after.frames[k].colours, shown_before.frames[k].colours) << "record " << k + 1;
  }
  EXPECT_EQ(Speed(Bytes(fli), false), 5u);  // the default for PNGs
}

TEST(Img2fli, BadInputsAreNamedOnStandardErrorAndLeaveNoFile) {
  const TempFolder work;
  const fs::path& w = work.path();
  // One good PNG, then others that each break one rule: a size unlike the first, a width no FLI
  // has, and 300 colours where a palette holds 256.
  WritePng(w / "a.png", 320, 200, RgbPicture(320, 200, 16));
  WritePng(w / "small.png", 10, 10, RgbPicture(10, 10, 4));
  WritePng(w / "wide.png", 321, 200, RgbPicture(321, 200, 4));
  WritePng(w / "many.png", 320, 200, RgbPicture(320, 200, 300));
  {
    // The unnamed streams are destroyed, and so flushed and closed, at the end of their
    // statements. The files are complete before a tool reads them.
    std::ofstream(w / "text.png") << "hello";
    std::string png = Bytes(w / "a.png");
    // Half the file still starts with the PNG signature, so it is expected to be reported as a
    // damaged PNG and not as an unknown type like text.png.
    std::ofstream(w / "cut.png", std::ios::binary) << png.substr(0, png.size() / 2);
  }
  const fs::path gif = w / "a.gif";
  ASSERT_EQ(RunCommand({FLI2GIF_PATH, PELVANO_ANIMATIONS_DIR "/BOUNCE.FLI", gif.string()}).exit_code,
            0);
  {
    const std::string whole = Bytes(gif);
    std::ofstream(w / "cut.gif", std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  fs::create_directory(w / "folder");
  // A file already standing at OUT: the last case below names it as the output of a run that
  // fails.
  std::ofstream(w / "kept.fli") << "the user's own file";
  // Everything in the folder before the first run. HoldsOnly compares against this list, so a file
  // added to the setup above must be added here too.
  const std::vector<std::string> inputs = {"a.png", "small.png", "wide.png", "many.png",
                                           "text.png", "cut.png", "a.gif", "cut.gif", "folder",
                                           "kept.fli"};

  struct Case {
    std::vector<std::string> inputs;
    std::string out;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"text.png"}, "out.fli", "text.png: not a PNG, GIF, FLI or FLC file"},
      {{"a.png", "small.png"}, "out.flc", "small.png is 10 x 10 pixels, not 320 x 200 as the"},
      {{"wide.png"}, "out.fli", "wide.png is 321 x 200 pixels; an FLI is 320 x 200 only"},
      {{"a.png", "many.png"}, "out.fli", "many.png: frame 2 has 300 colours"},
      {{"cut.png"}, "out.fli", "cut.png: a damaged PNG"},
      {{"a.gif", "a.png"}, "out.flc", "a.gif: a GIF, an FLI or an FLC is read alone"},
      {{"a.png", "a.gif"}, "out.flc", "a.gif: not a PNG file"},
      {{"missing.png"}, "out.fli", "missing.png: No such file or directory"},
      {{"folder"}, "out.fli", "folder: it is a folder"},
      {{"a.png", "missing.png"}, "kept.fli", "missing.png: No such file or directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& input : c.inputs) arguments.push_back((w / input).string());
    arguments.push_back((w / c.out).string());
    const CommandResult run = Img2fli(arguments);
    // Exit code 1 stands for inputs that cannot be used; wrong arguments give 2, as the next test
    // checks.
    EXPECT_EQ(run.exit_code, 1) << c.message;
    EXPECT_NE(run.standard_error.find(c.message), std::string::npos) << run.standard_error;
    // Exactly one line break means one message and no usage hint after it.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
    EXPECT_TRUE(HoldsOnly(w, inputs)) << c.message;  // no output, no temporary file
  }
  // HoldsOnly saw only that the name was still there; this shows the contents were not touched
  // either.
  EXPECT_EQ(Bytes(w / "kept.fli"), "the user's own file");
  // The longest frame time an FLI holds, and an FLC's longer one that it does not.
  ASSERT_EQ(Img2fli({"--ms", "936221", (w / "a.png").string(), (w / "slow.fli").string()}).exit_code,
            0);
  EXPECT_EQ(Speed(Bytes(w / "slow.fli"), false), 65535u);
  ASSERT_EQ(Img2fli({"--ms", "936222", (w / "a.png").string(), (w / "slow.flc").string()}).exit_code,
            0);
  const CommandResult slow = Img2fli({(w / "slow.flc").string(), (w / "out.fli").string()});
  EXPECT_EQ(slow.exit_code, 1);
  EXPECT_EQ(slow.standard_error, "img2fli: " + (w / "slow.flc").string() +
                                     ": a frame time of 65536 jiffies is longer than the 65535 an "
                                     "FLI holds; give --speed\n");
  // HoldsOnly no longer fits, as slow.fli and slow.flc are now in the folder, so the refused
  // output is looked for by name.
  EXPECT_FALSE(fs::exists(w / "out.fli"));
  const CommandResult many = Img2fli({(w / "many.png").string(), (w / "out.fli").string()});
  EXPECT_NE(many.standard_error.find("pngquant"), std::string::npos) << many.standard_error;
}

TEST(Img2fli, MisuseIsOneLineAndExitCode2) {
  // The file names are never created by this test: the complaint about the arguments is expected
  // before any input is looked for.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "needs INPUT... and OUT"},
      {{"a.png"}, "needs INPUT... and OUT"},
      {{"a.png", "out.gif"}, "OUT must end in .fli or .flc (or give --format), not 'out.gif'"},
      {{"--format", "gif", "a.png", "o.fli"}, "--format takes fli or flc, not 'gif'"},
      {{"--speed", "x", "a.png", "o.fli"}, "--speed takes a number of jiffies from 0 to 65535"},
      {{"--ms", "-1", "a.png", "o.flc"}, "--ms takes a number of milliseconds"},
      {{"--speed", "1", "--ms", "2", "a.png", "o.fli"}, "--speed and --ms cannot both be given"},
      // More jiffies than an FLI's 16-bit speed holds (an FLC counts milliseconds in 32 bits).
      {{"--ms", "936222", "a.png", "o.fli"},
       "--ms for an FLI takes up to 936221 milliseconds (65535 jiffies), not '936222'"},
  };
  for (const auto& [arguments, message] : cases) {
    const CommandResult run = Img2fli(arguments);
    EXPECT_EQ(run.exit_code, 2) << message;
    // rfind with position 0 can match only at the start, so this is a starts-with check; the tool
    // may add text after the expected part of the message.
    EXPECT_EQ(run.standard_error.rfind("img2fli: " + message, 0), 0u) << run.standard_error;
    const std::string hint = "\nTry 'img2fli --help' for more information.\n";
    // The hint supplies both line breaks, one ending the message and one ending itself, so a count
    // of 2 keeps the message to one line.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 2);
    EXPECT_TRUE(run.standard_error.ends_with(hint)) << run.standard_error;
  }
}

// PNGs of any size into an FLC, read back by our player, ffmpeg and Pillow: odd widths, 4,096
// columns, paletted and RGB frames; RGB colours are rounded once for an FLI, and said so once.
TEST(Img2fli, PngFramesBecomeFlcsOfTheirSizeAndFlisOfVgaColours) {
  const TempFolder work;
  struct Size {
    int width;
    int height;
  };
  for (const Size size : {Size{321, 9}, Size{4096, 4}, Size{7, 5}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    std::vector<std::string> arguments = {"--ms", "40"};
    std::vector<std::vector<uint8_t>> rgbs;
    for (int k = 0; k < 4; ++k) {
      std::vector<uint8_t> rgb = RgbPicture(size.width, size.height, 5 + k);
      // Flips the top bit of red in every 97th pixel, starting at pixel k, so each frame also has
      // scattered single-pixel changes in other places than the last. In the 7 x 5 picture only
      // pixel k changes.
      for (size_t p = static_cast<size_t>(k); p < rgb.size() / 3; p += 97) rgb[3 * p] ^= 0x80;
      const fs::path png = work.path() / ("f" + std::to_string(k) + ".png");
      if (k == 2) {
        // A paletted frame: the same picture through a palette of its colours.
        std::vector<uint8_t> colours;
        std::vector<uint8_t> indices;
        for (size_t p = 0; p < rgb.size() / 3; ++p) {
          size_t entry = 0;
          // Looks for the pixel's colour among the entries so far; testing the bound first keeps
          // the comparison inside the list. A new colour is appended at number `entry`, so pixels
          // A B A give indices 0 1 0 and a palette of A B. This frame has 7 base colours, at most
          // 14 with the flipped reds, so an index fits a byte.
          while (entry < colours.size() / 3 &&
                 !std::equal(&rgb[3 * p], &rgb[3 * p] + 3, &colours[3 * entry])) {
            ++entry;
          }
          if (entry == colours.size() / 3) colours.insert(colours.end(), &rgb[3 * p], &rgb[3 * p] + 3);
          indices.push_back(static_cast<uint8_t>(entry));
        }
        WritePng(png, size.width, size.height, indices, colours);
      } else {
        WritePng(png, size.width, size.height, rgb);
      }
      rgbs.push_back(std::move(rgb));
      arguments.push_back(png.string());
    }
    const fs::path flc = work.path() / "out.flc";
    arguments.push_back(flc.string());
    const CommandResult run = Img2fli(arguments);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(Speed(Bytes(flc), true), 40u);
    const Playback shown = Played(flc);
    // Four PNGs and the ring frame. Below, k % 4 pairs the fifth record with the first picture
    // again.
    ASSERT_EQ(shown.frames.size(), 5u);
    for (size_t k = 0; k < shown.frames.size(); ++k) {
      const std::vector<uint8_t>& rgb = rgbs[k % 4];
      for (size_t p = 0; p < rgb.size() / 3; ++p) {
        // The encoder may number the colours as it likes, so each pixel is looked up in its
        // frame's palette and compared as RGB.
        const auto& colour = shown.frames[k].colours[shown.frames[k].pixels[p]];
        ASSERT_TRUE(std::equal(colour.begin(), colour.end(), &rgb[3 * p]))
            << "record " << k + 1 << " pixel " << p;
      }
    }
    std::string expected;
    for (size_t k = 0; k < 5; ++k) expected.append(rgbs[k % 4].begin(), rgbs[k % 4].end());
    // Comparing inside EXPECT_TRUE reports a plain false on failure, where EXPECT_EQ would print
    // the raw picture bytes.
    EXPECT_TRUE(FfmpegFrames(flc) == expected);
    CheckInPillow(flc, work);
  }

  // Pixels that are not opaque are shown over black, in an RGBA PNG and through a paletted one's
  // tRNS entries (ffmpeg's paletteuse leaves its transparent colour lime green).
  {
    // Blending over black scales the stored values by alpha / 255: 200 x 128 / 255 = 100.4 becomes
    // 100, 100 becomes 50 and 50 becomes 25. Alpha 0 gives black whatever the colour, and alpha
    // 255 leaves 9, 9, 9 alone.
    const std::vector<uint8_t> rgba = {200, 100, 50, 128, 0, 255, 0, 0, 9, 9, 9, 255};
    const std::vector<uint8_t> expected = {100, 50, 25, 0, 0, 0, 9, 9, 9};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, (work.path() / "rgba.png").c_str(), 0, rgba.data(),
                                        0, nullptr));
    // The same 12 bytes now serve as a three-entry colour map with alpha, and the pixels are the
    // indices 0, 1, 2, so both PNGs show the same picture and share one expected result.
    image.format = PNG_FORMAT_RGBA_COLORMAP;
    image.colormap_entries = 3;
    const std::vector<uint8_t> indices = {0, 1, 2};
    ASSERT_TRUE(png_image_write_to_file(&image, (work.path() / "trns.png").c_str(), 0,
                                        indices.data(), 0, rgba.data()));
    for (const char* name : {"rgba.png", "trns.png"}) {
      SCOPED_TRACE(name);
      const fs::path flc = work.path() / "clear.flc";
      const CommandResult run = Img2fli({(work.path() / name).string(), flc.string()});
      ASSERT_EQ(run.exit_code, 0) << run.standard_error;
      const Playback shown = Played(flc);
      ASSERT_FALSE(shown.frames.empty());
      for (size_t p = 0; p < 3; ++p) {
        const auto& colour = shown.frames[0].colours[shown.frames[0].pixels[p]];
        EXPECT_TRUE(std::equal(colour.begin(), colour.end(), &expected[3 * p])) << "pixel " << p;
      }
    }
  }

  // Colours of 8 bits into an FLI: rounded to 6, said once.
  const fs::path fli = work.path() / "out.fli";
  std::vector<std::string> arguments;
  for (int k = 0; k < 3; ++k) {
    const fs::path png = work.path() / ("v" + std::to_string(k) + ".png");
    WritePng(png, 320, 200, RgbPicture(320, 200, 10 + k));
    arguments.push_back(png.string());
  }
  arguments.push_back(fli.string());
  const CommandResult run = Img2fli(arguments);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  // All three PNGs need rounding, and matching the whole of standard error proves that the notice
  // comes once, not once a frame.
  EXPECT_EQ(run.standard_error,
            "img2fli: colours rounded to the VGA's 6 bits a component, all an FLI holds (an .flc "
            "keeps 8)\n");
  EXPECT_EQ(Played(fli).frames.size(), 4u);

  // Changes only past column 255, which the line delta reaches with a skip-only packet first, in
  // colours an FLI holds exactly: ffmpeg shows the PNGs' pictures.
  const std::vector<uint8_t> colours = {0, 0, 0, 255, 0, 0, 0, 255, 0};
  std::vector<uint8_t> first(320 * 200, 0);
  std::vector<uint8_t> second = first;
  // Columns 300 and 310 on rows 20 to 59. A packet's skip is one byte, so column 300 takes a skip
  // of 255 with nothing to draw and then a skip of 45.
  for (size_t y = 20; y < 60; ++y) second[y * 320 + 300] = 1, second[y * 320 + 310] = 2;
  WritePng(work.path() / "p1.png", 320, 200, first, colours);
  WritePng(work.path() / "p2.png", 320, 200, second, colours);
  const fs::path far = work.path() / "far.fli";
  ASSERT_EQ(Img2fli({(work.path() / "p1.png").string(), (work.path() / "p2.png").string(),
                     far.string()})
                .exit_code,
            0);
  std::string expected;
  // The first picture is expected again at the end, from the ring frame.
  for (const auto* picture : {&first, &second, &first}) {
    for (const uint8_t index : *picture) expected.append(&colours[3 * index], &colours[3 * index] + 3);
  }
  EXPECT_TRUE(FfmpegFrames(far) == expected);
}

// GIFs as Pillow writes them: frames cropped to what changes with a transparent index over the
// frames before, or cleared after they show; each picture as ffmpeg and Pillow composite it, and
// the whole as long as the GIF's, a delay of 0.01 s shown for 0.1 s as they show it.
TEST(Img2fli, GifFramesComeOutAsViewersCompositeThem) {
  const TempFolder work;
  ASSERT_EQ(RunCommand({"/usr/bin/python3", IMG2FLI_GIF_CASES, "make", work.path().string()})
                .exit_code,
            0);
  const size_t picture_bytes = 97 * 61 * 3;
  auto distinct = [&](const std::string& rgb) {
    std::vector<std::string> pictures;
    for (size_t at = 0; at + picture_bytes <= rgb.size(); at += picture_bytes) {
      std::string picture = rgb.substr(at, picture_bytes);
      if (pictures.empty() || pictures.back() != picture) pictures.push_back(std::move(picture));
    }
    return pictures;
  };
  for (const std::string name : {"kept", "cleared"}) {
    SCOPED_TRACE(name);
    const fs::path gif = work.path() / (name + ".gif");
    const fs::path flc = work.path() / (name + ".flc");
    const CommandResult run = Img2fli({gif.string(), flc.string()});
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    std::vector<std::string> ours = distinct(FfmpegFrames(flc));
    // Six different pictures and the ring frame. Here the ring frame is dropped after collapsing,
    // which works only because the sixth picture differs from the first; were they equal, the two
    // would merge and the count would be 6.
    ASSERT_EQ(ours.size(), 7u);  // the ring frame shows frame 1 again
    ours.pop_back();
    EXPECT_TRUE(distinct(FfmpegFrames(gif)) == ours);
    const CommandResult pillow = RunCommand({"/usr/bin/python3", IMG2FLI_GIF_CASES, "frames",
                                             gif.string()});
    EXPECT_TRUE(distinct(pillow.standard_output) == ours);
    const std::string bytes = Bytes(flc);
    // Lengths as viewers play them. GifLengthMs would not do here, since it counts a 0.01 s delay
    // as 10 ms and not as 100 ms. One frame time of difference is allowed either way, as in the
    // test of the real GIF.
    const uint32_t length_ms = name == std::string("kept") ? 560 : 360;
    const uint32_t flc_ms = FrameCount(bytes) * Speed(bytes, true);
    EXPECT_LE(flc_ms, length_ms + Speed(bytes, true));
    EXPECT_GE(flc_ms + Speed(bytes, true), length_ms);
  }
}

// A file cut short inside a frame: the frames before it, then a ring frame back to frame 1.
TEST(Img2fli, AFileCutShortIsMendedWithTheFramesItHolds) {
  const TempFolder work;
  const fs::path original = fs::path(PELVANO_ANIMATIONS_DIR) / "WAVES.FLI";
  const std::string whole = Bytes(original);
  const fs::path cut = work.path() / "cut.fli";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
  const Playback cut_shown = Played(cut);
  // Makes sure that two thirds of the file really ends inside a frame; without that the rest of
  // the test would prove nothing about mending.
  ASSERT_EQ(cut_shown.result, fli2png::RenderResult::CutShort);
  const fs::path mended = work.path() / "mended.fli";
  const CommandResult run = Img2fli({cut.string(), mended.string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  // The number of whole frames before the cut. With 12 of them, the notice must name frame 13 and
  // the mended file must play 13 records, the last being the ring frame.
  const size_t kept = cut_shown.frames.size();
  EXPECT_EQ(run.standard_error, "img2fli: " + cut.string() + " ends inside frame " +
                                    std::to_string(kept + 1) +
                                    "; the frames before it are kept, and the ring frame made "
                                    "for them\n");
  const Playback shown = Played(mended);
  EXPECT_EQ(shown.result, fli2png::RenderResult::Played);
  ASSERT_EQ(shown.frames.size(), kept + 1);
  for (size_t k = 0; k < kept; ++k) EXPECT_EQ(shown.frames[k], cut_shown.frames[k]);
  EXPECT_EQ(shown.frames.back(), shown.frames.front());
  // The header has to count the frames kept, not repeat the count the cut file's header still
  // carries.
  EXPECT_EQ(FrameCount(Bytes(mended)), kept);
  EXPECT_EQ(Speed(Bytes(mended), false), Speed(whole, false));

  // The same file as an FLC: its pictures, its speed in milliseconds.
  const fs::path flc = work.path() / "waves.flc";
  ASSERT_EQ(Img2fli({original.string(), flc.string()}).exit_code, 0);
  const Playback fli_shown = Played(original);
  const Playback flc_shown = Played(flc);
  ASSERT_EQ(flc_shown.frames.size(), fli_shown.frames.size());
  for (size_t k = 0; k < fli_shown.frames.size(); ++k) EXPECT_EQ(flc_shown.frames[k], fli_shown.frames[k]);
  // Jiffies to milliseconds, rounded to nearest by adding half the divisor: 5 jiffies give 5035 /
  // 70 = 71, and 6 give 6035 / 70 = 86 where plain division would give 85.
  EXPECT_EQ(Speed(Bytes(flc), true), (Speed(whole, false) * 1000 + 35) / 70);
}

}  // namespace
}  // namespace tools_test
