// The file as fli2png and fli2gif check it before playing: opened without waiting (a FIFO or a
// device would block an open or never end) and known to be a regular file. Held open while the
// player plays it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

namespace fli2png {

class CheckedFile {
 public:
  explicit CheckedFile(const std::string& path);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // Empty when the file can be played.
  const std::string& problem() const { return problem_; }

  // Reads the file's first bytes into `into`; the count read (0 when it cannot be).
  size_t ReadStart(std::span<uint8_t> into) const;

  // True when `other` (from stat) is this very file, under whatever name.
  bool IsSameFile(const struct stat& other) const;

  // The player takes DOS names: at most 255 characters, a backslash between folders. A path it
  // would read otherwise reaches the file through the descriptor held here.
  std::string DosName(const std::string& path) const;

 private:
  int fd_;
  std::string problem_;
};

}  // namespace fli2png
