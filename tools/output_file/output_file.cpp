#include "tools/output_file/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/output_file/destination.h"
#include "tools/output_file/removal_on_signal.h"

namespace output_file {
namespace {

[[noreturn]] void FailWith(int error) { throw std::runtime_error(std::strerror(error)); }

// The signals that remove temporary files, held off while one is made and registered so that none
// comes between.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

int ConnectedSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) FailWith(ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) FailWith(errno);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    FailWith(error);
  }
  return fd;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) {
  const Destination destination = ResolveDestination(path);
  switch (destination.kind) {
    case DestinationKind::StandardOutput: {
      const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) FailWith(errno);
      OpenStream(fd, "standard output is a terminal");
      return;
    }
    case DestinationKind::InPlace:
      OpenInPlace(destination.path);
      return;
    case DestinationKind::Replaced:
      existing_ = destination.existing;
      MakeTemporaryBeside(destination.path);
      return;
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    ForgetOnSignal(signal_handle_);
  }
}

void OutputFile::OpenInPlace(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) FailWith(errno);
  if (S_ISSOCK(st.st_mode)) {
    OpenStream(ConnectedSocket(path), nullptr);
    return;
  }
  // A regular file reached through a descriptor's name (/dev/stdout) is written after what is in
  // it, as writing to the descriptor would. A FIFO's open waits for its reader, as a shell's does.
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_APPEND : 0);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) FailWith(errno);
  OpenStream(fd, "it is a terminal");
}

void OutputFile::OpenStream(int fd, const char* refusal_for_terminal) {
  // Picture bytes would leave a terminal in a state its user must mend.
  if (refusal_for_terminal != nullptr && ::isatty(fd)) {
    ::close(fd);
    throw std::runtime_error(refusal_for_terminal);
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    FailWith(error);
  }
}

void OutputFile::MakeTemporaryBeside(const std::string& target) {
  target_ = target;
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The longest names a folder holds leave no room for the dot and the six letters: the
  // temporary one takes the start of the name.
  constexpr size_t kAdded = sizeof "..XXXXXX" - 1;
  std::string pattern = folder;
  pattern += '.';
  pattern += name.substr(0, NAME_MAX - kAdded);
  pattern += ".XXXXXX";
  // Read here, before any other thread may make a file: umask can only be read by setting it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  new_file_mode_ = 0666 & ~mask;

  const SignalsHeld held;
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // The file itself may well be writable: it is its folder that takes no new file.
    if (error == EACCES || error == EPERM || error == EROFS) {
      const std::string where = folder.empty() ? std::string("the current folder")
                                               : "the folder " + (folder.size() > 1
                                                                      ? folder.substr(0, folder.size() - 1)
                                                                      : folder);
      throw std::runtime_error(std::string(std::strerror(error)) + " to make a file in " + where +
                               (existing_ ? " (the new file is made there first, then takes the "
                                            "old one's place)"
                                          : ""));
    }
    FailWith(error);
  }
  temporary_ = pattern;
  signal_handle_ = RemoveOnSignal(temporary_.c_str());
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    FailWith(error);  // the destructor removes the file
  }
}

bool HasEnding(const std::string& path, std::string_view ending) {
  if (path.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[path.size() - ending.size() + i]);
    if (std::tolower(c) != std::tolower(static_cast<unsigned char>(ending[i]))) return false;
  }
  return true;
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) FailWith(errno);
}

void OutputFile::Commit() {
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) FailWith(errno != 0 ? errno : EIO);
  const int fd = ::fileno(stream_);
  if (!temporary_.empty()) {
    if (existing_) {
      // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
      if (::fchown(fd, existing_->st_uid, existing_->st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            ::fchown(fd, static_cast<uid_t>(-1), existing_->st_gid);
      }
      if (::fchmod(fd, existing_->st_mode & 07777) != 0) FailWith(errno);
    } else if (::fchmod(fd, new_file_mode_) != 0) {
      FailWith(errno);
    }
    if (::fsync(fd) != 0) FailWith(errno);
  }
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0) FailWith(errno);
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) FailWith(errno);
  ForgetOnSignal(signal_handle_);
  temporary_.clear();
}

}  // namespace output_file
