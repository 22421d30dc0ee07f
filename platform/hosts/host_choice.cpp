#include "platform/hosts/host_choice.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/run_error.h"

#ifdef PELVANO_TERMINAL_HOST
#include "platform/hosts/terminal/terminal_host.h"
#endif
#ifdef PELVANO_WINDOW_HOST
#include "platform/hosts/window/window_host.h"
#endif

namespace platform {

int RunOnChosenHost(const std::function<void()>& main_flow) {
  std::unique_ptr<Host> host;
  std::string error;
#ifdef PELVANO_WINDOW_HOST
  // nullptr with no error: there is no display, so the terminal serves.
  std::unique_ptr<WindowHost> window = WindowHost::Open(error);
  if (!window && !error.empty()) {
    std::cerr << error << '\n';
    return 1;
  }
  WindowHost* const window_host = window.get();
  host = std::move(window);
#endif
#ifdef PELVANO_TERMINAL_HOST
  if (!host) {
    host = TerminalHost::Open(error);
    if (!host) {
      std::cerr << error << '\n';
      return 1;
    }
  }
#endif
  if (!host) {
    std::cerr << "pelvano: no screen to run on\n";
    return 1;
  }
  Machine machine(std::make_unique<RealClock>(), host.get());
  machine.SetTickCountFromLocalTime();
  const int exit_code = RunProgram(machine, main_flow, std::cout, std::cout);
#ifdef PELVANO_WINDOW_HOST
  // Ended by a signal: the window is closed and the last words are out; now the signal ends the
  // program as its sender meant, so that a shell sees 128 + its number.
  if (window_host != nullptr) {
    if (const int signal_number = window_host->EndingSignal(); signal_number != 0) {
      host.reset();
      std::signal(signal_number, SIG_DFL);
      std::raise(signal_number);
    }
  }
#endif
  return exit_code;
}

}  // namespace platform
