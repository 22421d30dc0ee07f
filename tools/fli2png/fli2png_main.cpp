// fli2png FILE OUTDIR: plays FILE once with pelvano's own player on a headless machine and writes
// the picture of every frame record read as OUTDIR/0001.png, 0002.png, ... OUTDIR "-" writes
// nothing. Exit 0 after the ring frame; 1 when FILE cannot be opened or is not an animation the
// player accepts; the run-time error's number when the file is cut short.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/indexed_png_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

// The player opens its file for reading and writing, as DOS programs did, so a read-only file
// would be refused; and it takes DOS names of at most 255 characters. It is given a private,
// writable copy under a short name instead, removed again on the way out.
class PlayableCopy {
 public:
  explicit PlayableCopy(const fs::path& source) {
    std::string pattern = (fs::temp_directory_path() / "fli2png-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(std::string("cannot make a temporary folder: ") +
                               std::strerror(errno));
    }
    folder_ = pattern;
    const fs::path copy = folder_ / "ANIM.FLI";
    fs::copy_file(source, copy);
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
    dos_name_ = copy.string();
  }
  ~PlayableCopy() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  PlayableCopy(const PlayableCopy&) = delete;
  PlayableCopy& operator=(const PlayableCopy&) = delete;

  const std::string& dos_name() const { return dos_name_; }

 private:
  fs::path folder_;
  std::string dos_name_;
};

int Run(const std::string& file, const std::string& out_dir) {
  {
    std::ifstream probe(file, std::ios::binary);
    if (!probe || fs::is_directory(file)) {
      std::cerr << "fli2png: cannot open " << file << ": "
                << (errno != 0 ? std::strerror(errno) : "not a file") << '\n';
      return kExitFailure;
    }
  }
  const bool write_pictures = out_dir != "-";
  if (write_pictures) fs::create_directories(out_dir);

  const PlayableCopy copy(file);
  std::string png_path;
  std::string write_error;
  char name[16] = {};
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(copy.dos_name(), [&](const fli2png::ShownFrame& frame) {
        if (!write_pictures) return true;
        std::snprintf(name, sizeof name, "%04u.png", static_cast<unsigned>(frame.record_number));
        png_path.assign(out_dir).append("/").append(name);
        try {
          fli2png::WriteIndexedPng(png_path, frame.pixels, *frame.dac);
        } catch (const std::exception& error) {
          write_error = error.what();
          return false;
        }
        return true;
      });

  switch (outcome.result) {
    case fli2png::RenderResult::Played:
      return 0;
    case fli2png::RenderResult::NotPlayed:
      std::cerr << "fli2png: " << file << " is not an FLI animation that pelvano plays\n";
      return kExitFailure;
    case fli2png::RenderResult::RunError:
      std::cerr << outcome.error_output;
      return outcome.exit_code;
    case fli2png::RenderResult::Stopped:
      std::cerr << "fli2png: cannot write " << write_error << '\n';
      return kExitFailure;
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
