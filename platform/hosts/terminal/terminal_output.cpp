#include "platform/hosts/terminal/terminal_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool TerminalOutput::Busy() {
  while (sent_ < pending_.size()) {
    const ssize_t written = write(fd_, pending_.data() + sent_, pending_.size() - sent_);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      // The terminal is gone; what is left can never be shown.
      Discard();
      return false;
    }
    sent_ += static_cast<size_t>(written);
    bytes_written_ += static_cast<uint64_t>(written);
  }
  pending_.clear();
  sent_ = 0;
  // Bytes the kernel still holds for the terminal are a queue of their own.
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;
}

void TerminalOutput::Send(std::string& update) {
  pending_.swap(update);
  update.clear();
  sent_ = 0;
  Busy();
}

}  // namespace platform
