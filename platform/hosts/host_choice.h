// The programs' one entry to a real host: by default the window when a display can be opened,
// the terminal otherwise; --window or --terminal asks for one of them.
#pragma once

#include <functional>

#include "platform/hosts/graphics_choice.h"

namespace platform {

enum class HostChoice { Auto, Terminal, Window };

// For the option parsers: --terminal or --window given; false when the other was given before.
inline bool AskForHost(HostChoice& choice, HostChoice wanted) {
  if (choice != HostChoice::Auto && choice != wanted) return false;
  choice = wanted;
  return true;
}

// Opens the host, makes the machine on the real clock with the time of day, runs `main_flow`
// and ends the program as RunProgram does: what the program leaves on its text screen to
// standard output, a run-time error line to standard error. Returns the exit code for main() to
// return; 1 when no host could be opened (a message on standard error says why).
// `graphics`: how a terminal draws the picture (--graphics).
int RunOnChosenHost(const std::function<void()>& main_flow, HostChoice choice = HostChoice::Auto,
                    GraphicsChoice graphics = GraphicsChoice::Auto);

}  // namespace platform
