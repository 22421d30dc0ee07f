#include "platform/hosts/host_choice.h"

#include <errno.h>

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

namespace {

constexpr int kExitNoHost = 1;

std::unique_ptr<Host> OpenHost(HostChoice choice, [[maybe_unused]] GraphicsChoice graphics,
                               std::string& error) {
  std::unique_ptr<Host> host;
  if (choice != HostChoice::Terminal) {
#ifdef PELVANO_WINDOW_HOST
    // nullptr with no error: there is no display.
    host = WindowHost::Open(error);
#endif
    if (host) return host;
    if (choice == HostChoice::Window) {
      if (error.empty())
        error = std::string(program_invocation_short_name) +
                ": --window needs a display (DISPLAY or WAYLAND_DISPLAY)";
      return nullptr;
    }
    // A display that cannot be opened, or a window without its font: the terminal serves.
    if (!error.empty()) std::cerr << error << "; using the terminal instead\n";
    error.clear();
  }
#ifdef PELVANO_TERMINAL_HOST
  host = TerminalHost::Open(error, TerminalOptions{.graphics = graphics});
#endif
  if (!host && error.empty())
    error = std::string(program_invocation_short_name) + ": no screen to run on";
  return host;
}

}  // namespace

int RunOnChosenHost(const std::function<void()>& main_flow, HostChoice choice,
                    GraphicsChoice graphics) {
  std::string error;
  std::unique_ptr<Host> host = OpenHost(choice, graphics, error);
  if (!host) {
    std::cerr << error << '\n';
    return kExitNoHost;
  }
  Machine machine(std::make_unique<RealClock>(), host.get());
  machine.SetTickCountFromLocalTime();
  const int exit_code = RunProgram(machine, main_flow, std::cout, std::cerr);
#ifdef PELVANO_WINDOW_HOST
  auto* const window_host = dynamic_cast<WindowHost*>(host.get());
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
