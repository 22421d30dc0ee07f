/*
 * Opens the path once and answers the later questions from that descriptor, which stays open until
 * the destructor even when problem_ is set.
 */
#include "tools/fli2png/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fli2png {
namespace {

constexpr size_t kMaxDosNameLength = 255;

}  // namespace

CheckedFile::CheckedFile(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    problem_ = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    problem_ = "it is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    problem_ = "it is not a regular file";
  }
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t CheckedFile::ReadStart(std::span<uint8_t> into) const {
  // Reading at offset 0 leaves the file position alone; an error and an empty file both give 0.
  const ssize_t got = fd_ >= 0 ? ::pread(fd_, into.data(), into.size(), 0) : -1;
  return got > 0 ? static_cast<size_t>(got) : 0;
}

bool CheckedFile::IsSameFile(const struct stat& other) const {
  // Device and inode together identify a file, so hard links match too.
  struct stat st {};
  return fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

std::string CheckedFile::DosName(const std::string& path) const {
  if (path.size() <= kMaxDosNameLength && path.find('\\') == std::string::npos) return path;
  // Valid only within this process and while this object lives.
  return "/proc/self/fd/" + std::to_string(fd_);
}

}  // namespace fli2png
