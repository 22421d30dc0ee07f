// fli2gif FILE OUT.gif [--once] [--speed N]: plays FILE (FLI or FLC) once with pelvano's own
// player on a headless machine and writes what it shows as the animated GIF OUT.gif, looping
// forever unless --once. Exit 0 when the GIF was written; 1 when FILE cannot be played or the GIF
// not written; the run-time error's number when the file is cut short; 2 on a wrong command line.
#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "tools/fli2gif/gif_export.h"

namespace {

constexpr int kExitMisuse = 2;

constexpr const char* kUsage = "usage: fli2gif [--once] [--speed N] FILE OUT.gif\n";
constexpr const char* kHelp =
    "Plays FILE, an FLI or FLC animation, once with pelvano's player and writes what it shows\n"
    "as the animated GIF OUT.gif, with the colours and the pace of the playback.\n"
    "\n"
    "  --once       play the GIF once instead of looping forever\n"
    "  --speed N    show each frame for N seventieths of a second (0 counts as 1) instead of\n"
    "               the speed stored in the file\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n";

int Misuse(const std::string& problem) {
  std::cerr << "fli2gif: " << problem << '\n' << kUsage;
  return kExitMisuse;
}

}  // namespace

int main(int argc, char** argv) {
  enum Option { kOnce = 1, kSpeed, kHelpOption, kVersion };
  const option options[] = {{"once", no_argument, nullptr, kOnce},
                            {"speed", required_argument, nullptr, kSpeed},
                            {"help", no_argument, nullptr, kHelpOption},
                            {"version", no_argument, nullptr, kVersion},
                            {nullptr, 0, nullptr, 0}};
  fli2gif::GifOptions gif_options;
  opterr = 0;
  for (;;) {
    const int index = optind;
    const int choice = getopt_long(argc, argv, "", options, nullptr);
    if (choice == -1) break;
    switch (choice) {
      case kOnce:
        gif_options.loop = false;
        break;
      case kSpeed: {
        char* end = nullptr;
        errno = 0;
        const long jiffies = std::strtol(optarg, &end, 10);
        if (*optarg == '\0' || *end != '\0' || errno != 0 || jiffies < 0 || jiffies > 65535) {
          return Misuse(std::string("--speed takes a number of jiffies from 0 to 65535, not '") +
                        optarg + "'");
        }
        gif_options.jiffies = static_cast<uint16_t>(jiffies);
        break;
      }
      case kHelpOption:
        std::cout << kUsage << '\n' << kHelp;
        return 0;
      case kVersion:
        std::cout << "fli2gif 1.20\n";
        return 0;
      default:
        return Misuse(std::string("unknown option or missing value: ") +
                      (index < argc ? argv[index] : ""));
    }
  }
  if (argc - optind != 2) return Misuse("takes an animation and the GIF to write");
  try {
    const fli2gif::ExportResult result =
        fli2gif::ExportGif(argv[optind], argv[optind + 1], gif_options);
    std::cerr << result.message;
    return result.exit_code;
  } catch (const std::exception& error) {
    std::cerr << "fli2gif: " << error.what() << '\n';
    return 1;
  }
}
