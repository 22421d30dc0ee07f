#include "platform/hosts/terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  writer_ = std::thread([this] { WriterLoop(); });
}

TerminalOutput::~TerminalOutput() {
  Discard();
  for (const int fd : wake_pipe_) {
    if (fd >= 0) close(fd);
  }
}

bool TerminalOutput::Busy() {
  {
    const std::lock_guard lock(mutex_);
    if (writing_) return true;
  }
  // Bytes the kernel still holds for the terminal are a queue of their own.
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;
}

void TerminalOutput::Send(std::string& update) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_ || writing_) {
      update.clear();
      return;
    }
    pending_.swap(update);
    update.swap(spare_);
    update.clear();
    writing_ = true;
  }
  update_ready_.notify_one();
}

void TerminalOutput::Discard() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  update_ready_.notify_one();
  if (wake_pipe_[1] >= 0) {
    const char byte = 0;
    (void)!write(wake_pipe_[1], &byte, 1);
  }
  writer_.join();
}

uint64_t TerminalOutput::bytes_written() {
  const std::lock_guard lock(mutex_);
  return bytes_written_;
}

void TerminalOutput::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    update_ready_.wait(lock, [this] { return writing_ || stopping_; });
    if (stopping_) return;
    lock.unlock();
    const bool went_out = WriteAll(pending_);
    lock.lock();
    pending_.swap(spare_);
    writing_ = false;
    if (!went_out) return;  // the terminal is gone, or the program ends
  }
}

bool TerminalOutput::WriteAll(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(fd_, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<size_t>(written);
      const std::lock_guard lock(mutex_);
      bytes_written_ += static_cast<uint64_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // gone
    // No room: wait until there is, or until the program ends.
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_pipe_[0], POLLIN, 0}};
    const nfds_t count = wake_pipe_[0] >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0 && errno != EINTR) return false;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    if ((fds[1].revents & POLLIN) != 0) return false;
  }
  return true;
}

}  // namespace platform
