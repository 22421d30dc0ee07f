/*
 * Turns a count of finished frames into a line of text and draws it over the previous one. Done
 * decides whether a draw is due, Text builds the line, and Put writes it after the bytes that
 * erase the old one. shown_ records that a line is on the terminal, so Clear writes only when
 * there is one to erase; the destructor relies on this. No lock guards this state, so calls on one
 * object must not overlap.
 */
#include "tools/progress_line/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <utility>

namespace progress_line {
namespace {

constexpr std::chrono::seconds kShownAfter{1};
constexpr std::chrono::milliseconds kRedrawEvery{100};
// A carriage return and an erase to the line's end: the line is drawn over, and taken away.
constexpr const char* kBackToStart = "\r\x1b[K";

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

std::string ClockText(double seconds) {
  // Rounded before it is split, so 59.6 seconds gives 1:00 and not 0:60.
  const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

// now_ is declared before start_, so it is set by the time start_ calls it; keep that order.
ProgressLine::ProgressLine(std::string program, uint64_t total, int fd,
                           std::function<Clock::time_point()> now)
    : program_(std::move(program)),
      total_(total),
      fd_(fd),
      terminal_(::isatty(fd) == 1),
      now_(std::move(now)),
      start_(now_()) {}

ProgressLine::~ProgressLine() { Clear(); }

std::string ProgressLine::Text(uint64_t done, double seconds) const {
  const double share = total_ != 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total_) : 0;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text = program_ + ": frame " + std::to_string(done) + " of " + std::to_string(total_) +
                     "  " + Fixed(share, 0) + " %  " + Fixed(rate, rate < 10 ? 1 : 0) +
                     " frames/s  ";
  // The rate is the average since the start: 50 of 200 frames in 10 seconds give 5.0 a second and
  // 0:30 left. With done above total_ the unsigned subtraction would wrap round.
  if (rate > 0 && done <= total_) {
    text += ClockText(static_cast<double>(total_ - done) / rate) + " left";
  } else {
    text += "-:-- left";
  }
  // Never wider than the terminal: a line that wraps cannot be drawn over.
  winsize size{};
  if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && text.size() >= size.ws_col) {
    text.resize(size.ws_col - 1u);
  }
  return text;
}

void ProgressLine::Done(uint64_t done) {
  if (!terminal_) return;
  const Clock::time_point now = now_();
  if (now - start_ < kShownAfter) return;
  // The last frame skips the wait, so the full count is drawn; so does the first draw after Clear.
  if (shown_ && now - drawn_at_ < kRedrawEvery && done < total_) return;
  drawn_at_ = now;
  shown_ = true;
  Put(kBackToStart + Text(done, std::chrono::duration<double>(now - start_).count()));
}

void ProgressLine::Clear() {
  if (!shown_) return;
  shown_ = false;
  Put(kBackToStart);
}

void ProgressLine::Put(const std::string& bytes) const {
  size_t at = 0;
  while (at < bytes.size()) {
    // A write may take only some of the bytes; the next pass sends the rest.
    const ssize_t written = ::write(fd_, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a terminal that is gone: the work goes on
    at += static_cast<size_t>(written);
  }
}

}  // namespace progress_line
