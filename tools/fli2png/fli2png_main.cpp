// fli2png FILE OUTDIR: plays FILE once with pelvano's own player on a headless machine and writes
// the picture of every frame record read as OUTDIR/0001.png, 0002.png, ... (as many digits as the
// largest record number needs). OUTDIR "-" writes nothing. Exit 0 after the ring frame; 1 when FILE
// cannot be opened, is not a regular file or is not an animation the player accepts, and when it is
// cut short (after the pictures before the record it ends in).
//
// fli2png --frame N [--size S] FILE OUT.png, fli2png --size S FILE OUT.png: one picture, frame
// record N or the one with the most colours, at its own size and colours or scaled to fit S x S;
// what the thumbnailer entry runs for file managers. Exit 0 once it is written.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/standard_streams.h"
#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/header_facts.h"
#include "tools/fli2png/indexed_png_writer.h"
#include "tools/fli2png/most_colourful_frame.h"
#include "tools/fli2png/picture_names.h"
#include "tools/fli2png/png_export_pool.h"
#include "tools/fli2png/still_picture.h"
#include "tools/output_file/output_file.h"
#include "tools/progress_line/progress_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

constexpr const char* kProgram = "fli2png";
constexpr long kMaxSide = 4096;

constexpr const char* kUsage =
    "Usage: fli2png FILE OUTDIR\n"
    "  or:  fli2png [--frame N] [--size S] FILE OUT.png\n"
    "Plays FILE once with pelvano's own player, without real-time waits, and writes the picture\n"
    "of every frame record read as OUTDIR/0001.png, 0002.png, ... (8-bit indexed, the\n"
    "animation's palette; as many digits as the last record's number needs, at least 4, so\n"
    "that the names sort in frame order). OUTDIR - writes nothing.\n"
    "With --frame or --size: one picture, as OUT.png (- for standard output).\n"
    "\n"
    "  --frame N          the picture of frame record N (1 for the first); by default the one\n"
    "                     with the most colours\n"
    "  --size S           scaled to fit S x S pixels (1 to 4096), in RGB: a 320 x 200 picture\n"
    "                     at the 4:3 of the screen it was made for, any other at square pixels\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "A file that lacks only its ring frame is whole. With standard error on a terminal, long\n"
    "work shows its progress there.\n"
    "\n"
    "Exit status: 0; 1 when FILE cannot be played, is cut short or a picture cannot be written;\n"
    "2 for a misused option.\n";

enum Option : int { kFrame = 256, kSize, kHelp, kVersion };

constexpr option kOptions[] = {
    {"frame", required_argument, nullptr, kFrame},
    {"size", required_argument, nullptr, kSize},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The exit code of a playback that did not go as asked, with its message on standard error.
// `frames`: the header's frames 1 to N, after which only the ring frame may be missing.
int ExitCodeOf(const std::string& file, const fli2png::RenderOutcome& outcome, uint32_t frames) {
  if (fli2png::LacksOnlyRingFrame(outcome, frames)) return 0;
  switch (outcome.result) {
    case fli2png::RenderResult::Played:
      return 0;
    case fli2png::RenderResult::NotPlayed:
      std::cerr << "fli2png: " << file << " is not an FLI or FLC animation that pelvano plays\n";
      return kExitFailure;
    case fli2png::RenderResult::Refused:
      std::cerr << "fli2png: " << file << ": " << outcome.error_output << '\n';
      return kExitFailure;
    case fli2png::RenderResult::CutShort:
      std::cerr << "fli2png: " << file << ": the file ends inside frame " << outcome.cut_short_at
                << '\n';
      return kExitFailure;
    case fli2png::RenderResult::RunError:
      std::cerr << outcome.error_output;
      return outcome.exit_code;
    case fli2png::RenderResult::Stopped:
      return kExitFailure;  // a write error, reported where it happened
    case fli2png::RenderResult::Failed:
      std::cerr << "fli2png: " << outcome.error_output;
      return kExitFailure;
  }
  return kExitFailure;
}

// False, with the reason on standard error, when the file cannot be played at all.
bool Opened(const std::string& file, const fli2png::CheckedFile& checked) {
  if (checked.problem().empty()) return true;
  std::cerr << "fli2png: cannot open " << file << ": " << checked.problem() << '\n';
  return false;
}

// Makes OUTDIR and the folders above it as needed; the reason when it cannot be a folder.
std::optional<std::string> ProblemMakingFolder(const std::string& out_dir) {
  if (out_dir.empty()) return std::strerror(ENOENT);
  std::error_code error;
  const fs::file_status status = fs::status(out_dir, error);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) return std::nullopt;
    return fs::is_regular_file(status) ? "it is a file" : "it is not a folder";
  }
  fs::create_directories(out_dir, error);
  if (error) return error.message();
  return std::nullopt;
}

int Run(const std::string& file, const std::string& out_dir) {
  const fli2png::CheckedFile checked(file);
  if (!Opened(file, checked)) return kExitFailure;
  const bool write_pictures = out_dir != "-";
  const std::optional<fli2png::HeaderFacts> facts = fli2png::ReadHeaderFacts(file);
  const int digits = fli2png::PictureNameDigits(facts ? facts->RecordCount() : 0);

  std::optional<std::string> folder_problem;
  std::optional<fli2png::PngExportPool> pool;  // made for the size of the first picture
  uint32_t last_record = 0;
  progress_line::ProgressLine progress(kProgram, facts ? facts->RecordCount() : 0);
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& frame) {
        progress.Done(frame.record_number);
        if (!write_pictures) return true;
        if (!pool) {
          // Only now, with a picture to put in it: a file that is no animation leaves no folder.
          folder_problem = ProblemMakingFolder(out_dir);
          if (folder_problem) return false;
          pool.emplace(out_dir, digits, frame.width, frame.height);
        }
        last_record = frame.record_number;
        return pool->Submit(frame.record_number, frame.pixels, frame.width, frame.height,
                            *frame.colours);
      });
  if (folder_problem) {
    std::cerr << "fli2png: cannot create " << out_dir << ": " << *folder_problem << '\n';
    return kExitFailure;
  }
  // Every picture handed over is on disk before the program says how the playback ended.
  const std::optional<std::string> write_error = pool ? pool->Finish() : std::nullopt;
  progress.Clear();
  if (write_error) {
    std::cerr << "fli2png: cannot write " << *write_error << '\n';
    return kExitFailure;
  }
  if (pool) {
    if (const auto notice = fli2png::OlderPicturesNotice(out_dir, digits, last_record)) {
      std::cerr << "fli2png: " << *notice << '\n';
    }
  }
  return ExitCodeOf(file, outcome, facts ? facts->FramesPlayed() : 0);
}

// The PNG file of one picture: indexed at its own size, or scaled in RGB.
std::vector<uint8_t> PngFileOf(const fli2png::StillPicture& picture, std::optional<int> side) {
  if (side) {
    const fli2png::PictureSize size = fli2png::FitInSquare(picture.width, picture.height, *side);
    return fli2png::RgbPngFile(fli2png::ScaledRgb(picture, size), size);
  }
  fli2png::IndexedPngEncoder encoder;
  const std::span<const uint8_t> file = encoder.Encode(
      picture.pixels, picture.width, picture.height, fli2png::PngPaletteOf(picture.colours));
  return {file.begin(), file.end()};
}

// One picture: record `frame`, or the one with the most colours (MostColourfulFrame), written
// whole or not at all.
int RunStill(const std::string& file, const std::string& out_png, std::optional<uint32_t> frame,
             std::optional<int> side) {
  const fli2png::CheckedFile checked(file);
  if (!Opened(file, checked)) return kExitFailure;
  std::optional<output_file::OutputFile> out;
  try {
    out.emplace(out_png);
  } catch (const std::exception& error) {
    std::cerr << "fli2png: cannot write " << out_png << ": " << error.what() << '\n';
    return kExitFailure;
  }
  if (out->replaced() && checked.IsSameFile(*out->replaced())) {
    std::cerr << "fli2png: cannot write " << out_png << ": it is the animation being read\n";
    return kExitFailure;
  }
  if (out->names_a_file() && !output_file::HasEnding(out_png, ".png")) {
    std::cerr << "fli2png: warning: " << out_png
              << " does not end in .png; the picture written there is a PNG\n";
  }
  const std::optional<fli2png::HeaderFacts> facts = fli2png::ReadHeaderFacts(file);
  const uint32_t frames = facts ? facts->FramesPlayed() : 0;

  std::optional<fli2png::StillPicture> chosen;
  fli2png::MostColourfulFrame most_colourful;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& shown) {
        if (!frame) {
          most_colourful.Consider(shown);
          return !most_colourful.Settled();
        }
        if (shown.record_number != *frame) return true;
        chosen = fli2png::StillPicture::Of(shown);
        return false;  // no need to play on
      });
  const bool played = outcome.result == fli2png::RenderResult::Played ||
                      fli2png::LacksOnlyRingFrame(outcome, frames);
  if (frame && !chosen && played) {
    std::cerr << "fli2png: " << file << " has " << outcome.frames_shown
              << " frame records; there is no frame " << *frame << '\n';
    return kExitFailure;
  }
  // A preview is made of the frames there are, also when the file is cut short after them.
  const bool previewed = outcome.result == fli2png::RenderResult::Played ||
                         outcome.result == fli2png::RenderResult::Stopped ||
                         outcome.result == fli2png::RenderResult::CutShort;
  if (!frame && previewed) chosen = std::move(most_colourful.chosen());
  if (!chosen) return ExitCodeOf(file, outcome, frames);

  try {
    out->Write(PngFileOf(*chosen, side));
    out->Commit();
  } catch (const std::exception& error) {
    std::cerr << "fli2png: cannot write " << out_png << ": " << error.what() << '\n';
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  std::optional<uint32_t> frame;
  std::optional<int> side;
  int result = 0;
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kFrame: {
        long number = 0;
        if (!platform::ParseNumber(optarg, 1, UINT32_MAX, number)) {
          return platform::ReportMisuse(
              kProgram, "--frame takes a frame record from 1 on, not '" + std::string(optarg) + "'");
        }
        frame = static_cast<uint32_t>(number);
        break;
      }
      case kSize: {
        long pixels = 0;
        if (!platform::ParseNumber(optarg, 1, kMaxSide, pixels)) {
          return platform::ReportMisuse(
              kProgram, "--size takes a number of pixels from 1 to 4096, not '" +
                            std::string(optarg) + "'");
        }
        side = static_cast<int>(pixels);
        break;
      }
      case kHelp:
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  const bool still = frame || side;
  if (argc - optind > 2) {
    return platform::ReportMisuse(
        kProgram, "too many arguments ('" + std::string(argv[optind + 2]) + "' after FILE and " +
                      (still ? "OUT.png" : "OUTDIR") + ")");
  }
  if (argc - optind != 2) {
    return platform::ReportMisuse(kProgram, still ? "needs FILE and OUT.png" : "needs FILE and OUTDIR");
  }
  const std::string out = argv[optind + 1];
  if (!still && (output_file::HasEnding(out, ".png") || output_file::HasEnding(out, ".gif")) &&
      !fs::is_directory(out)) {
    // A folder named like a picture is seldom what was meant.
    return platform::ReportMisuse(
        kProgram, "OUTDIR '" + out + "' is named as a picture, but FILE OUTDIR writes a folder of "
                  "them; for one picture give --frame N (that frame) or --size S (the most "
                  "colourful frame, scaled), or name an existing folder");
  }
  try {
    if (still) return RunStill(argv[optind], argv[optind + 1], frame, side);
    return Run(argv[optind], argv[optind + 1]);
  } catch (const std::exception& error) {
    std::cerr << "fli2png: " << error.what() << '\n';
    return kExitFailure;
  }
}
