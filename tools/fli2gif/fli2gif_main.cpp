// fli2gif FILE OUT.gif [--once] [--speed N]: plays FILE (FLI or FLC) once with pelvano's own
// player on a headless machine and writes what it shows as the animated GIF OUT.gif, looping
// forever unless --once. Exit 0 when the GIF was written; 1 when FILE cannot be played, ends
// inside one of its frames 1 to N (after writing the GIF of the frames before it), or the GIF
// cannot be written; 2 on a wrong command line.
#include <getopt.h>

#include <exception>
#include <iostream>
#include <string>

#include "platform/command_line.h"
#include "platform/standard_streams.h"
#include "tools/fli2gif/gif_export.h"

namespace {

constexpr int kExitFailure = 1;

constexpr const char* kProgram = "fli2gif";

constexpr const char* kUsage =
    "Usage: fli2gif [OPTION]... FILE OUT.gif\n"
    "Plays FILE, an FLI or FLC animation, once with pelvano's player and writes what it shows\n"
    "as the animated GIF OUT.gif (- for standard output), with the colours of the playback and\n"
    "the pace the file gives: an FLI's speed in jiffies, the format's 1/70 s, as other players\n"
    "and ffmpeg count them (pelvano plays a jiffy as 13.95 ms, as the system it follows does),\n"
    "an FLC's in milliseconds. OUT.gif not ending in .gif is written after a warning. With\n"
    "standard error on a terminal, long work shows its progress there.\n"
    "\n"
    "  --once             play the GIF once instead of looping forever\n"
    "  --speed N          show each frame for N seventieths of a second (0 counts as 1) instead\n"
    "                     of the speed stored in the file\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when FILE cannot be played, is cut short (after the GIF of the frames\n"
    "before the one it ends inside) or the GIF not written; 2 for a misused option.\n";

enum Option : int { kOnce = 256, kSpeed, kHelp, kVersion };

constexpr option kOptions[] = {
    {"once", no_argument, nullptr, kOnce},
    {"speed", required_argument, nullptr, kSpeed},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  fli2gif::GifOptions gif_options;
  int result = 0;
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kOnce:
        gif_options.loop = false;
        break;
      case kSpeed: {
        long jiffies = 0;
        if (!platform::ParseNumber(optarg, 0, 65535, jiffies)) {
          return platform::ReportMisuse(
              kProgram,
              "--speed takes a number of jiffies from 0 to 65535, not '" + std::string(optarg) + "'");
        }
        gif_options.jiffies = static_cast<uint16_t>(jiffies);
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
  if (argc - optind > 2) {
    return platform::ReportMisuse(
        kProgram,
        "too many arguments ('" + std::string(argv[optind + 2]) + "' after FILE and OUT.gif)");
  }
  if (argc - optind != 2) return platform::ReportMisuse(kProgram, "needs FILE and OUT.gif");
  try {
    const fli2gif::ExportResult result_of_export =
        fli2gif::ExportGif(argv[optind], argv[optind + 1], gif_options);
    std::cerr << result_of_export.message;
    return result_of_export.exit_code;
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << '\n';
    return kExitFailure;
  }
}
