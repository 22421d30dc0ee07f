#include "platform/hosts/terminal/terminal_capabilities.h"

#include <string_view>

#include "platform/hosts/terminal/key_decoder.h"

// Last: <term.h> defines macros named after every capability ("lines", "columns", ...).
#include <curses.h>
#include <term.h>

namespace platform {

namespace {

// A string capability without its padding ("$<5>", which only slow terminals need), or empty.
std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string text(value);
  for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

bool FlagCapability(const char* name) { return tigetflag(name) > 0; }

// The painters address cells as "ESC [ row ; column H": a "cup" that says otherwise (or none)
// is a terminal they cannot draw on.
bool HasAnsiCursorAddressing() {
  char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) return false;
  const char* moved = tiparm(cup, 4, 9);
  if (moved == nullptr) return false;
  std::string text(moved);
  // Padding is for slow terminals only.
  if (const size_t at = text.find("$<"); at != std::string::npos) text.resize(at);
  return text == "\x1b[5;10H";
}


}  // namespace

TerminalCapabilities TerminalCapabilities::Query(int fd, const char* term, const char* colorterm) {
  TerminalCapabilities caps;
  const std::string_view colour_term = colorterm != nullptr ? colorterm : "";
  const bool colorterm_direct = colour_term == "truecolor" || colour_term == "24bit";
  if (colorterm_direct) caps.picture_colours = ColourDepth::Direct;

  if (term == nullptr || *term == '\0') {
    caps.cursor_addressing = false;
    return caps;
  }
  int status = 0;
  if (setupterm(term, fd, &status) != OK) return caps;
  caps.cursor_addressing = HasAnsiCursorAddressing();

  // Direct colour: the RGB flag of ncurses' own descriptions, tmux's and others' "Tc", or a
  // description whose colour count says so (the *-direct entries).
  const int colours = tigetnum("colors");
  if (FlagCapability("RGB") || FlagCapability("Tc") || colours >= (1 << 24)) {
    caps.picture_colours = ColourDepth::Direct;
  } else if (colours <= 0) {
    // No colours (vt100): attributes only, whatever a COLORTERM passed on from elsewhere says.
    caps.colours = false;
    caps.picture_colours = ColourDepth::None;
  } else if (colours < 256 && caps.picture_colours != ColourDepth::Direct) {
    // The ANSI colours only (the Linux console has 8, and bold for bright).
    caps.picture_colours = colours >= 16 ? ColourDepth::Indexed16 : ColourDepth::Indexed8;
  }
  caps.bright_colours = colours >= 16;
  caps.enter_alternate_screen = StringCapability("smcup");
  caps.leave_alternate_screen = StringCapability("rmcup");
  caps.hide_cursor = StringCapability("civis");
  caps.show_cursor = StringCapability("cnorm");
  if (std::string s = StringCapability("sgr0"); !s.empty()) caps.reset_attributes = s;

  struct KeyName {
    const char* capability;
    uint8_t scan_code;
  };
  static constexpr KeyName kKeys[] = {
      {"kcuu1", scan::kUp},     {"kcud1", scan::kDown},     {"kcub1", scan::kLeft},
      {"kcuf1", scan::kRight},  {"khome", scan::kHome},     {"kend", scan::kEnd},
      {"kpp", scan::kPageUp},   {"knp", scan::kPageDown},   {"kich1", scan::kInsert},
      {"kdch1", scan::kDelete}, {"kf1", scan::kF1},         {"kf2", scan::kF1 + 1},
      {"kf3", scan::kF1 + 2},   {"kf4", scan::kF1 + 3},     {"kf5", scan::kF1 + 4},
      {"kf6", scan::kF1 + 5},   {"kf7", scan::kF1 + 6},     {"kf8", scan::kF1 + 7},
      {"kf9", scan::kF1 + 8},   {"kf10", scan::kF1 + 9},
  };
  for (const KeyName& key : kKeys) {
    std::string bytes = StringCapability(key.capability);
    if (bytes.size() >= 2 && bytes[0] == '\x1b') {
      caps.keys.emplace_back(std::move(bytes), KeyPress{0, key.scan_code});
    }
  }
  del_curterm(set_curterm(nullptr));
  return caps;
}

std::string CannotShowScreensMessage(const std::string& program, const char* term) {
  return program + ": this terminal cannot show the screens (TERM=" +
         (term != nullptr ? term : "") + "); use a terminal such as xterm, or a display";
}

}  // namespace platform
