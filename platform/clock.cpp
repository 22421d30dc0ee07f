/*
 * Turns the host's steady nanoseconds into timer input clocks for reading time, and clocks back
 * into nanoseconds for sleeping.
 */
#include "platform/clock.h"

#include <thread>

namespace platform {

uint64_t RealClock::Now() {
  const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start_)
                              .count();
  // Split to keep the product inside 64 bits for centuries of uptime.
  const auto ns = static_cast<uint64_t>(elapsed_ns);
  const uint64_t seconds = ns / 1'000'000'000u;
  const uint64_t rest_ns = ns % 1'000'000'000u;
  // After 1.5 s this is 1,193,182 + 596,591 = 1,789,773; a part clock is dropped.
  return seconds * kTimerInputHz + rest_ns * kTimerInputHz / 1'000'000'000u;
}

void RealClock::WaitFor(uint64_t clocks) {
  const uint64_t seconds = clocks / kTimerInputHz;
  const uint64_t rest = clocks % kTimerInputHz;
  // Rounds down, so one clock becomes 838 ns; the sleep itself may last longer.
  const uint64_t ns = seconds * 1'000'000'000u + rest * 1'000'000'000u / kTimerInputHz;
  std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<int64_t>(ns)));
}

}  // namespace platform
