#include "tools/img2fli/line_packets.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace img2fli {
namespace {

// A choice's worth: its bytes, then (on a tie) its packets, in one number to compare.
using Key = int64_t;
constexpr Key kPacketScale = Key{1} << 24;
constexpr Key kUnreachable = std::numeric_limits<Key>::max();

Key BytesKey(int bytes) { return Key{bytes} * kPacketScale; }

// The positions whose values are the smallest in a window that only moves right: a monotonic
// queue, its values looked up in `values`.
class WindowMinimum {
 public:
  void Reset(size_t capacity) {
    if (slots_.size() < capacity) slots_.resize(capacity);
    head_ = tail_ = 0;
  }
  void Push(int position, const Key* values, Key offset_per_position = 0) {
    const Key value = values[position] - offset_per_position * position;
    while (tail_ > head_ &&
           values[slots_[tail_ - 1]] - offset_per_position * slots_[tail_ - 1] >= value) {
      --tail_;
    }
    slots_[tail_++] = position;
  }
  void DropBefore(int first) {
    while (tail_ > head_ && slots_[head_] < first) ++head_;
  }
  bool Empty() const { return tail_ == head_; }
  int Front() const { return slots_[head_]; }

 private:
  std::vector<int> slots_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

enum class Step : uint8_t { None, Literal, Run, SkipOnly };

struct Scratch {
  std::vector<Key> ended;      // packets so far end exactly here
  std::vector<Key> ready;      // a packet may start here (after a skip from an end)
  std::vector<int> ended_from;  // where the last packet started (or, for a skip, the end before)
  std::vector<Step> ended_by;
  std::vector<int> ready_from;  // the end the skip came from
  std::vector<int> run_start;   // the first unit of the run of equal units ending here
  WindowMinimum literals[2];
  WindowMinimum runs[2];
  WindowMinimum skips;

  void Reset(size_t positions) {
    ended.assign(positions, kUnreachable);
    ready.assign(positions, kUnreachable);
    ended_from.resize(positions);
    ended_by.assign(positions, Step::None);
    ready_from.resize(positions);
    run_start.resize(positions);
    for (WindowMinimum& window : literals) window.Reset(positions);
    for (WindowMinimum& window : runs) window.Reset(positions);
    skips.Reset(positions);
  }
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

bool UnitsEqual(std::span<const uint8_t> row, int a, int b, int unit) {
  return unit == 1 ? row[a] == row[b] : std::memcmp(&row[a], &row[b], unit) == 0;
}

// run_start[q] for a packet ending at q: the first position of the run of units equal to the one
// ending at q, stepping back a unit at a time.
void FindRuns(std::span<const uint8_t> row, int unit, std::vector<int>& run_start) {
  const int width = static_cast<int>(row.size());
  for (int q = unit; q <= width; ++q) {
    const int last = q - unit;
    run_start[q] = (last - unit >= 0 && UnitsEqual(row, last - unit, last, unit))
                       ? run_start[last]
                       : last;
  }
}

}  // namespace

std::optional<int> CodeDeltaLine(std::span<const uint8_t> before, std::span<const uint8_t> after,
                                 const DeltaLimits& limits, std::vector<LinePacket>* packets) {
  if (packets != nullptr) packets->clear();
  const int width = static_cast<int>(after.size());
  if (std::memcmp(before.data(), after.data(), after.size()) == 0) return 0;
  const int unit = limits.unit;
  int first_change = 0;
  while (before[first_change] == after[first_change]) ++first_change;
  int last_change = width - 1;
  while (before[last_change] == after[last_change]) --last_change;
  // No packet needs to end past the unit that holds the last change. Where the first change lies
  // within one skip of the line's start, a packet may start anywhere up to it at no cost, and
  // none that covers it starts more than a packet's length before it.
  const int end = std::min(width, last_change + unit);
  int start = 0;
  if (first_change <= limits.max_skip) {
    start = std::max(0, first_change - unit * std::max(limits.max_literal, limits.max_run));
  }
  Scratch& s = ThreadScratch();
  s.Reset(static_cast<size_t>(end) + 1);
  FindRuns(after.first(static_cast<size_t>(end)), unit, s.run_start);
  const Key header = BytesKey(limits.header_bytes) + 1;

  int unchanged_from = start;  // [unchanged_from, q) holds no change
  if (start == 0) {
    s.ended[0] = 0;
    s.skips.Push(0, s.ended.data());
  }
  s.ready[start] = 0;
  s.ready_from[start] = 0;
  const int free_until = start == 0 ? 0 : first_change;  // positions reached by one skip from 0
  for (int q = start + 1; q <= end; ++q) {
    if (before[q - 1] != after[q - 1]) unchanged_from = q;
    Key best = kUnreachable;
    int best_from = 0;
    Step best_by = Step::None;
    if (q - unit >= start) {
      const int p = q - unit;
      const int lane = q % unit;
      if (s.ready[p] != kUnreachable) {
        s.literals[lane].Push(p, s.ready.data(), kPacketScale);
        s.runs[lane].Push(p, s.ready.data());
      }
      WindowMinimum& literal = s.literals[lane];
      literal.DropBefore(q - unit * limits.max_literal);
      if (!literal.Empty()) {
        const int from = literal.Front();
        const Key key = s.ready[from] + BytesKey(q - from) + header;
        if (key < best) best = key, best_from = from, best_by = Step::Literal;
      }
      WindowMinimum& run = s.runs[lane];
      run.DropBefore(std::max(s.run_start[q], q - unit * limits.max_run));
      if (!run.Empty()) {
        const int from = run.Front();
        const Key key = s.ready[from] + BytesKey(unit) + header;
        if (key < best) best = key, best_from = from, best_by = Step::Run;
      }
    }
    s.skips.DropBefore(std::max(unchanged_from, q - limits.max_skip));
    if (!s.skips.Empty()) {
      const int from = s.skips.Front();
      const Key key = s.ended[from] + header;
      if (key < best) best = key, best_from = from, best_by = Step::SkipOnly;
    }
    s.ended[q] = best;
    s.ended_from[q] = best_from;
    s.ended_by[q] = best_by;
    if (best != kUnreachable) s.skips.Push(q, s.ended.data());
    s.skips.DropBefore(std::max(unchanged_from, q - limits.max_skip));
    if (q <= free_until) {
      s.ready_from[q] = 0;
      s.ready[q] = 0;
    } else if (!s.skips.Empty()) {
      s.ready_from[q] = s.skips.Front();
      s.ready[q] = s.ended[s.ready_from[q]];
    }
  }
  // Unchanged pixels after the last packet need nothing.
  int best_end = unchanged_from;
  for (int x = unchanged_from; x <= end; ++x) {
    if (s.ended[x] < s.ended[best_end]) best_end = x;
  }
  const Key total = s.ended[best_end];
  if (total == kUnreachable || total % kPacketScale > limits.max_packets) return std::nullopt;
  if (packets != nullptr) {
    for (int q = best_end; q > 0;) {
      const int from = s.ended_from[q];
      if (s.ended_by[q] == Step::SkipOnly) {
        packets->push_back({.skip = q - from, .start = q, .units = 0, .run = false});
        q = from;
        continue;
      }
      const int previous_end = s.ready_from[from];
      packets->push_back({.skip = from - previous_end,
                          .start = from,
                          .units = (q - from) / unit,
                          .run = s.ended_by[q] == Step::Run});
      q = previous_end;
    }
    std::reverse(packets->begin(), packets->end());
  }
  return static_cast<int>(total / kPacketScale);
}

std::optional<int> CodeByteRunLine(std::span<const uint8_t> row, const ByteRunLimits& limits,
                                   std::vector<LinePacket>* packets) {
  if (packets != nullptr) packets->clear();
  const int width = static_cast<int>(row.size());
  Scratch& s = ThreadScratch();
  s.Reset(static_cast<size_t>(width) + 1);
  FindRuns(row, 1, s.run_start);
  s.ended[0] = 0;
  for (int q = 1; q <= width; ++q) {
    const int p = q - 1;
    s.literals[0].Push(p, s.ended.data(), kPacketScale);
    s.runs[0].Push(p, s.ended.data());
    s.literals[0].DropBefore(q - limits.max_literal);
    s.runs[0].DropBefore(std::max(s.run_start[q], q - limits.max_run));
    const int literal_from = s.literals[0].Front();
    Key best = s.ended[literal_from] + BytesKey(1 + q - literal_from) + 1;
    Step best_by = Step::Literal;
    int best_from = literal_from;
    if (!s.runs[0].Empty()) {
      const int run_from = s.runs[0].Front();
      const Key key = s.ended[run_from] + BytesKey(2) + 1;
      if (key < best) best = key, best_from = run_from, best_by = Step::Run;
    }
    s.ended[q] = best;
    s.ended_from[q] = best_from;
    s.ended_by[q] = best_by;
  }
  const Key total = s.ended[width];
  if (total % kPacketScale > limits.max_packets) return std::nullopt;
  if (packets != nullptr) {
    for (int q = width; q > 0; q = s.ended_from[q]) {
      const int from = s.ended_from[q];
      packets->push_back(
          {.skip = 0, .start = from, .units = q - from, .run = s.ended_by[q] == Step::Run});
    }
    std::reverse(packets->begin(), packets->end());
  }
  return static_cast<int>(total / kPacketScale);
}

}  // namespace img2fli
