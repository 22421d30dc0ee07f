// Screen output that never makes the program wait for the terminal: each update is handed to a
// writer thread of its own, which writes it whole, waiting while the terminal has no room (a slow
// link, a busy terminal) rather than trying again and again. While one update is
// still going out no newer one is made: the program skips it and a later update shows the newest
// screen, so a slow terminal drops frames and the playback keeps its time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class TerminalOutput {
 public:
  explicit TerminalOutput(int fd);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // True while an update is still going out, or the terminal has not yet read all of it.
  bool Busy();
  // Starts an update (the caller checked !Busy()). `update` is left empty, with the storage of
  // the update before, so that a frame's bytes are not allocated anew each time.
  void Send(std::string& update);
  // Stops the writer once it has written what it writes now (the program is ending): so that no
  // part of an update reaches the terminal after it is given back.
  void Discard();

  uint64_t bytes_written();

 private:
  void WriterLoop();
  // Writes `bytes` whole; false when the terminal is gone or the program ends.
  bool WriteAll(const std::string& bytes);

  int fd_;
  int blocking_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};  // a byte here ends the writer's wait in poll()

  std::mutex mutex_;
  std::condition_variable update_ready_;
  std::string pending_;  // the update the writer has, while `writing_`
  std::string spare_;    // the storage of the update before
  bool writing_ = false;
  bool stopping_ = false;
  uint64_t bytes_written_ = 0;
  std::thread writer_;
};

}  // namespace platform
