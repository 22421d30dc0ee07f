// img2fli [--speed JIFFIES | --ms MS] INPUT... OUT: makes the FLI or FLC animation OUT (by its
// ending, .fli or .flc) from PNG frames, an animated GIF, or an FLI or FLC (re-encoded, or mended
// when cut short), each frame in the smallest records the format allows and the ring frame
// always written. Exit 0 when OUT was written; 1 when an input cannot be made into it or OUT not
// written (nothing is left then); 2 on a wrong command line.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <string>

#include "platform/command_line.h"
#include "platform/standard_streams.h"
#include "tools/img2fli/conversion.h"
#include "tools/img2fli/frame_timing.h"

namespace {

constexpr const char* kProgram = "img2fli";
constexpr long kMostJiffies = 65535;
constexpr long kMostMs = 1000000;
// The longest --ms whose jiffies, rounded to the nearest, an FLI's 16-bit speed holds.
constexpr long kMostFliMs =
    (kMostJiffies * img2fli::kMsPerSecond + img2fli::kMsPerSecond / 2 - 1) /
    img2fli::kJiffiesPerSecond;

constexpr const char* kUsage =
    "Usage: img2fli [--speed JIFFIES | --ms MS] INPUT... OUT\n"
    "Makes the animation OUT, an FLI (OUT ending in .fli: 320 x 200, colours of 6 bits) or an\n"
    "FLC (.flc: any size up to 4096 x 4096, colours of 8 bits), from INPUT: PNG files, one\n"
    "frame each in the order given; or one animated GIF, its frames and delays; or one FLI or\n"
    "FLC, re-encoded (a file cut short: the frames it holds). Every frame is written in the\n"
    "smallest records the format allows, and the ring frame back to frame 1 is always there.\n"
    "A frame holds 256 colours at the most: reduce them first (ffmpeg's palettegen and\n"
    "paletteuse filters, pngquant).\n"
    "\n"
    "  --speed JIFFIES    every frame JIFFIES seventieths of a second (0 to 65535); for PNG\n"
    "                     frames 5 unless told\n"
    "  --ms MS            every frame MS milliseconds (0 to 1000000); for PNG frames 70\n"
    "                     unless told\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when an input cannot be read or made into OUT, or OUT not written;\n"
    "2 for a misused option.\n";

// Starts above any single character, so that no option's value can be taken for the ':' or '?'
// that getopt_long returns on an error.
enum Option : int { kSpeed = 256, kMs, kHelp, kVersion };

// A null flag pointer makes getopt_long return the entry's last field; the all-zero entry ends the
// table.
constexpr option kOptions[] = {
    {"speed", required_argument, nullptr, kSpeed},
    {"ms", required_argument, nullptr, kMs},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Gives the last four characters in lower case: "Clip.FLC" gives ".flc". A shorter name comes back
// whole and so matches neither ending.
std::string LowerCaseEnding(const std::string& name) {
  std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : name;
  // The character goes in as unsigned char because std::tolower is undefined for negative values
  // other than EOF, which bytes above 127 can be in a plain char.
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending;
}

}  // namespace

// Turns the command line into a ConversionRequest and passes it to Convert. Each misuse returns
// before that call, so a wrong command line starts no conversion.
int main(int argc, char** argv) {
  // Stays ahead of any file opening: on POSIX a new file takes the lowest free descriptor, so with
  // standard error closed, an opened file could get number 2 and receive the messages.
  platform::OpenClosedStandardStreams();
  img2fli::ConversionRequest request;
  int result = 0;
  // The leading ':' keeps getopt_long from printing its own messages and makes it return ':' for a
  // missing argument; that and '?' both end in the default case. There are no short options.
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    long number = 0;
    switch (result) {
      case kSpeed:
        if (!platform::ParseNumber(optarg, 0, kMostJiffies, number)) {
          return platform::ReportMisuse(kProgram, "--speed takes a number of jiffies from 0 to " +
                                                      std::to_string(kMostJiffies) + ", not '" +
                                                      optarg + "'");
        }
        // The range check above makes the cast lossless. When the option is repeated, the last
        // value stands.
        request.speed_jiffies = static_cast<uint32_t>(number);
        break;
      case kMs:
        if (!platform::ParseNumber(optarg, 0, kMostMs, number)) {
          return platform::ReportMisuse(kProgram, "--ms takes a number of milliseconds from 0 to " +
                                                      std::to_string(kMostMs) + ", not '" +
                                                      optarg + "'");
        }
        request.speed_ms = static_cast<uint32_t>(number);
        break;
      case kHelp:
        // Acts as soon as it is met: options before it have been checked, later ones are not
        // looked at, and INPUT and OUT are not needed.
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  // Tests whether each was given, not its value, so "--speed 0 --ms 0" is refused too.
  if (request.speed_jiffies && request.speed_ms) {
    return platform::ReportMisuse(kProgram, "--speed and --ms cannot both be given");
  }
  if (argc - optind < 2) return platform::ReportMisuse(kProgram, "needs INPUT... and OUT");
  // The last operand is OUT and those before it are inputs: for "img2fli a.png b.png out.flc",
  // optind is 1 and argc 4, so the inputs are argv[1] and argv[2].
  request.inputs.assign(argv + optind, argv + argc - 1);
  request.output = argv[argc - 1];
  const std::string ending = LowerCaseEnding(request.output);
  if (ending == ".fli") {
    request.format = img2fli::Format::Fli;
  } else if (ending == ".flc") {
    request.format = img2fli::Format::Flc;
  } else {
    return platform::ReportMisuse(
        kProgram, "OUT must end in .fli or .flc, not '" + request.output + "'");
  }
  // Has to wait until OUT's ending has set the format. The limit works out at 936221 ms: 936221 *
  // 70 + 500 is 65535970, which still gives 65535 jiffies, while 936222 ms would give 65536.
  if (request.format == img2fli::Format::Fli && request.speed_ms && *request.speed_ms > kMostFliMs) {
    return platform::ReportMisuse(kProgram, "--ms for an FLI takes up to " +
                                                std::to_string(kMostFliMs) +
                                                " milliseconds (65535 jiffies), not '" +
                                                std::to_string(*request.speed_ms) + "'");
  }
  return img2fli::Convert(request, std::cerr);
}
