// fli2png FILE OUTDIR: plays FILE once with pelvano's own player on a headless machine and writes
// the picture of every frame record read as OUTDIR/0001.png, 0002.png, ... OUTDIR "-" writes
// nothing. Exit 0 after the ring frame; 1 when FILE cannot be opened, is not a regular file or is
// not an animation the player accepts, and when it is cut short (after the pictures before the
// record it ends in).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/png_export_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

constexpr size_t kMaxDosNameLength = 255;

// The file as fli2png checked it: opened without waiting (a FIFO or a device would block an open
// or never end) and known to be a regular file. Held open while the player plays it.
class CheckedFile {
 public:
  explicit CheckedFile(const std::string& path)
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
  ~CheckedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  // Empty when the file can be played.
  const std::string& problem() const { return problem_; }

  // The player takes DOS names: at most 255 characters, a backslash between folders. A path it
  // would read otherwise reaches the file through the descriptor held here.
  std::string DosName(const std::string& path) const {
    if (path.size() <= kMaxDosNameLength && path.find('\\') == std::string::npos) return path;
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
  std::string problem_;
};

int Run(const std::string& file, const std::string& out_dir) {
  const CheckedFile checked(file);
  if (!checked.problem().empty()) {
    std::cerr << "fli2png: cannot open " << file << ": " << checked.problem() << '\n';
    return kExitFailure;
  }
  const bool write_pictures = out_dir != "-";
  if (write_pictures) fs::create_directories(out_dir);

  std::optional<fli2png::PngExportPool> pool;
  if (write_pictures) pool.emplace(out_dir);
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& frame) {
        return !pool || pool->Submit(frame.record_number, frame.pixels, frame.width,
                                     frame.height, *frame.colours);
      });
  // Every picture handed over is on disk before the program says how the playback ended.
  const std::optional<std::string> write_error = pool ? pool->Finish() : std::nullopt;
  if (write_error) {
    std::cerr << "fli2png: cannot write " << *write_error << '\n';
    return kExitFailure;
  }

  switch (outcome.result) {
    case fli2png::RenderResult::Played:
      return 0;
    case fli2png::RenderResult::NotPlayed:
      std::cerr << "fli2png: " << file << " is not an FLI or FLC animation that pelvano plays\n";
      return kExitFailure;
    case fli2png::RenderResult::Refused:
      std::cerr << "fli2png: " << file << ": " << outcome.error_output << '\n';
      return kExitFailure;
    case fli2png::RenderResult::CutShort:
      std::cerr << "fli2png: " << file << ": the file ends inside frame " << outcome.cut_short_at
                << '\n';
      return kExitFailure;
    case fli2png::RenderResult::RunError:
      std::cerr << outcome.error_output;
      return outcome.exit_code;
    case fli2png::RenderResult::Stopped:
      return kExitFailure;  // not reached: only a write error stops the playback
    case fli2png::RenderResult::Failed:
      std::cerr << "fli2png: " << outcome.error_output;
      return kExitFailure;
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fli2png FILE OUTDIR   (OUTDIR - writes nothing)\n";
    return kExitFailure;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "fli2png: " << error.what() << '\n';
    return kExitFailure;
  }
}
