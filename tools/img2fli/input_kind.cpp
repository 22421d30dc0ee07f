#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "tools/img2fli/picture_readers.h"

namespace img2fli {

InputKind KindOf(const std::string& path) {
  // Opened without waiting: a FIFO or a device would block the open or never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw InputError(path + ": " + std::strerror(errno));
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  std::array<uint8_t, 8> head{};
  const ssize_t got = regular ? ::read(fd, head.data(), head.size()) : 0;
  ::close(fd);
  if (!regular) {
    throw InputError(path + (S_ISDIR(status.st_mode) ? ": it is a folder" : ": it is not a regular file"));
  }
  constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && head == kPngSignature) return InputKind::Png;
  if (got >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0) return InputKind::Gif;
  if (got >= 6) {
    const uint16_t magic = playback::ReadU16(head.data() + 4);
    if (magic == playback::kFliMagic || magic == playback::kFlcMagic) return InputKind::Animation;
  }
  return InputKind::Unknown;
}

}  // namespace img2fli
