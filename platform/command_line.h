// What every program's command line shares: --version's line, and how misuse is reported (one
// line naming the program, a hint at --help, exit code 2). Each program parses its own options
// with getopt_long, its option string starting with ':' so that getopt itself stays quiet.
#pragma once

#include <getopt.h>

#include <string>
#include <string_view>

namespace platform {

inline constexpr int kExitMisuse = 2;

// The project's version as the build states it: "1.20".
std::string_view ProjectVersion();

// The exit code when --help or --version could not be written (a full disk, a closed pipe).
inline constexpr int kExitWriteFailed = 1;

// "NAME 1.20" and a line break on standard output. Returns 0, or, when standard output cannot take
// it, kExitWriteFailed after "NAME: cannot write to standard output: REASON" on standard error.
int PrintVersion(std::string_view program);
// `usage` on standard output, the same way.
int PrintHelp(std::string_view program, std::string_view usage);

// "NAME: MESSAGE" and "Try 'NAME --help' for more information." on standard error. Returns
// kExitMisuse for main() to return.
int ReportMisuse(std::string_view program, std::string_view message);

// The message for getopt_long's '?' (an unknown option, or an argument given to one that takes
// none) or ':' (a missing argument), from the state getopt_long left behind.
std::string OptionError(int getopt_result, char* const argv[], const option* long_options);

// A whole decimal number from `low` to `high`, or false.
bool ParseNumber(std::string_view text, long low, long high, long& number);

}  // namespace platform
