// Screen output that never makes the program wait for the terminal: one update at a time is
// written through a non-blocking descriptor, and while it is still going out no newer one is
// made. An update in between is skipped then (the next one shows the newest screen), never queued
// and never delayed.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class TerminalOutput {
 public:
  explicit TerminalOutput(int fd) : fd_(fd) {}

  // Writes what the terminal takes of the current update; true while some of it is still left.
  bool Busy();
  bool HasPending() const { return sent_ < pending_.size(); }
  // Starts an update (the caller checked !Busy()). `update` is left empty, with the storage of
  // the update before, so that a frame's bytes are not allocated anew each time.
  void Send(std::string& update);
  // Drops what is left of the current update (the program is ending).
  void Discard() {
    pending_.clear();
    sent_ = 0;
  }

  uint64_t bytes_written() const { return bytes_written_; }

 private:
  int fd_;
  std::string pending_;
  size_t sent_ = 0;
  uint64_t bytes_written_ = 0;
};

}  // namespace platform
