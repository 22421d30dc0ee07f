/*
 * Feeds scripted keys to a machine and runs programs on it without a screen. One queue holds typed
 * keys, handed over singly when the program waits with nothing to read; the other holds keys and
 * breaks that fall due by the clock. Service moves both into the machine, and HeadlessPc ties
 * host, clock and machine together for whole runs.
 */
#include "platform/hosts/headless/headless_host.h"

#include <algorithm>
#include <sstream>

#include "platform/run_error.h"

namespace platform {

namespace {

// Scan codes of the keys a script types, on a US keyboard; other characters get none.
uint8_t ScanCodeOf(char c) {
  // Keys whose scan codes follow one another, so a key's place in the row is added to the first
  // code: 'e' is at 2 in the row from 0x10, which gives 0x12.
  struct Row {
    std::string_view keys;
    uint8_t first_scan_code;
  };
  static constexpr Row kRows[] = {
      {"1234567890-=", 0x02}, {"qwertyuiop[]", 0x10}, {"asdfghjkl;'`", 0x1E},
      {"\\zxcvbnm,./", 0x2B}, {"!@#$%^&*()_+", 0x02}, {"QWERTYUIOP{}", 0x10},
      {"ASDFGHJKL:\"~", 0x1E}, {"|ZXCVBNM<>?", 0x2B},
  };
  switch (c) {
    case '\r':
      return 0x1C;
    case '\x1b':
      return 0x01;
    case '\b':
      return 0x0E;
    case '\t':
      return 0x0F;
    case ' ':
      return 0x39;
    default:
      break;
  }
  for (const Row& row : kRows) {
    if (const size_t at = row.keys.find(c); at != std::string_view::npos) {
      return static_cast<uint8_t>(row.first_scan_code + at);
    }
  }
  return 0;
}

}  // namespace

void HeadlessHost::Type(std::string_view text) {
  for (const char c : text) typed_.push_back(KeyPress{static_cast<uint8_t>(c), ScanCodeOf(c)});
}

void HeadlessHost::Type(KeyPress key) { typed_.push_back(key); }

void HeadlessHost::PressAt(uint64_t at_clock, KeyPress key) {
  // The first event later than `at_clock`: inserting before it keeps the queue sorted, and events
  // of equal time stay in the order they were added.
  const auto later = std::upper_bound(
      timed_.begin(), timed_.end(), at_clock,
      [](uint64_t clock, const TimedEvent& event) { return clock < event.at_clock; });
  timed_.insert(later, TimedEvent{at_clock, key, false});
}

void HeadlessHost::BreakAt(uint64_t at_clock) {
  const auto later = std::upper_bound(
      timed_.begin(), timed_.end(), at_clock,
      [](uint64_t clock, const TimedEvent& event) { return clock < event.at_clock; });
  timed_.insert(later, TimedEvent{at_clock, {}, true});
}

void HeadlessHost::Service(Machine& machine, TurnReason reason) {
  auto deliver_due = [&] {
    while (!timed_.empty() && timed_.front().at_clock <= machine.clock().Now()) {
      const TimedEvent event = timed_.front();
      timed_.pop_front();
      if (event.is_break) {
        machine.SignalBreak();
      } else {
        machine.PushKey(event.key);
      }
    }
  };
  deliver_due();
  // Due events were delivered first, so a typed key goes in only if they left neither a key nor a
  // break.
  if (reason == TurnReason::KeyWait && !machine.KeyAvailable() && !machine.BreakPending()) {
    if (!typed_.empty()) {
      machine.PushKey(typed_.front());
      typed_.pop_front();
    } else if (!timed_.empty()) {
      // Nothing typed is left: the person presses the next key when its time comes.
      auto* clock = dynamic_cast<VirtualClock*>(&machine.clock());
      const uint64_t now = machine.clock().Now();
      // The clock may have moved since deliver_due looked, and an unsigned difference below zero
      // would wrap. With now at 1000 and the event at 5000, the clock advances by 4000.
      if (clock != nullptr && timed_.front().at_clock > now) {
        clock->Advance(timed_.front().at_clock - now);
      }
      deliver_due();
    } else {
      // The program waits for a key that will never come; end it rather than hang the test.
      throw ProgramEnd{kScriptExhaustedExitCode, false, {}};
    }
  }
  if (on_turn) on_turn(machine, reason);
}

HeadlessPc::HeadlessPc(uint64_t clocks_per_poll) {
  auto clock = std::make_unique<VirtualClock>(clocks_per_poll);
  // Taken before the move below, which leaves `clock` empty.
  clock_ = clock.get();
  machine_ = std::make_unique<Machine>(std::move(clock), &host_);
  // Kept so that the destructor can put it back; nested HeadlessPcs must therefore end in reverse
  // order.
  previous_ = InstalledMachine();
  InstallMachine(machine_.get());
}

HeadlessPc::~HeadlessPc() { InstallMachine(previous_); }

// Clock, machine and undelivered keys carry over from one run to the next.
HeadlessPc::Outcome HeadlessPc::Run(const std::function<void()>& main_flow) {
  std::ostringstream out;
  std::ostringstream error_out;
  const ProgramEnd end = RunProgramToEnd(*machine_, main_flow, out, error_out);
  return Outcome{end.exit_code, end.run_time_error, out.str(), error_out.str()};
}

}  // namespace platform
