/*
 * Fits a list of delays to a single frame time plus a record count for each picture. TimingOf
 * rounds the running total of delays to file units and picks the frame time from the resulting
 * durations; RecordsOf then rounds the running total of those durations to records.
 */
#include "tools/img2fli/frame_timing.h"

#include <algorithm>
#include <numeric>

namespace img2fli {
namespace {

constexpr uint64_t kMostRecordsAPicture = 4;

// The records for each duration when a record lasts `speed`, the rounding carried.
std::vector<uint32_t> RecordsOf(const std::vector<uint64_t>& durations, uint64_t speed) {
  std::vector<uint32_t> records;
  uint64_t elapsed = 0;
  uint64_t shown = 0;  // records so far
  for (const uint64_t duration : durations) {
    elapsed += duration;
    // A picture gets one record even when the rounded total has not moved on; later pictures
    // absorb the excess.
    const uint64_t until = std::max(shown + 1, (elapsed + speed / 2) / speed);
    records.push_back(static_cast<uint32_t>(until - shown));
    shown = until;
  }
  return records;
}

}  // namespace

uint32_t JiffiesOfMs(uint64_t ms) {
  return static_cast<uint32_t>((ms * kJiffiesPerSecond + kMsPerSecond / 2) / kMsPerSecond);
}

uint32_t MsOfJiffies(uint64_t jiffies) {
  return static_cast<uint32_t>((jiffies * kMsPerSecond + kJiffiesPerSecond / 2) / kJiffiesPerSecond);
}

FrameTiming TimingOf(const std::vector<uint32_t>& delays_ms, bool jiffies) {
  std::vector<uint64_t> durations;
  uint64_t elapsed_ms = 0;
  uint64_t elapsed_units = 0;
  for (const uint32_t delay : delays_ms) {
    elapsed_ms += delay;
    const uint64_t until = jiffies ? JiffiesOfMs(elapsed_ms) : elapsed_ms;
    // In jiffies, three delays of 40 ms end at 3, 6 and 8, so they last 3, 3 and 2.
    durations.push_back(std::max<uint64_t>(1, until - std::min(until, elapsed_units)));
    elapsed_units = std::max(until, elapsed_units + 1);
  }
  uint64_t speed = 0;
  for (const uint64_t duration : durations) speed = std::gcd(speed, duration);
  const uint64_t total = std::accumulate(durations.begin(), durations.end(), uint64_t{0});
  // For 100 and 33 ms the divisor is 1 and 133 records exceed 8, so the speed becomes 33 and the
  // records 3 and 1.
  if (total / speed > kMostRecordsAPicture * durations.size()) {
    speed = *std::min_element(durations.begin(), durations.end());
  }
  return {static_cast<uint32_t>(speed), RecordsOf(durations, speed)};
}

}  // namespace img2fli
