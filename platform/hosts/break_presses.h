// Ctrl-C (and Ctrl-Break) as the real hosts take them. One press is the PC's Ctrl-Break, which
// the program sees at its next key prompt. A second press within two seconds of the one before
// ends the program at once, wherever it is: a long play-once playback reads no keys, and nothing
// else would stop it.
#pragma once

#include <chrono>
#include <optional>

#include "platform/machine.h"
#include "platform/run_error.h"

namespace platform {

inline constexpr int kExitBreak = 255;  // as Ctrl-Break ends a DOS program

class BreakPresses {
 public:
  using SteadyClock = std::chrono::steady_clock;
  static constexpr auto kSecondPressWithin = std::chrono::seconds(2);

  void Press(Machine& machine, SteadyClock::time_point now) {
    if (last_ && now - *last_ <= kSecondPressWithin) {
      throw ProgramEnd{.exit_code = kExitBreak, .run_time_error = false, .location = {}};
    }
    last_ = now;
    machine.SignalBreak();
  }

 private:
  std::optional<SteadyClock::time_point> last_;
};

}  // namespace platform
