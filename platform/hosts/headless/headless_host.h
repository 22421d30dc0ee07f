// The headless host: no screen. Keys come from a script, time from a virtual clock, and tests
// and tools look at the machine on every turn. Used by the tests and by fli2png.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace platform {

// Exit code a headless run ends with when the program waits for a key the script does not have.
inline constexpr int kScriptExhaustedExitCode = 250;

class HeadlessHost final : public Host {
 public:
  // Keys typed one by one: each is delivered when the program waits for a key (ReadKey, ReadLine)
  // and the keyboard buffer is empty. "\r" is Enter, "\x1b" Esc, "\b" Backspace.
  void Type(std::string_view text);
  void Type(KeyPress key);
  void TypeExtended(uint8_t scan_code) { Type(KeyPress{0, scan_code}); }
  // A key that arrives at the first turn at or after `at_clock` (virtual input clocks), whatever
  // the program is doing: a key pressed during a playback.
  void PressAt(uint64_t at_clock, KeyPress key);
  // Ctrl-Break at the first turn at or after `at_clock`.
  void BreakAt(uint64_t at_clock);

  // Called on every turn, after keys were delivered.
  std::function<void(Machine&, TurnReason)> on_turn;

  bool script_empty() const { return typed_.empty() && timed_.empty(); }
  bool shut_down() const { return shut_down_; }

  void Service(Machine& machine, TurnReason reason) override;
  void Idle(std::chrono::microseconds) override {}
  void Shutdown(Machine&) override { shut_down_ = true; }
  void BeginDirectPlay() override { direct_play_begun = true; }
  void SetStatusLine(const std::string& text) override { status_lines.push_back(text); }
  int StatusColumns() const override { return status_columns; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ShowHelp(const std::vector<std::string>& lines) override { help = lines; }
  bool TakeEndRequest() override { return std::exchange(end_requested, false); }
  void SetFullScreen(bool on) override { full_screen = on; }
  bool FullScreen() const override { return full_screen; }
  std::optional<std::string> TakeDroppedFile() override {
    if (dropped_files.empty()) return std::nullopt;
    std::string path = dropped_files.front();
    dropped_files.pop_front();
    return path;
  }

  // What direct play asked of the screen, for tests; files a test drops.
  std::vector<std::string> status_lines;
  int status_columns = 0;
  std::vector<std::string> messages;
  std::vector<std::string> help;  // as it stands
  bool direct_play_begun = false;
  bool end_requested = false;  // as a closed window asks
  bool full_screen = false;
  std::deque<std::string> dropped_files;

 private:
  struct TimedEvent {
    uint64_t at_clock;
    KeyPress key;
    bool is_break;
  };
  std::deque<KeyPress> typed_;
  std::deque<TimedEvent> timed_;  // kept in time order
  bool shut_down_ = false;
};

// A whole headless PC, installed as Pc() for its lifetime: virtual clock, headless host, machine.
class HeadlessPc {
 public:
  explicit HeadlessPc(uint64_t clocks_per_poll = 64);
  ~HeadlessPc();

  VirtualClock& clock() { return *clock_; }
  HeadlessHost& host() { return host_; }
  Machine& machine() { return *machine_; }

  struct Outcome {
    int exit_code = 0;
    bool run_time_error = false;
    std::string transcript;   // what RunProgram wrote to standard output
    std::string error_output; // what it wrote to standard error
  };
  // Runs a program's main flow as the real program would end it (RunProgram).
  Outcome Run(const std::function<void()>& main_flow);

 private:
  VirtualClock* clock_;  // owned by machine_
  HeadlessHost host_;
  std::unique_ptr<Machine> machine_;
  Machine* previous_;
};

}  // namespace platform
