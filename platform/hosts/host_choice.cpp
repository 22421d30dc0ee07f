#include "platform/hosts/host_choice.h"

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
  host = WindowHost::Open(error);
  if (!host && !error.empty()) {
    std::cerr << error << '\n';
    return 1;
  }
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
  return RunProgram(machine, main_flow, std::cout, std::cout);
}

}  // namespace platform
