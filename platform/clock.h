// What drives the machine's time: the host's monotonic clock in the programs, a virtual clock in
// tests and tools, so that busy waits end and timings can be checked to the input clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

inline constexpr uint32_t kTimerInputHz = 1'193'182;  // the PC timer's input clock
// One refresh of the VGA's 70 Hz picture as the system counts time: a jiffy of the frame clock,
// 65 timer units of 256 input clocks (13.95 ms), so that a frame of one jiffy is one refresh.
inline constexpr uint64_t kRefreshClocks = 65 * 256;

class Clock {
 public:
  virtual ~Clock() = default;
  // Input clocks of the PC timer since the machine was made.
  virtual uint64_t Now() = 0;
  // The system has read the timer or the tick count; a virtual clock moves on a little.
  virtual void Poll() {}
  // Let `clocks` pass (a real clock sleeps, a virtual one jumps).
  virtual void WaitFor(uint64_t clocks) = 0;
  virtual bool IsVirtual() const = 0;
};

class RealClock final : public Clock {
 public:
  RealClock() : start_(std::chrono::steady_clock::now()) {}
  uint64_t Now() override;
  void WaitFor(uint64_t clocks) override;
  bool IsVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
 public:
  // Every poll moves the clock by `clocks_per_poll` input clocks (a TimerNow makes two polls).
  explicit VirtualClock(uint64_t clocks_per_poll = 64) : clocks_per_poll_(clocks_per_poll) {}
  uint64_t Now() override { return now_; }
  void Poll() override { now_ += clocks_per_poll_; }
  void WaitFor(uint64_t clocks) override { now_ += clocks; }
  bool IsVirtual() const override { return true; }

  void Advance(uint64_t clocks) { now_ += clocks; }
  void set_clocks_per_poll(uint64_t clocks) { clocks_per_poll_ = clocks; }
  uint64_t clocks_per_poll() const { return clocks_per_poll_; }

 private:
  uint64_t now_ = 0;
  uint64_t clocks_per_poll_;
};

inline constexpr uint64_t ClocksFromMs(uint64_t ms) { return ms * kTimerInputHz / 1000; }

}  // namespace platform
