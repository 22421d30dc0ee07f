/*
 * Encodes the machine's current picture as a PNG in memory, then tries one name after another
 * until a new file can be created. SaveShownPicture drives this: SnapshotName gives the name for
 * each attempt, and WriteNewFile creates the file or returns an errno value. Only EEXIST leads to
 * another attempt; other errors end the save and go into the returned text.
 */
#include "player/frame_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "platform/machine.h"
#include "tools/fli2png/indexed_png_writer.h"

namespace player {

namespace {

constexpr int kMostAttempts = 1000;

// Writes all of `bytes` to a new file `name`; errno's value when it cannot, 0 when done, EEXIST
// when a file of that name is there.
int WriteNewFile(const std::string& name, std::span<const uint8_t> bytes) {
  // O_EXCL makes the check for an existing file and its creation one step, so a file that appears
  // between two attempts is not overwritten.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // Copied before close and unlink, which may change errno. A write that returns 0 sets no
      // errno, so EIO stands in.
      const int error = count < 0 ? errno : EIO;
      close(fd);
      unlink(name.c_str());  // no half picture left behind
      return error;
    }
    written += static_cast<size_t>(count);
  }
  // Some file systems report a failed write only at close.
  if (close(fd) != 0) {
    const int error = errno;
    unlink(name.c_str());
    return error;
  }
  return 0;
}

}  // namespace

std::string SnapshotName(const std::string& path, uint32_t frame, int attempt) {
  std::string stem = path == "-" ? std::string("stdin")
                                 : std::filesystem::path(path).stem().string();
  if (stem.empty()) stem = "frame";
  char number[16];
  // Pads to at least four digits: frame 42 gives -0042, frame 12345 gives -12345.
  std::snprintf(number, sizeof number, "-%04u", static_cast<unsigned>(frame));
  std::string name = stem + number;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".png";
}

std::string SaveShownPicture(const std::string& path, uint32_t frame) {
  const platform::Machine& pc = platform::Pc();
  const std::optional<platform::PictureView> picture = pc.Picture();
  if (!picture) return "no picture to save";
  fli2png::IndexedPngEncoder encoder;
  // Encoded once ahead of the loop, as an attempt changes only the name.
  const std::span<const uint8_t> png = encoder.Encode(
      std::span<const uint8_t>(picture->pixels,
                               static_cast<size_t>(picture->width) * picture->height),
      picture->width, picture->height, fli2png::PngPaletteOf(pc.ShownColours()));
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    const std::string name = SnapshotName(path, frame, attempt);
    const int error = WriteNewFile(name, png);
    if (error == 0) return "saved " + name;
    if (error != EEXIST) return "cannot save " + name + ": " + std::strerror(error);
  }
  return "cannot save " + SnapshotName(path, frame, 1) + ": too many of that name";
}

}  // namespace player
