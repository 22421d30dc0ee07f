// pelvano: without FILE the DOS flow (intro, menu) in the current folder; with FILEs, direct
// play of each.
#include <getopt.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/hosts/host_choice.h"
#include "platform/standard_streams.h"
#include "player/animation_info.h"
#include "player/direct_play.h"
#include "player/frame_snapshot.h"
#include "player/play_list.h"
#include "player/player_main.h"

namespace {

constexpr const char* kProgram = "pelvano";

// The 504 under --speed is typed by hand, while the check and its message use kMaxSpeedJiffies, so
// a new limit has to be put in here too.
constexpr const char* kUsage =
    "Usage: pelvano [OPTION]... [FILE|FOLDER|-]...\n"
    "  or:  pelvano --info [--json] FILE|FOLDER...\n"
    "Plays FLI animations (320 x 200, 256 colours) as a PC with a VGA showed them, and FLC\n"
    "animations of any size.\n"
    "\n"
    "Without FILE: the intro OXTA.DAT, then the menu, in the current folder, whose PELVANO.CFG\n"
    "(written by pelvano-setup) says whether a file is played once or until a key is pressed.\n"
    "With FILEs: each FILE played in turn, then the end; no intro, menu or PELVANO.CFG. A FOLDER\n"
    "plays the FLI and FLC files in it in name order; - plays an animation from standard input;\n"
    "a file dropped on the window plays at once.\n"
    "\n"
    "Keys during a playback:\n"
    "  Space              pause, go on\n"
    "  . ,                one frame forward, back (pauses)\n"
    "  Right Left         5 seconds forward, back\n"
    "  Home End           the first frame, the last frame\n"
    "  ] [ Backspace      faster, slower (by 1.25), the file's own speed\n"
    "  l f i              loop on or off, full screen (window), the status line on or off\n"
    "  Enter n PgDn       the next file\n"
    "  p PgUp             the previous file\n"
    "  s                  save the frame on the screen as NAME-FRAME.png in this folder\n"
    "  ? h                the keys over the picture\n"
    "  q Esc              end (Esc in full screen: leave full screen)\n"
    "In the window: a click pauses, a double click is full screen, the wheel steps frames.\n"
    "Other keys do nothing.\n"
    "\n"
    "  --loop             play each FILE again and again until the next file is asked for\n"
    "  --loop-list        play the whole list again and again\n"
    "  --fullscreen       start the window full screen\n"
    "  --speed JIFFIES    show each frame JIFFIES jiffies (0 to 504), not as long as the\n"
    "                     file says. pelvano plays a jiffy as the PC timer gave it, 13.95 ms\n"
    "                     (65 timer units, 2.4 % short of the format's 1/70 s that other\n"
    "                     players and the tools count), and speed 0 as one refresh, 13.95 ms\n"
    "  --terminal         show the program in this terminal, even when there is a display\n"
    "  --window           show the program in a window (needs a display)\n"
    "  --graphics=HOW     in a terminal, draw the picture with HOW: auto (what the terminal\n"
    "                     answers it can draw), kitty, sixel or blocks (half blocks)\n"
    "  --info             tell each FILE's (or FOLDER's animations') format, size, frames,\n"
    "                     speed, length as pelvano plays it and at the format's 1/70 s a\n"
    "                     jiffy, ring frame, where it is cut short, palette changes and\n"
    "                     chunks, without playing it\n"
    "  --json             with --info: as a JSON array of one object per FILE, each with the\n"
    "                     same keys (null where a fact does not apply)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when a FILE could not be played (or told, with --info), or a FOLDER holds\n"
    "no animation; 2 for a misused option.\n";

// The values start at 256, above any character code, so they cannot clash with the '?' and ':'
// that getopt_long returns for errors.
enum Option : int {
  kLoop = 256,
  kSpeed,
  kTerminal,
  kWindow,
  kGraphics,
  kHelp,
  kVersion,
  kLoopList,
  kFullScreen,
  kInfo,
  kJson,
};

// With a null flag pointer getopt_long returns the last field, which the switch in main tests. The
// entry of zeros ends the array, so new options go above it.
constexpr option kOptions[] = {
    {"loop", no_argument, nullptr, kLoop},
    {"speed", required_argument, nullptr, kSpeed},
    {"terminal", no_argument, nullptr, kTerminal},
    {"window", no_argument, nullptr, kWindow},
    {"graphics", required_argument, nullptr, kGraphics},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"loop-list", no_argument, nullptr, kLoopList},
    {"fullscreen", no_argument, nullptr, kFullScreen},
    {"info", no_argument, nullptr, kInfo},
    {"json", no_argument, nullptr, kJson},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Reads all the options first, then takes one of three ways: --info writes facts and returns, no
// FILE runs PlayerMain, and FILEs run DirectPlay. Checks that involve more than one option mostly
// wait until the loop is over, so that the order on the command line does not matter.
int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  player::DirectPlayOptions play;
  platform::HostChoice host = platform::HostChoice::Auto;
  platform::GraphicsChoice graphics = platform::GraphicsChoice::Auto;
  // Set by the options that matter only to direct play. After the loop it lets them be refused
  // with --info or without a FILE. --terminal, --window and --graphics leave it alone, because
  // they apply to the menu flow as well.
  bool play_option = false;
  bool info = false;
  bool json = false;
  int result = 0;
  // The string names no short options. Its leading colon keeps getopt_long from printing messages
  // of its own and makes it return ':' for a missing argument, apart from '?' for an unknown
  // option.
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (result) {
      case kLoop:
        play.loop = true;
        play_option = true;
        break;
      case kSpeed: {
        long jiffies = 0;
        // The upper bound also keeps the value within uint16_t for the cast below.
        if (!platform::ParseNumber(optarg, 0, player::kMaxSpeedJiffies, jiffies)) {
          return platform::ReportMisuse(
              kProgram,
              "--speed takes a number of jiffies from 0 to " +
                  std::to_string(player::kMaxSpeedJiffies) + ", not '" + std::string(optarg) + "'");
        }
        // Storing 0 is not the same as storing nothing: an empty optional means each file's own
        // speed, while 0 asks for one frame a refresh.
        play.speed_jiffies = static_cast<uint16_t>(jiffies);
        play_option = true;
        break;
      }
      case kLoopList:
        play.loop_list = true;
        play_option = true;
        break;
      case kFullScreen:
        play.full_screen = true;
        play_option = true;
        break;
      case kInfo:
        info = true;
        break;
      case kJson:
        json = true;
        break;
      case kTerminal:
      case kWindow:
        // Both options share this case, and result still tells which one was given. The choice is
        // collected in host across the loop, which is how a second, different one can be noticed.
        if (!platform::AskForHost(host, result == kTerminal ? platform::HostChoice::Terminal
                                                            : platform::HostChoice::Window)) {
          return platform::ReportMisuse(kProgram, "--terminal and --window exclude each other");
        }
        break;
      case kGraphics:
        if (const auto choice = platform::ParseGraphicsChoice(optarg)) {
          graphics = *choice;
          // Leaves the switch, so the misuse report below is reached only when the word was not
          // recognised.
          break;
        }
        return platform::ReportMisuse(kProgram, "--graphics takes auto, kitty, sixel or blocks, not '" +
                                                    std::string(optarg) + "'");
      case kHelp:
        // Acts as soon as it is met: options after it are not looked at, but a misused one before
        // it is reported instead.
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        // Takes both '?' and ':'; result is passed on so that the message can tell them apart.
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  // When the loop ends, optind is the index of the first argument that is not an option. A lone
  // "-" counts as such an argument, so standard input arrives here like a file name.
  const std::vector<std::string> arguments(argv + optind, argv + argc);
  // Tested after the loop, so --json --info works as well as --info --json.
  if (json && !info) return platform::ReportMisuse(kProgram, "--json goes with --info");
  // Returns before a host is started, so the host and graphics choices have no effect here.
  if (info) {
    if (play_option) return platform::ReportMisuse(kProgram, "--info plays nothing");
    if (arguments.empty()) return platform::ReportMisuse(kProgram, "--info needs a FILE");
    const bool all_told = player::WriteAnimationInfo(
        arguments, json ? player::InfoStyle::Json : player::InfoStyle::Text, std::cout);
    std::cout.flush();
    return all_told ? 0 : player::kExitFileNotPlayed;
  }
  // An empty argument list means the menu flow, which has no use for the direct play options, so
  // they are refused rather than passed over in silence.
  if (arguments.empty()) {
    if (play_option) {
      return platform::ReportMisuse(kProgram,
                                    "--loop, --loop-list, --fullscreen and --speed need a FILE");
    }
    return platform::RunOnChosenHost(player::PlayerMain, host, graphics);
  }
  std::vector<std::string> messages;
  // Shares messages with DirectPlay below, so what is said about folders is printed ahead of what
  // is said about single files.
  const std::vector<std::string> files = player::ExpandFolders(arguments, messages);
  // With nothing left to play no host is started, and the messages can be written at once.
  if (files.empty()) {
    for (const std::string& message : messages) std::cerr << kProgram << ": " << message << '\n';
    return player::kExitFileNotPlayed;
  }
  // Gives the s key its action. DirectPlay knows only the function object, and without one it
  // tells the person that pictures cannot be saved.
  play.save_picture = player::SaveShownPicture;
  // The lambda holds files, play and messages by reference. They are locals of main declared
  // before this call, so they outlast it, and the lines DirectPlay adds can be read afterwards.
  const int exit_code =
      platform::RunOnChosenHost([&] { player::DirectPlay(files, play, messages); }, host, graphics);
  // Printed only after the host has returned. The messages also decide the exit code: one good
  // file and one folder without animations give exit_code 0 and one message, so the program
  // returns 1. A nonzero exit_code is passed on unchanged.
  for (const std::string& message : messages) std::cerr << kProgram << ": " << message << '\n';
  // A folder without animations fails the run, as a file that cannot be played does.
  return exit_code == 0 && !messages.empty() ? player::kExitFileNotPlayed : exit_code;
}
