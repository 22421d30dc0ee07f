// img2fli on GIFs as ffmpeg writes them, whole, cut and damaged: never a signal, a message and
// nothing left for what cannot be read, a GIF cut short mended with its whole frames, one palette
// for an animation whose colours fit in 256, standard output, and an FLI's frame time never 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback/fli_format.h"
#include "tests/tools/tool_runs.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

void PutU16(std::string& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

CommandResult Img2fli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {IMG2FLI_PATH};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

// A GIF of ffmpeg's test picture, its colours reduced as its documentation shows.
fs::path FfmpegGif(const fs::path& folder, const std::string& name, const std::string& size,
                   int rate, const std::string& seconds, int colours) {
  const fs::path gif = folder / name;
  const CommandResult run = RunCommand(
      {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
       "testsrc2=s=" + size + ":r=" + std::to_string(rate) + ":d=" + seconds, "-vf",
       "split[a][b];[a]palettegen=max_colors=" + std::to_string(colours) + "[p];[b][p]paletteuse",
       gif.string()});
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  return gif;
}

// The RGB pictures ffmpeg decodes, each picture once where it repeats.
std::vector<std::string> DistinctPictures(const std::string& rgb, size_t picture_bytes) {
  std::vector<std::string> pictures;
  for (size_t at = 0; at + picture_bytes <= rgb.size(); at += picture_bytes) {
    std::string picture = rgb.substr(at, picture_bytes);
    if (pictures.empty() || pictures.back() != picture) pictures.push_back(std::move(picture));
  }
  return pictures;
}

std::string FfmpegRgb(const fs::path& file) {
  const CommandResult run = RunCommand({"ffmpeg", "-v", "error", "-i", file.string(), "-f",
                                        "rawvideo", "-pix_fmt", "rgb24", "-fps_mode",
                                        "passthrough", "-"});
  EXPECT_EQ(run.exit_code, 0) << file << ": " << run.standard_error;
  return run.standard_output;
}

// The chunks of each type in the frame records of an FLI or FLC.
struct ChunkCounts {
  size_t records = 0;
  size_t palettes = 0;  // FLI's 64-level and FLC's 256-level colour chunks
};
ChunkCounts CountChunks(const std::string& file) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  ChunkCounts counts;
  for (size_t at = 128; at + 16 <= file.size();) {
    const uint32_t size = playback::ReadU32(bytes + at);
    if (size < 16 || size > file.size() - at) break;
    ++counts.records;
    size_t chunk = at + 16;
    for (uint16_t k = 0; k < playback::ReadU16(bytes + at + 6) && chunk + 6 <= at + size; ++k) {
      const uint16_t type = playback::ReadU16(bytes + chunk + 4);
      counts.palettes += type == 4 || type == 11;
      chunk += std::max<uint32_t>(6, playback::ReadU32(bytes + chunk));
    }
    at += size;
  }
  return counts;
}

size_t FilesIn(const fs::path& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Every cut of a small real GIF and of a PNG, GIF headers alone, no picture and huge claims: exit
// 0 with the whole frames there are, or 1 with one line and no file, never a signal.
TEST(Img2fliGif, DamagedInputsEndInAMessageNeverASignal) {
  const TempFolder work;
  const fs::path& w = work.path();
  const std::string gif = Bytes(FfmpegGif(w, "tiny.gif", "16x12", 10, "0.5", 16));
  ASSERT_GT(gif.size(), 800u);
  const CommandResult png_made = RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                             "testsrc2=s=8x6:d=0.1", "-frames:v", "1",
                                             (w / "tiny.png").string()});
  ASSERT_EQ(png_made.exit_code, 0) << png_made.standard_error;
  const std::string png = Bytes(w / "tiny.png");
  fs::create_directory(w / "in");
  const fs::path input = w / "in" / "input";
  const fs::path out = w / "in" / "out.flc";

  struct Outcome {
    int exit_code;
    std::string message;
  };
  auto convert = [&](const std::string& bytes) {
    WriteBytes(input, bytes);
    const CommandResult run = Img2fli({input.string(), out.string()});
    const Outcome outcome{run.exit_code, run.standard_error};
    const bool written = fs::exists(out);
    EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1)
        << bytes.size() << " bytes: exit " << run.exit_code << " " << run.standard_error;
    EXPECT_LE(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
    if (run.exit_code == 1) {
      EXPECT_EQ(run.standard_error.rfind("img2fli: ", 0), 0u) << run.standard_error;
      EXPECT_EQ(FilesIn(w / "in"), 1u) << bytes.size() << " bytes: something was left";
    } else {
      EXPECT_TRUE(written) << bytes.size() << " bytes";
    }
    fs::remove(out);
    return outcome;
  };

  size_t mended = 0;
  for (size_t cut = 0; cut < gif.size(); ++cut) {
    const Outcome outcome = convert(gif.substr(0, cut));
    if (outcome.exit_code == 0) {
      ++mended;
      EXPECT_TRUE(outcome.message.find(" ends inside frame ") != std::string::npos ||
                  outcome.message.find(" without the GIF's end mark") != std::string::npos)
          << cut << ": " << outcome.message;
    }
  }
  EXPECT_GT(mended, 0u);  // the cuts after frame 1
  for (size_t cut = 0; cut < png.size(); ++cut) EXPECT_EQ(convert(png.substr(0, cut)).exit_code, 1);

  // The screen's sides at bytes 6 and 8; the first frame's description after the global colours
  // and the graphic control extension.
  const size_t colours = 3u << ((static_cast<uint8_t>(gif[10]) & 7) + 1);
  const size_t description = 6 + 7 + colours + 8 + 19;  // ffmpeg writes the loop extension first
  ASSERT_EQ(gif[description], ',') << "no image description where ffmpeg puts it";
  auto with_sides = [&](size_t at, unsigned width, unsigned height) {
    std::string changed = gif;
    PutU16(changed, at, width);
    PutU16(changed, at + 2, height);
    return changed;
  };
  std::string no_frames = gif.substr(0, 6 + 7 + colours);
  no_frames += ';';
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"GIF89a", "not a GIF that can be read"},
      {"GIF87a", "not a GIF that can be read"},
      {no_frames, "a GIF without frames"},
      {with_sides(6, 0, 0), "is 0 x 0 pixels"},
      {with_sides(6, 60000, 60000), "is 60000 x 60000 pixels"},
      {with_sides(description + 5, 60000, 60000), "frame 1 claims 60000 x 60000 pixels"},
  };
  for (const auto& [bytes, message] : refused) {
    const Outcome outcome = convert(bytes);
    EXPECT_EQ(outcome.exit_code, 1) << message;
    EXPECT_NE(outcome.message.find(message), std::string::npos) << outcome.message;
  }
}

// A GIF lacking its trailer keeps every frame; one cut inside a frame keeps those before it.
TEST(Img2fliGif, AGifCutShortIsMendedWithItsWholeFrames) {
  const TempFolder work;
  const fs::path& w = work.path();
  const fs::path whole = FfmpegGif(w, "whole.gif", "64x48", 10, "1", 64);
  const std::string bytes = Bytes(whole);
  const size_t picture_bytes = 64 * 48 * 3;
  const std::vector<std::string> frames = DistinctPictures(FfmpegRgb(whole), picture_bytes);
  ASSERT_EQ(frames.size(), 10u);

  WriteBytes(w / "no_trailer.gif", bytes.substr(0, bytes.size() - 1));
  const CommandResult no_trailer =
      Img2fli({(w / "no_trailer.gif").string(), (w / "no_trailer.flc").string()});
  EXPECT_EQ(no_trailer.exit_code, 0);
  EXPECT_EQ(no_trailer.standard_error,
            "img2fli: " + (w / "no_trailer.gif").string() +
                " ends after frame 10 without the GIF's end mark; its 10 frames are kept, and the "
                "ring frame made for them\n");
  std::vector<std::string> shown = DistinctPictures(FfmpegRgb(w / "no_trailer.flc"), picture_bytes);
  ASSERT_EQ(shown.size(), 11u);  // and the ring frame
  shown.pop_back();
  EXPECT_TRUE(shown == frames);

  // Cut inside one of its last frames (frame 1, whole, takes most of the file).
  WriteBytes(w / "cut.gif", bytes.substr(0, bytes.size() - 100));
  const CommandResult cut = Img2fli({(w / "cut.gif").string(), (w / "cut.flc").string()});
  EXPECT_EQ(cut.exit_code, 0);
  const std::string prefix = "img2fli: " + (w / "cut.gif").string() + " ends inside frame ";
  ASSERT_EQ(cut.standard_error.rfind(prefix, 0), 0u) << cut.standard_error;
  const size_t ended_in = std::stoul(cut.standard_error.substr(prefix.size()));
  EXPECT_EQ(cut.standard_error, prefix + std::to_string(ended_in) +
                                    "; the frames before it are kept, and the ring frame made "
                                    "for them\n");
  shown = DistinctPictures(FfmpegRgb(w / "cut.flc"), picture_bytes);
  ASSERT_GT(ended_in, 1u);
  ASSERT_EQ(shown.size(), ended_in);  // the whole frames and the ring frame
  shown.pop_back();
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), frames.begin()));
}

// ffmpeg's 30 fps GIF: 120 frames of the colours one palettegen chose, so one palette chunk in
// the whole FLC and FLI, and Pillow, which keeps frame 1's palette, shows every frame right.
TEST(Img2fliGif, OnePaletteWhenAllColoursFit) {
  const TempFolder work;
  const fs::path& w = work.path();
  const fs::path gif = FfmpegGif(w, "t30.gif", "96x72", 30, "4", 256);
  const std::vector<std::string> frames = DistinctPictures(FfmpegRgb(gif), 96 * 72 * 3);
  ASSERT_EQ(frames.size(), 120u);
  const fs::path flc = w / "t30.flc";
  const CommandResult run = Img2fli({gif.string(), flc.string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const ChunkCounts counts = CountChunks(Bytes(flc));
  EXPECT_GT(counts.records, frames.size());
  EXPECT_EQ(counts.palettes, 1u);
  const CommandResult pillow =
      RunCommand({"/usr/bin/python3", IMG2FLI_GIF_CASES, "frames", flc.string()});
  ASSERT_EQ(pillow.exit_code, 0) << pillow.standard_error;
  std::vector<std::string> in_pillow = DistinctPictures(pillow.standard_output, 96 * 72 * 3);
  ASSERT_FALSE(in_pillow.empty());
  if (in_pillow.back() == frames.front()) in_pillow.pop_back();  // the ring frame, if shown
  EXPECT_TRUE(in_pillow == frames) << in_pillow.size() << " pictures of " << frames.size();

  // PNG frames too: three of 40 colours each.
  const CommandResult pngs = RunCommand({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc2=s=320x200:d=0.3:r=10", "-vf",
                                         "split[a][b];[a]palettegen=max_colors=40[p];[b][p]paletteuse",
                                         (w / "%02d.png").string()});
  ASSERT_EQ(pngs.exit_code, 0) << pngs.standard_error;
  const CommandResult fli = Img2fli({(w / "01.png").string(), (w / "02.png").string(),
                                     (w / "03.png").string(), (w / "pngs.fli").string()});
  ASSERT_EQ(fli.exit_code, 0) << fli.standard_error;
  EXPECT_EQ(CountChunks(Bytes(w / "pngs.fli")).palettes, 1u);

  // A palette of its own for each frame, more colours than 256 together: palettes change.
  const fs::path many = w / "many.gif";
  const CommandResult made = RunCommand(
      {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "mandelbrot=s=64x48:r=10", "-t", "1", "-vf",
       "format=rgb24,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1",
       many.string()});
  ASSERT_EQ(made.exit_code, 0) << made.standard_error;
  const fs::path many_flc = w / "many.flc";
  ASSERT_EQ(Img2fli({many.string(), many_flc.string()}).exit_code, 0);
  EXPECT_GT(CountChunks(Bytes(many_flc)).palettes, 1u);
  std::vector<std::string> shown = DistinctPictures(FfmpegRgb(many_flc), 64 * 48 * 3);
  if (!shown.empty()) shown.pop_back();
  EXPECT_TRUE(shown == DistinctPictures(FfmpegRgb(many), 64 * 48 * 3));
}

// A GIF whose frame 1 covers the screen and is put back: the black screen from before it shows
// next, a colour no frame drew, which the one palette must hold (found by fuzzing).
TEST(Img2fliGif, OnePaletteHoldsTheBlackAFramePutBackLeaves) {
  const TempFolder work;
  const fs::path gif = PELVANO_FUZZ_CRASHES "/picture_readers-frame-1-put-back-to-black.gif";
  const fs::path flc = work.path() / "out.flc";
  const CommandResult run = Img2fli({gif.string(), flc.string()});
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;  // it ends inside frame 3
  std::vector<std::string> pictures = DistinctPictures(FfmpegRgb(flc), 12 * 9 * 3);
  ASSERT_EQ(pictures.size(), 3u);  // frame 1, black, and frame 1 again in the ring frame
  EXPECT_EQ(pictures[1], std::string(12 * 9 * 3, '\0'));
  EXPECT_EQ(CountChunks(Bytes(flc)).palettes, 1u);
}

TEST(Img2fliGif, StandardOutputAndTheFormatAsked) {
  const TempFolder work;
  const fs::path& w = work.path();
  const fs::path gif = FfmpegGif(w, "a.gif", "32x24", 10, "0.5", 32);
  for (const std::string format : {"flc", "fli"}) {
    SCOPED_TRACE(format);
    const fs::path named = w / ("named." + format);
    const fs::path source = format == "fli" ? fs::path(PELVANO_ANIMATIONS_DIR "/BOUNCE.FLI") : gif;
    ASSERT_EQ(Img2fli({source.string(), named.string()}).exit_code, 0);
    const CommandResult piped = RunCommand(
        {"sh", "-c",
         "\"$0\" " + std::string(format == "fli" ? "--format fli " : "") + "\"$1\" - > \"$2\"",
         IMG2FLI_PATH, source.string(), (w / "piped").string()});
    ASSERT_EQ(piped.exit_code, 0) << piped.standard_error;
    EXPECT_TRUE(Bytes(w / "piped") == Bytes(named));
  }
  // Any name, with --format.
  ASSERT_EQ(Img2fli({"--format", "flc", gif.string(), (w / "anim.bin").string()}).exit_code, 0);
  EXPECT_TRUE(Bytes(w / "anim.bin") == Bytes(w / "named.flc"));
}

// --ms for an FLI in jiffies: a frame time under half a jiffy would be the format's speed 0.
TEST(Img2fliGif, AnFliFrameTimeNeverRoundsToZero) {
  const TempFolder work;
  const fs::path& w = work.path();
  const fs::path gif = FfmpegGif(w, "a.gif", "320x200", 10, "0.3", 32);
  const fs::path fli = w / "a.fli";
  const CommandResult fast = Img2fli({"--ms", "7", gif.string(), fli.string()});
  ASSERT_EQ(fast.exit_code, 0);
  EXPECT_EQ(fast.standard_error.rfind(
                "img2fli: --ms 7 is less than half a jiffy (1/70 s) and an FLI counts in jiffies: "
                "each frame gets 1 jiffy (14 ms)\n",
                0),
            0u)
      << fast.standard_error;
  const std::string bytes = Bytes(fli);
  EXPECT_EQ(playback::ReadU16(reinterpret_cast<const uint8_t*>(bytes.data()) + 16), 1u);
  for (const auto& [ms, jiffies] : std::vector<std::pair<std::string, unsigned>>{{"0", 0}, {"8", 1}}) {
    const CommandResult run = Img2fli({"--ms", ms, gif.string(), fli.string()});
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error.find("jiffy"), std::string::npos) << run.standard_error;
    const std::string again = Bytes(fli);
    EXPECT_EQ(playback::ReadU16(reinterpret_cast<const uint8_t*>(again.data()) + 16), jiffies);
  }
}

}  // namespace
}  // namespace tools_test
