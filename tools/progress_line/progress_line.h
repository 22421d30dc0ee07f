// One line of progress on standard error, for work on many frames: shown only when standard error
// is a terminal and the work has taken more than a second, then redrawn in place (at most ten
// times a second) with the frames done of all, the share, the rate and the time left, and cleared
// when the work ends (or a message is about to be written), so that nothing of it stays. Where
// standard error is a file or a pipe, nothing is written.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace progress_line {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `program` starts the line; `total` is the frames the work has. `now` tells the time (a test
  // gives its own).
  ProgressLine(std::string program, uint64_t total, int fd = 2,
               std::function<Clock::time_point()> now = Clock::now);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` frames of all are done.
  void Done(uint64_t done);
  // Takes the line off the terminal (it comes back on the next Done that is due).
  void Clear();

 private:
  std::string Text(uint64_t done, double seconds) const;
  void Put(const std::string& bytes) const;

  std::string program_;
  uint64_t total_;
  int fd_;
  bool terminal_;
  std::function<Clock::time_point()> now_;
  Clock::time_point start_;
  Clock::time_point drawn_at_{};
  bool shown_ = false;
};

// "1:05" for 65 seconds, "1:01:05" from an hour on.
std::string ClockText(double seconds);

}  // namespace progress_line
