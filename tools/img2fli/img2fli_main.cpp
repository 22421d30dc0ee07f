// img2fli [--speed JIFFIES | --ms MS] [--format fli|flc] INPUT... OUT: makes the FLI or FLC
// animation OUT (by --format, else by its ending, .fli or .flc; "-", standard output, is an FLC
// unless told) from PNG frames, an animated GIF, or an FLI or FLC (re-encoded, or mended
// when cut short), each frame in the smallest records the format allows and the ring frame
// always written. Exit 0 when OUT was written; 1 when an input cannot be made into it or OUT not
// written (nothing is left then); 2 on a wrong command line.
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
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

// The limits in this text are typed by hand, so a change to kMostJiffies or kMostMs has to be made
// here too.
constexpr const char* kUsage =
    "Usage: img2fli [--speed JIFFIES | --ms MS] [--format fli|flc] INPUT... OUT\n"
    "Makes the animation OUT, an FLI (OUT ending in .fli: 320 x 200, colours of 6 bits) or an\n"
    "FLC (.flc: any size up to 4096 x 4096, colours of 8 bits), from INPUT: PNG files, one\n"
    "frame each in the order given; or one animated GIF, its frames and delays (a GIF cut\n"
    "short: its whole frames); or one FLI or FLC, re-encoded (a file cut short: the frames it\n"
    "holds). Every frame is written in the smallest records the format allows, and the ring\n"
    "frame back to frame 1 is always there. When all the frames' colours fit in 256, the whole\n"
    "animation has one palette. A frame holds 256 colours at the most: reduce them first\n"
    "(ffmpeg's palettegen and paletteuse filters, pngquant). OUT - is standard output.\n"
    "An FLI's frame time is in jiffies, the format's 1/70 s, as other players and ffmpeg\n"
    "count it (pelvano plays a jiffy as 13.95 ms, as the system it follows does).\n"
    "\n"
    "  --speed JIFFIES    every frame JIFFIES seventieths of a second (0 to 65535); for PNG\n"
    "                     frames 5 unless told\n"
    "  --ms MS            every frame MS milliseconds (0 to 1000000), for an FLI rounded to\n"
    "                     the nearest jiffy (1 at the least); for PNG frames 70 unless told\n"
    "  --format fli|flc   write this format, whatever OUT's name (- is an FLC unless told)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0; 1 when an input cannot be read or made into OUT, or OUT not written;\n"
    "2 for a misused option.\n";

// Numbered from 256, above any character, so that no option can be taken for the ':' or '?' that
// getopt_long returns on an error.
enum Option : int { kSpeed = 256, kMs, kFormat, kHelp, kVersion };

// With a null flag pointer getopt_long returns the entry's last member, the value the switch in
// main tests. The entry of zeros ends the table and has to stay last.
constexpr option kOptions[] = {
    {"speed", required_argument, nullptr, kSpeed},
    {"ms", required_argument, nullptr, kMs},
    {"format", required_argument, nullptr, kFormat},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The lambda takes an unsigned char because std::tolower is undefined for a negative value other
// than EOF, which a plain char above 127 can be.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Four characters are the length of ".fli" and ".flc": "Clip.FLC" gives ".flc". A shorter name
// comes back whole, since substr would otherwise start before its beginning.
std::string LowerCaseEnding(const std::string& name) {
  return LowerCase(name.size() >= 4 ? name.substr(name.size() - 4) : name);
}

}  // namespace

// Options are only collected in the loop. What depends on two of them, or on OUT's format, is
// checked after it, because options may come in any order.
int main(int argc, char** argv) {
  platform::OpenClosedStandardStreams();
  img2fli::ConversionRequest request;
  // Empty unless --format is given, which is how the code below knows to go by OUT's ending.
  std::optional<img2fli::Format> format;
  int result = 0;
  // The leading ':' keeps getopt_long from printing messages of its own and makes it return ':'
  // for a missing argument, '?' for an unknown option. No letters follow it, so there are no short
  // options. A lone "-" counts as an operand, which lets OUT be "-".
  while ((result = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    long number = 0;
    switch (result) {
      case kSpeed:
        if (!platform::ParseNumber(optarg, 0, kMostJiffies, number)) {
          return platform::ReportMisuse(kProgram, "--speed takes a number of jiffies from 0 to " +
                                                      std::to_string(kMostJiffies) + ", not '" +
                                                      optarg + "'");
        }
        // The cast loses nothing, as the number was held to 0 to 65535 above. When the option is
        // repeated, the last one counts.
        request.speed_jiffies = static_cast<uint32_t>(number);
        break;
      case kMs:
        if (!platform::ParseNumber(optarg, 0, kMostMs, number)) {
          return platform::ReportMisuse(kProgram, "--ms takes a number of milliseconds from 0 to " +
                                                      std::to_string(kMostMs) + ", not '" +
                                                      optarg + "'");
        }
        // The bound checked so far is the one for both formats; the lower one for an FLI has to
        // wait until the format is settled.
        request.speed_ms = static_cast<uint32_t>(number);
        break;
      case kFormat: {
        // Compared in lower case, so "FLC" is accepted too; the message quotes the argument as it
        // was typed.
        const std::string name = LowerCase(optarg);
        if (name != "fli" && name != "flc") {
          return platform::ReportMisuse(kProgram,
                                        "--format takes fli or flc, not '" + std::string(optarg) + "'");
        }
        format = name == "fli" ? img2fli::Format::Fli : img2fli::Format::Flc;
        break;
      }
      // Help and version end the program at once: a misused option before them is still reported,
      // one after them is not looked at.
      case kHelp:
        return platform::PrintHelp(kProgram, kUsage);
      case kVersion:
        return platform::PrintVersion(kProgram);
      default:
        return platform::ReportMisuse(kProgram, platform::OptionError(result, argv, kOptions));
    }
  }
  // Tests whether the options were given, not their values, so --ms 0 still clashes with --speed.
  if (request.speed_jiffies && request.speed_ms) {
    return platform::ReportMisuse(kProgram, "--speed and --ms cannot both be given");
  }
  // After the loop optind is the first operand. At least two are needed, so the list of inputs
  // below is never empty.
  if (argc - optind < 2) return platform::ReportMisuse(kProgram, "needs INPUT... and OUT");
  // Everything but the last operand, in the order given: "a.png b.png out.flc" gives the inputs
  // a.png and b.png and the output out.flc.
  request.inputs.assign(argv + optind, argv + argc - 1);
  request.output = argv[argc - 1];
  const std::string ending = LowerCaseEnding(request.output);
  // --format comes first, so it overrides the ending: out.fli with --format flc is written as an
  // FLC. Only without it must the name be one of those known here.
  if (format) {
    request.format = *format;
  } else if (ending == ".fli") {
    request.format = img2fli::Format::Fli;
  } else if (ending == ".flc" || request.output == "-") {
    request.format = img2fli::Format::Flc;
  } else {
    return platform::ReportMisuse(kProgram, "OUT must end in .fli or .flc (or give --format), not '" +
                                                request.output + "'");
  }
  // At 70 jiffies a second the limit is 936221 ms: that is 65535.47 jiffies and rounds to 65535,
  // while 936222 ms is 65535.54 and would round to 65536, one more than 16 bits hold.
  if (request.format == img2fli::Format::Fli && request.speed_ms && *request.speed_ms > kMostFliMs) {
    return platform::ReportMisuse(kProgram, "--ms for an FLI takes up to " +
                                                std::to_string(kMostFliMs) +
                                                " milliseconds (65535 jiffies), not '" +
                                                std::to_string(*request.speed_ms) + "'");
  }
  // Catches 1 to 7 ms: 7 ms is 0.49 jiffies and rounds to 0, 8 ms is 0.56 and rounds to 1. An
  // explicit --ms 0 is let through, since there 0 is what was asked for.
  if (request.format == img2fli::Format::Fli && request.speed_ms && *request.speed_ms != 0 &&
      img2fli::JiffiesOfMs(*request.speed_ms) == 0) {
    // 0 would be the format's "as fast as it goes", which was not asked for.
    std::cerr << "img2fli: --ms " << *request.speed_ms
              << " is less than half a jiffy (1/70 s) and an FLI counts in jiffies: each frame "
                 "gets 1 jiffy (14 ms)\n";
    // The time moves from one field to the other, so that Convert still gets at most one of the
    // two.
    request.speed_ms.reset();
    request.speed_jiffies = 1;
  }
  // Convert's result is the exit status. It is handed the error stream for its messages, as
  // standard output may be carrying the animation.
  return img2fli::Convert(request, std::cerr);
}
