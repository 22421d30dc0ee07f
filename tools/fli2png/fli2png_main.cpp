// fli2png FILE OUTDIR: plays FILE once with pelvano's own player on a headless machine and writes
// the picture of every frame record read as OUTDIR/0001.png, 0002.png, ... OUTDIR "-" writes
// nothing. Exit 0 after the ring frame; 1 when FILE cannot be opened or is not an animation the
// player accepts; the run-time error's number when the file is cut short.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/png_export_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

// The player opens its file for reading and writing, as DOS programs did, so it would refuse a
// read-only file; and it takes DOS names: at most 255 characters, a backslash between folders.
// Such a file is played from a private, writable copy under a short name, removed again on the way
// out; any other is played where it is.
class PlayableFile {
 public:
  explicit PlayableFile(const fs::path& source) : dos_name_(source.string()) {
    const fs::perms perms = fs::status(source).permissions();
    const bool player_may_open = (perms & fs::perms::owner_write) != fs::perms::none &&
                                 dos_name_.size() <= kMaxDosNameLength &&
                                 dos_name_.find('\\') == std::string::npos;
    if (player_may_open) return;
    std::string pattern = (fs::temp_directory_path() / "fli2png-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(std::string("cannot make a temporary folder: ") +
                               std::strerror(errno));
    }
    copy_folder_ = pattern;
    const fs::path copy = copy_folder_ / "ANIM.FLI";
    fs::copy_file(source, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    dos_name_ = copy.string();
  }
  ~PlayableFile() {
    std::error_code ignored;
    if (!copy_folder_.empty()) fs::remove_all(copy_folder_, ignored);
  }
  PlayableFile(const PlayableFile&) = delete;
  PlayableFile& operator=(const PlayableFile&) = delete;

  const std::string& dos_name() const { return dos_name_; }

 private:
  static constexpr size_t kMaxDosNameLength = 255;
  fs::path copy_folder_;
  std::string dos_name_;
};

int Run(const std::string& file, const std::string& out_dir) {
  if (fs::is_directory(file)) {
    std::cerr << "fli2png: cannot open " << file << ": it is a folder\n";
    return kExitFailure;
  }
  if (!std::ifstream(file, std::ios::binary)) {
    std::cerr << "fli2png: cannot open " << file << ": " << std::strerror(errno) << '\n';
    return kExitFailure;
  }
  const bool write_pictures = out_dir != "-";
  if (write_pictures) fs::create_directories(out_dir);

  const PlayableFile playable(file);
  std::optional<fli2png::PngExportPool> pool;
  if (write_pictures) pool.emplace(out_dir);
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(playable.dos_name(), [&](const fli2png::ShownFrame& frame) {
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
