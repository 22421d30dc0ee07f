#include "platform/hosts/terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
  // A description of the terminal of the writer's own, without O_NONBLOCK: one write() hands over
  // a whole update and the kernel waits for room inside it, where a non-blocking descriptor
  // would take a poll() and a write() for every few kilobytes the terminal reads.
  if (const char* name = ttyname(fd)) blocking_fd_ = open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
  // The writer takes no signals: they reach the program's own thread, whose handler gives the
  // terminal back before that thread can touch it again (a restarted tcsetattr() in the
  // background would stop every thread, the handler's too, for ever).
  sigset_t all{};
  sigset_t previous_mask{};
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous_mask);
  writer_ = std::thread([this] { WriterLoop(); });
  pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
}

TerminalOutput::~TerminalOutput() {
  Discard();
  for (const int fd : {wake_pipe_[0], wake_pipe_[1], blocking_fd_}) {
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
  const int fd = blocking_fd_ >= 0 ? blocking_fd_ : fd_;
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // gone
    if (written > 0) {
      sent += static_cast<size_t>(written);
      const std::lock_guard lock(mutex_);
      bytes_written_ += static_cast<uint64_t>(written);
      if (stopping_) return false;
      if (fd == blocking_fd_) continue;
    }
    if (sent == bytes.size()) break;
    // Without a blocking descriptor: the terminal took what it had room for (a write now would
    // be refused), so wait until it has room again, or until the program ends.
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_pipe_[0], POLLIN, 0}};
    const nfds_t count = wake_pipe_[0] >= 0 ? 2 : 1;
    if (poll(fds, count, -1) < 0 && errno != EINTR) return false;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    if ((fds[1].revents & POLLIN) != 0) return false;
  }
  return true;
}

}  // namespace platform
