// The programs' one entry to a real host: the window when a display can be opened, the terminal
// otherwise. No option chooses it.
#pragma once

#include <functional>

namespace platform {

// Opens the host, makes the machine on the real clock with the time of day, runs `main_flow`
// and ends the program as RunProgram does. Returns the exit code for main() to return.
int RunOnChosenHost(const std::function<void()>& main_flow);

}  // namespace platform
