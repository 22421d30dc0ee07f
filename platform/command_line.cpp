#include "platform/command_line.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace platform {

std::string_view ProjectVersion() { return PELVANO_VERSION; }

namespace {

// Written and flushed at once, so that a failure is seen while the program can still say so.
int WriteStandardOutput(std::string_view program, std::string_view text) {
  std::cout.flush();
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0) return 0;
  const int error = errno;
  std::cerr << program << ": cannot write to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << '\n';
  return kExitWriteFailed;
}

}  // namespace

int PrintVersion(std::string_view program) {
  std::string line(program);
  line.append(" ").append(ProjectVersion()).append("\n");
  return WriteStandardOutput(program, line);
}

int PrintHelp(std::string_view program, std::string_view usage) {
  return WriteStandardOutput(program, usage);
}

int ReportMisuse(std::string_view program, std::string_view message) {
  std::cerr << program << ": " << message << '\n'
            << "Try '" << program << " --help' for more information.\n";
  return kExitMisuse;
}

namespace {

// "option 'WORD' REASON", appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// chain of + over these strings.
std::string OptionMessage(const std::string& shown, std::string_view reason) {
  std::string message = "option '";
  message.append(shown).append("' ").append(reason);
  return message;
}

}  // namespace

std::string OptionError(int getopt_result, char* const argv[], const option* long_options) {
  // getopt_long has moved optind past the word it stopped at; within a cluster of short options
  // ("-xy") only optopt tells which letter it was, and optind stays on that word until its last
  // letter, so argv[optind - 1] is then the word before ("--info -dash.fli"): a long option's error
  // is known by optopt, 0 for an unknown one, else that option's value.
  const std::string word = optind > 0 ? argv[optind - 1] : "";
  bool long_error = optopt == 0;
  for (const option* o = long_options; o->name != nullptr; ++o) {
    if (o->flag == nullptr && o->val == optopt) long_error = true;
  }
  const bool long_word = word.starts_with("--") && long_error;
  const std::string shown =
      long_word ? word.substr(0, word.find('=')) : std::string{'-', static_cast<char>(optopt)};
  if (getopt_result == ':') return OptionMessage(shown, "needs an argument");
  if (long_word && word.find('=') != std::string::npos) {
    for (const option* o = long_options; o->name != nullptr; ++o) {
      if (o->has_arg == no_argument && shown == std::string("--") + o->name) {
        return OptionMessage(shown, "takes no argument");
      }
    }
  }
  std::string unknown = "unknown option '";
  unknown.append(shown).append("'");
  return unknown;
}

bool ParseNumber(std::string_view text, long low, long high, long& number) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
  if (value < low || value > high) return false;
  number = value;
  return true;
}

}  // namespace platform
