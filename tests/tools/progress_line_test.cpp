// The tools' progress line on a pseudo-terminal, with a clock the test moves: nothing in the
// first second, then the line drawn over itself at most ten times a second, fitted to the width,
// and cleared at the end; nothing at all where the output is no terminal.
#include "tools/progress_line/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using progress_line::ProgressLine;
using namespace std::chrono_literals;

// A terminal's two ends: the tool writes to `tool`, the test reads what came from `screen`.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(unsigned short columns = 100) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 24;
    EXPECT_EQ(::openpty(&screen_, &tool_, nullptr, nullptr, &size), 0);
    termios modes{};
    ::tcgetattr(tool_, &modes);
    ::cfmakeraw(&modes);  // bytes as they are written
    ::tcsetattr(tool_, TCSANOW, &modes);
    ::fcntl(screen_, F_SETFL, O_NONBLOCK);
  }
  ~PseudoTerminal() {
    ::close(tool_);
    ::close(screen_);
  }
  int tool() const { return tool_; }
  // The next `count` bytes the terminal got: they reach its other end a moment after they are
  // written. Bytes written before, where none were due, would come first.
  std::string Next(size_t count) {
    std::string bytes;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    char buffer[4096];
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{screen_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      const ssize_t got = ::read(screen_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got > 0) bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  void ExpectNext(const std::string& text) {
    EXPECT_EQ(Next(text.size()), text) << "waited 10 s for the terminal to get it";
  }

 private:
  int screen_ = -1;
  int tool_ = -1;
};

struct FakeClock {
  ProgressLine::Clock::time_point at{};
  ProgressLine::Clock::time_point operator()() const { return at; }
};

TEST(ProgressLine, ShownAfterASecondRedrawnInPlaceAndCleared) {
  PseudoTerminal terminal;
  FakeClock clock;
  {
    ProgressLine line("img2fli", 10, terminal.tool(), [&] { return clock(); });
    clock.at += 500ms;
    line.Done(1);  // quick work shows nothing
    clock.at += 1000ms;
    line.Done(2);
    terminal.ExpectNext("\r\x1b[Kimg2fli: frame 2 of 10  20 %  1.3 frames/s  0:06 left");
    clock.at += 50ms;
    line.Done(3);  // not yet a tenth of a second later
    clock.at += 450ms;
    line.Done(5);
    terminal.ExpectNext("\r\x1b[Kimg2fli: frame 5 of 10  50 %  2.5 frames/s  0:02 left");
    clock.at += 10ms;
    line.Done(10);  // the last frame is always drawn
    terminal.ExpectNext("\r\x1b[Kimg2fli: frame 10 of 10  100 %  5.0 frames/s  0:00 left");
  }
  terminal.ExpectNext("\r\x1b[K");

  // Never wider than the terminal, which would wrap it; hours once there are.
  PseudoTerminal narrow(30);
  FakeClock slow;
  ProgressLine line("fli2png", 100000, narrow.tool(), [&] { return slow(); });
  slow.at += 2s;
  line.Done(1);
  narrow.ExpectNext("\r\x1b[Kfli2png: frame 1 of 100000  0");
  line.Clear();
  line.Clear();  // once is enough
  ASSERT_EQ(::write(narrow.tool(), "X", 1), 1);
  narrow.ExpectNext("\r\x1b[KX");
  EXPECT_EQ(progress_line::ClockText(2 * 3600 + 61), "2:01:01");
  EXPECT_EQ(progress_line::ClockText(59.6), "1:00");
}

TEST(ProgressLine, NothingWhereTheOutputIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FakeClock clock;
  {
    ProgressLine line("fli2gif", 3, ends[1], [&] { return clock(); });
    clock.at += 5s;
    for (uint64_t done = 1; done <= 3; ++done) line.Done(done);
  }
  ::close(ends[1]);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  ::close(ends[0]);
}

}  // namespace
