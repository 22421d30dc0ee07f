// What the terminal can do, as its terminfo description (and COLORTERM) tells: whether it can
// address the cursor at all, direct colour, 256, 16 or 8, bright colours, the strings for the
// alternate screen and the cursor, and its key strings; and, from the locale, whether it takes
// UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/terminal/half_block_painter.h"
#include "platform/locale_charset.h"
#include "platform/machine.h"

namespace platform {

struct TerminalCapabilities {
  // Cursor addressing in the ANSI form the painters write (terminfo "cup"). Without it the
  // screens cannot be shown: TERM unset or "dumb", a printing terminal.
  bool cursor_addressing = true;
  bool unicode = true;  // the locale's character set is UTF-8
  // Colours at all: a description without them (vt100) gets attributes only.
  bool colours = true;
  ColourDepth picture_colours = ColourDepth::Indexed256;
  bool bright_colours = true;  // SGR 90-97
  std::string enter_alternate_screen = "\x1b[?1049h";
  std::string leave_alternate_screen = "\x1b[?1049l";
  std::string hide_cursor = "\x1b[?25l";
  std::string show_cursor = "\x1b[?25h";
  std::string reset_attributes = "\x1b[0m";
  std::vector<std::pair<std::string, KeyPress>> keys;  // escape sequences only

  // From the description of `term` (TERM; a name terminfo does not know: the xterm defaults
  // above; nullptr or empty: no cursor addressing) and the value of COLORTERM (nullptr when
  // unset). A string the description lacks stays empty: no alternate screen where it has none
  // (the Linux console), no hiding of the cursor. `fd` is the terminal. `unicode` is left as it
  // is.
  static TerminalCapabilities Query(int fd, const char* term, const char* colorterm);
};

// What a terminal that cannot show the screens is told.
std::string CannotShowScreensMessage(const std::string& program, const char* term);

}  // namespace platform
