// pelvano-setup: the setup flow in the current folder. It takes no file; options only choose
// the host.
#include <getopt.h>

#include <iostream>

#include "platform/command_line.h"
#include "platform/hosts/host_choice.h"
#include "platform/standard_streams.h"
#include "setup/setup_main.h"

namespace {

constexpr const char* kProgram = "pelvano-setup";

constexpr const char* kUsage =
    "Usage: pelvano-setup [OPTION]...\n"
    "Plays the intro OXTA.DAT, asks how pelvano plays a file (1: again and again until a key\n"
    "is pressed, 2: once) and writes the answer into PELVANO.CFG in the current folder.\n"
    "\n"
    "  --terminal         show the program in this terminal, even when there is a display\n"
    "  --window           show the program in a window (needs a display)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n";

// From 256 on, clear of every character code, so the '?' and ':' of getopt_long's errors fall to
// the default case.
enum Option : int { kTerminal = 256, kWindow, kHelp, kVersion };

// The null third member makes getopt_long return the fourth; the closing row of zeros marks the
// end of the table.
constexpr option kOptions[] = {
    {"terminal", no_argument, nullptr, kTerminal},
    {"window", no_argument, nullptr, kWindow},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened, since a new file takes the lowest free descriptor, which could be
  // that of a closed standard stream.
  platform::OpenClosedStandardStreams();
  platform::HostChoice host = platform::HostChoice::Auto;
  int result = 0;
  // There are no short options; the leading colon silences getopt_long's own messages and leaves
  // the wording to ReportMisuse.
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kTerminal:
      case kWindow:
        if (!platform::AskForHost(host, result == kTerminal ? platform::HostChoice::Terminal
                                                            : platform::HostChoice::Window)) {
          return platform::ReportMisuse(kProgram, "--terminal and --window exclude each other");
        }
        break;
      case kHelp:
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  // optind is now at the first argument that is no option; even a lone - is refused, and only the
  // first one is named.
  if (optind < argc) {
    return platform::ReportMisuse(kProgram, "takes no file: '" + std::string(argv[optind]) + "'");
  }
  return platform::RunOnChosenHost(setup::SetupMain, host);
}
