// pelvano: without FILE the DOS flow (intro, menu) in the current folder; with FILEs, direct
// play of each.
#include <getopt.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/hosts/host_choice.h"
#include "platform/standard_streams.h"
#include "player/direct_play.h"
#include "player/player_main.h"

namespace {

constexpr const char* kProgram = "pelvano";

constexpr const char* kUsage =
    "Usage: pelvano [OPTION]... [FILE]...\n"
    "Plays FLI animations (320 x 200, 256 colours) as a PC with a VGA showed them, and FLC\n"
    "animations of any size.\n"
    "\n"
    "Without FILE: the intro OXTA.DAT, then the menu, in the current folder, whose PELVANO.CFG\n"
    "(written by pelvano-setup) says whether a file is played once or until a key is pressed.\n"
    "With FILEs: each FILE played in turn, then the end; no intro, menu or PELVANO.CFG. During a\n"
    "playback q or Esc ends the program and any other key goes on to the next FILE.\n"
    "\n"
    "  --loop             play each FILE again and again until a key is pressed\n"
    "  --speed JIFFIES    show each frame JIFFIES seventieths of a second (0 to 504), not\n"
    "                     as long as the file says\n"
    "  --terminal         show the program in this terminal, even when there is a display\n"
    "  --window           show the program in a window (needs a display)\n"
    "  --graphics=HOW     in a terminal, draw the picture with HOW: auto (what the terminal\n"
    "                     answers it can draw), kitty, sixel or blocks (half blocks)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when a FILE could not be played; 2 for a misused option.\n";

enum Option : int { kLoop = 256, kSpeed, kTerminal, kWindow, kGraphics, kHelp, kVersion };

constexpr option kOptions[] = {
    {"loop", no_argument, nullptr, kLoop},
    {"speed", required_argument, nullptr, kSpeed},
    {"terminal", no_argument, nullptr, kTerminal},
    {"window", no_argument, nullptr, kWindow},
    {"graphics", required_argument, nullptr, kGraphics},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  player::DirectPlayOptions play;
  platform::HostChoice host = platform::HostChoice::Auto;
  platform::GraphicsChoice graphics = platform::GraphicsChoice::Auto;
  bool play_option = false;
  int result = 0;
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kLoop:
        play.loop = true;
        play_option = true;
        break;
      case kSpeed: {
        long jiffies = 0;
        if (!platform::ParseNumber(optarg, 0, player::kMaxSpeedJiffies, jiffies)) {
          return platform::ReportMisuse(
              kProgram,
              "--speed takes a number of jiffies from 0 to " +
                  std::to_string(player::kMaxSpeedJiffies) + ", not '" + std::string(optarg) + "'");
        }
        play.speed_jiffies = static_cast<uint16_t>(jiffies);
        play_option = true;
        break;
      }
      case kTerminal:
      case kWindow:
        if (!platform::AskForHost(host, result == kTerminal ? platform::HostChoice::Terminal
                                                            : platform::HostChoice::Window)) {
          return platform::ReportMisuse(kProgram, "--terminal and --window exclude each other");
        }
        break;
      case kGraphics:
        if (const auto choice = platform::ParseGraphicsChoice(optarg)) {
          graphics = *choice;
          break;
        }
        return platform::ReportMisuse(kProgram, "--graphics takes auto, kitty, sixel or blocks, not '" +
                                                    std::string(optarg) + "'");
      case kHelp:
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  const std::vector<std::string> files(argv + optind, argv + argc);
  if (files.empty()) {
    if (play_option) return platform::ReportMisuse(kProgram, "--loop and --speed need a FILE");
    return platform::RunOnChosenHost(player::PlayerMain, host, graphics);
  }
  std::vector<std::string> messages;
  const int exit_code =
      platform::RunOnChosenHost([&] { player::DirectPlay(files, play, messages); }, host, graphics);
  for (const std::string& message : messages) std::cerr << kProgram << ": " << message << '\n';
  return exit_code;
}
