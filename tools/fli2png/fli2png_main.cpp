// fli2png FILE OUTDIR: plays FILE once with pelvano's own player on a headless machine and writes
// the picture of every frame record read as OUTDIR/0001.png, 0002.png, ... OUTDIR "-" writes
// nothing. Exit 0 after the ring frame; 1 when FILE cannot be opened, is not a regular file or is
// not an animation the player accepts, and when it is cut short (after the pictures before the
// record it ends in).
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
#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/png_export_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

constexpr const char* kProgram = "fli2png";

constexpr const char* kUsage =
    "Usage: fli2png FILE OUTDIR\n"
    "Plays FILE once with pelvano's own player, without real-time waits, and writes the picture\n"
    "of every frame record read as OUTDIR/0001.png, 0002.png, ... (8-bit indexed, the\n"
    "animation's palette). OUTDIR - writes nothing.\n"
    "\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when FILE cannot be played, is cut short or a picture cannot be written;\n"
    "2 for a misused option.\n";

enum Option : int { kHelp = 256, kVersion };

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

int Run(const std::string& file, const std::string& out_dir) {
  const fli2png::CheckedFile checked(file);
  if (!checked.problem().empty()) {
    std::cerr << "fli2png: cannot open " << file << ": " << checked.problem() << '\n';
    return kExitFailure;
  }
  const bool write_pictures = out_dir != "-";
  if (write_pictures) fs::create_directories(out_dir);

  std::optional<fli2png::PngExportPool> pool;
  if (write_pictures) pool.emplace(out_dir);
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& frame) {
        return !pool || pool->Submit(frame.record_number, frame.pixels, frame.width,
                                     frame.height, *frame.colours);
      });
  // Every picture handed over is on disk before the program says how the playback ended.
  const std::optional<std::string> write_error = pool ? pool->Finish() : std::nullopt;
  if (write_error) {
    std::cerr << "fli2png: cannot write " << *write_error << '\n';
    return kExitFailure;
  }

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
      return kExitFailure;  // not reached: only a write error stops the playback
    case fli2png::RenderResult::Failed:
      std::cerr << "fli2png: " << outcome.error_output;
      return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  int result = 0;
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kHelp:
        std::cout << kUsage;
        return 0;
      case kVersion:
        platform::PrintVersion(kProgram);
        return 0;
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  if (argc - optind != 2) return platform::ReportMisuse(kProgram, "needs FILE and OUTDIR");
  try {
    return Run(argv[optind], argv[optind + 1]);
  } catch (const std::exception& error) {
    std::cerr << "fli2png: " << error.what() << '\n';
    return kExitFailure;
  }
}
