// What the terminal can do, as its terminfo description (and COLORTERM) tells: direct colour or
// 256, bright colours, the strings for the alternate screen and the cursor, and its key strings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/terminal/half_block_painter.h"
#include "platform/machine.h"

namespace platform {

struct TerminalCapabilities {
  ColourDepth picture_colours = ColourDepth::Indexed256;
  bool bright_colours = true;  // SGR 90-97
  std::string enter_alternate_screen = "\x1b[?1049h";
  std::string leave_alternate_screen = "\x1b[?1049l";
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  std::string reset_attributes = "\x1b[0m";
  std::vector<std::pair<std::string, KeyPress>> keys;  // escape sequences only

  // From the description of `term` (TERM; nullptr or unknown: the xterm defaults above) and the
  // value of COLORTERM (nullptr when unset). `fd` is the terminal.
  static TerminalCapabilities Query(int fd, const char* term, const char* colorterm);
};

}  // namespace platform
