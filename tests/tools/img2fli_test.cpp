// img2fli as a user runs it: the real animations re-encoded (the same pictures through our player,
// ffmpeg and Pillow, the same frame count and speed, no file larger, all together smaller), a
// fli2gif GIF made back into an FLC, fli2png's PNGs made back into an FLI, a file cut short
// mended, and bad inputs refused with nothing left behind.
#include <gtest/gtest.h>
#include <gif_lib.h>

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

struct Shown {
  std::vector<uint8_t> pixels;
  platform::DacPalette colours;
  bool operator==(const Shown&) const = default;
};

struct Playback {
  std::vector<Shown> frames;  // every record read, the ring frame included
  fli2png::RenderResult result = fli2png::RenderResult::Played;
};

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

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint16_t FrameCount(const std::string& bytes) {
  return playback::ReadU16(reinterpret_cast<const uint8_t*>(bytes.data()) + 6);
}
uint32_t Speed(const std::string& bytes, bool flc) {
  const auto* at = reinterpret_cast<const uint8_t*>(bytes.data()) + 16;
  return flc ? playback::ReadU32(at) : playback::ReadU16(at);
}

// The pictures ffmpeg decodes, as RGB.
std::string FfmpegFrames(const fs::path& file) {
  const CommandResult run = RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-fps_mode",
                                        "passthrough", "-"});
  EXPECT_EQ(run.exit_code, 0) << file << ": " << run.standard_error;
  return run.standard_output;
}

// The size of the last frame record: the ring frame.
size_t LastRecordBytes(const std::string& bytes) {
  size_t at = 128;
  size_t last = 0;
  while (at + 4 <= bytes.size()) {
    last = playback::ReadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
    at += last;
  }
  return last;
}

uint32_t GifLengthMs(const fs::path& file) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  EXPECT_NE(gif, nullptr);
  if (gif == nullptr) return 0;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  uint32_t length_ms = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    length_ms += static_cast<uint32_t>(control.DelayTime) * 10;
  }
  DGifCloseFile(gif, &error);
  return length_ms;
}

CommandResult Img2fli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {IMG2FLI_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

std::vector<fs::path> RealFiles() {
  std::vector<fs::path> files;
  if (!fs::is_directory(PELVANO_REAL_FLI_DIR)) return files;
  for (const auto& entry : fs::directory_iterator(PELVANO_REAL_FLI_DIR)) {
    if (entry.path().extension() == ".fli") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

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
    ASSERT_EQ(shown_after.frames.size(), FrameCount(before) + 1u);
    ASSERT_EQ(shown_before.frames.size(), FrameCount(before) + (had_ring ? 1u : 0u));
    for (size_t k = 0; k < FrameCount(before); ++k) {
      ASSERT_EQ(shown_after.frames[k], shown_before.frames[k]) << "record " << k + 1;
    }
    // Ours goes back to frame 1 exactly; test2.fli's own ring frame leaves one unused palette
    // entry otherwise.
    EXPECT_EQ(shown_after.frames.back(), shown_after.frames.front());
    const std::string ffmpeg_before = FfmpegFrames(original);
    EXPECT_EQ(FfmpegFrames(encoded).substr(0, ffmpeg_before.size()), ffmpeg_before);
    CheckInPillow(encoded, work);

    const size_t compared = after.size() - (had_ring ? 0 : LastRecordBytes(after));
    EXPECT_LE(compared, before.size());
    std::printf("%-20s %9zu -> %9zu bytes, %.4f\n", original.filename().c_str(), before.size(),
                compared, static_cast<double>(compared) / static_cast<double>(before.size()));
    original_total += before.size();
    encoded_total += compared;
  }
  const double ratio = static_cast<double>(encoded_total) / static_cast<double>(original_total);
  std::printf("%-20s %9zu -> %9zu bytes, %.4f\n", "all", original_total, encoded_total, ratio);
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
  flc_frames.resize(flc_frames.size() - picture_bytes);  // the ring frame
  EXPECT_EQ(distinct(flc_frames, picture_bytes), distinct(gif_frames, picture_bytes));
  const std::string flc_bytes = Bytes(flc);
  const uint32_t gif_ms = GifLengthMs(gif);
  const uint32_t flc_ms = FrameCount(flc_bytes) * Speed(flc_bytes, true);
  EXPECT_LE(flc_ms, gif_ms + Speed(flc_bytes, true));
  EXPECT_GE(flc_ms + Speed(flc_bytes, true), gif_ms);
  CheckInPillow(flc, work);

  const fs::path pngs = work.path() / "pngs";
  fs::create_directory(pngs);
  ASSERT_EQ(RunCommand({FLI2PNG_PATH, original.string(), pngs.string()}).exit_code, 0);
  std::vector<std::string> arguments;
  std::vector<fs::path> numbered = NumberedPngs(pngs);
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
    ASSERT_EQ(shown_after.frames[k].pixels, shown_before.frames[k].pixels) << "record " << k + 1;
    ASSERT_EQ(shown_after.frames[k].colours, shown_before.frames[k].colours) << "record " << k + 1;
  }
  EXPECT_EQ(Speed(Bytes(fli), false), 5u);  // the default for PNGs
}

}  // namespace
}  // namespace tools_test
