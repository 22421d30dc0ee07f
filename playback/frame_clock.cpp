#include "playback/frame_clock.h"

#include "platform/machine.h"

namespace playback {
namespace {

constexpr uint8_t kPitChannel0Mode2LowHigh = 0x34;
constexpr uint8_t kPitLatchChannel0 = 0x00;
// Within one tick the value may fall by up to 255 units (the last input clocks of a period read
// fraction 0); a drop of a whole tick or more is midnight.
constexpr int32_t kMidnightDropUnits = 256;

}  // namespace

int16_t JiffiesToUnits(uint16_t jiffies) {
  return static_cast<int16_t>(static_cast<uint16_t>(jiffies * kUnitsPerJiffy));
}

int32_t MillisecondFrameTimes::NextUnits() {
  constexpr uint64_t kPerUnit = kClocksPerUnit * 1000;
  const uint64_t total = carried_ + ms_ * kClocksPerSecond;
  carried_ = total % kPerUnit;
  const uint64_t units = total / kPerUnit;
  // A frame time of more than a day (a speed of up to 49 days can be stated) waits one day: a
  // deadline beyond that could not be told from one before midnight.
  constexpr uint64_t kUnitsPerDay = uint64_t{platform::kTicksPerDay} * 256;
  return static_cast<int32_t>(units < kUnitsPerDay ? units : kUnitsPerDay);
}

void ProgramTimer() {
  platform::Machine& pc = platform::Pc();
  pc.Out(platform::kPortPitCommand, kPitChannel0Mode2LowHigh);
  pc.Out(platform::kPortPitChannel0, 0x00);
  pc.Out(platform::kPortPitChannel0, 0x00);
}

int32_t TimerNow() {
  platform::Machine& pc = platform::Pc();
  const uint32_t ticks = pc.ReadTickCount();
  pc.Out(platform::kPortPitCommand, kPitLatchChannel0);
  static_cast<void>(pc.In(platform::kPortPitChannel0));  // the low byte is not used
  const uint8_t high = pc.In(platform::kPortPitChannel0);
  const auto fraction = static_cast<uint8_t>(256 - high);
  return static_cast<int32_t>(((ticks & 0xFFFFFFu) << 8) | fraction);
}

void WaitPastDeadline(int32_t deadline, int32_t taken_at) {
  int32_t previous = taken_at;
  for (;;) {
    const int32_t now = TimerNow();
    if (now > deadline) return;
    if (previous - now >= kMidnightDropUnits) return;
    previous = now;
    // A reading of fraction f > 0 was taken in the f-th span of 256 input clocks of its tick, and
    // a reading never runs ahead of those spans (fraction 0 lags behind them): none can pass the
    // deadline before (deadline - now) more spans have gone by. The machine may sleep till then.
    if ((now & 0xFF) != 0) {
      platform::Pc().ExpectTimerWait(static_cast<uint64_t>(deadline - now) * kClocksPerUnit);
    }
  }
}

}  // namespace playback
