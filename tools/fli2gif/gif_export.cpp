#include "tools/fli2gif/gif_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "tools/fli2gif/gif_file_writer.h"
#include "tools/fli2gif/gif_frame_planner.h"
#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"

namespace fli2gif {
namespace {

namespace fs = std::filesystem;

constexpr int kExitFailure = 1;

ExportResult Failure(const std::string& what) { return {kExitFailure, "fli2gif: " + what + "\n"}; }

// What the GIF needs from the file header before the playback: the kind, the speed and the
// number of frames (the records after them are the ring frame).
struct HeaderFacts {
  bool flc = false;
  uint32_t speed = 0;
  uint16_t frame_count = 0;
};

std::optional<HeaderFacts> ReadHeaderFacts(const std::string& file) {
  std::array<uint8_t, playback::FliHeader::kBytes> bytes{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  const uint16_t magic = playback::ReadU16(bytes.data() + 4);
  if (magic == playback::kFliMagic) {
    const playback::FliHeader header = playback::FliHeader::FromBytes(bytes);
    return HeaderFacts{false, header.Speed, header.FrameCount};
  }
  if (magic == playback::kFlcMagic) {
    const playback::FlcHeader header = playback::FlcHeader::FromBytes(bytes);
    return HeaderFacts{true, header.SpeedMs, header.FrameCount};
  }
  return std::nullopt;
}

// The temporary file beside the GIF, renamed over it by Keep and removed otherwise.
class TemporaryBeside {
 public:
  explicit TemporaryBeside(const fs::path& target) : target_(target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // Appended rather than "." + name: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error(std::strerror(errno));
    path_ = pattern;
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(path_.c_str());
      throw std::runtime_error(std::strerror(errno));
    }
  }
  ~TemporaryBeside() {
    if (file_ != nullptr) std::fclose(file_);
    if (!kept_) ::unlink(path_.c_str());
  }
  TemporaryBeside(const TemporaryBeside&) = delete;
  TemporaryBeside& operator=(const TemporaryBeside&) = delete;

  std::FILE* file() { return file_; }

  void Keep() {
    // mkstemp makes the file for its owner only; the GIF gets what a new file of the user's gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool flushed = std::fflush(file_) == 0 && ::fchmod(::fileno(file_), 0666 & ~mask) == 0 &&
                         ::fsync(::fileno(file_)) == 0;
    const int error = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) throw std::runtime_error(std::strerror(error));
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
      throw std::runtime_error(std::strerror(errno));
    }
    kept_ = true;
  }

 private:
  fs::path target_;
  std::string path_;
  std::FILE* file_ = nullptr;
  bool kept_ = false;
};

}  // namespace

uint64_t FrameTicks(bool flc, uint32_t file_speed, std::optional<uint16_t> jiffies) {
  uint64_t ticks = 0;
  if (jiffies) {
    ticks = *jiffies * kTicksPerJiffy;
  } else {
    ticks = file_speed * (flc ? kTicksPerMs : kTicksPerJiffy);
  }
  return ticks != 0 ? ticks : kTicksPerJiffy;
}

ExportResult ExportGif(const std::string& file, const std::string& out_path,
                       const GifOptions& options) {
  const fli2png::CheckedFile checked(file);
  if (!checked.problem().empty()) return Failure("cannot open " + file + ": " + checked.problem());
  const std::optional<HeaderFacts> facts = ReadHeaderFacts(file);
  if (!facts) return Failure(file + " is not an FLI or FLC animation that pelvano plays");
  const uint64_t ticks = FrameTicks(facts->flc, facts->speed, options.jiffies);
  // A count of 0 plays as 1: frame 1, then the ring frame.
  const uint32_t frames = facts->frame_count != 0 ? facts->frame_count : 1;

  std::optional<TemporaryBeside> out;
  try {
    out.emplace(out_path);
  } catch (const std::exception& error) {
    return Failure("cannot write " + out_path + ": " + error.what());
  }
  std::unique_ptr<GifFramePlanner> planner;
  std::unique_ptr<GifFileWriter> writer;
  std::string write_error;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& frame) {
        if (frame.record_number > frames) return true;  // the ring frame
        try {
          if (!planner) {
            // The size by value: the planner may hand over its first frame only once the
            // playback is over (an animation of one frame), when `frame` is gone.
            planner = std::make_unique<GifFramePlanner>(
                frame.width, frame.height,
                [&, width = frame.width, height = frame.height](PlannedFrame&& planned) {
                  if (!writer) {
                    writer = std::make_unique<GifFileWriter>(
                        out->file(), width, height, planner->global_palette(), options.loop);
                  }
                  writer->Add(std::move(planned));
                });
          }
          planner->Add(frame.pixels, *frame.colours, ticks);
        } catch (const std::exception& error) {
          write_error = error.what();
          return false;
        }
        return true;
      });

  // A file that ends inside one of frames 1 to N still gets the GIF of the frames before it.
  ExportResult cut_short;
  switch (outcome.result) {
    case fli2png::RenderResult::Played:
      break;
    case fli2png::RenderResult::CutShort:
      // Only the ring frame is missing (some writers leave it out): the GIF has every frame.
      if (outcome.cut_short_at > frames) break;
      cut_short =
          Failure(file + ": the file ends inside frame " + std::to_string(outcome.cut_short_at));
      if (!planner) return cut_short;  // not even frame 1 could be read
      break;
    case fli2png::RenderResult::NotPlayed:
      return Failure(file + " is not an FLI or FLC animation that pelvano plays");
    case fli2png::RenderResult::Refused:
      return Failure(file + ": " + outcome.error_output);
    case fli2png::RenderResult::RunError:
      return {outcome.exit_code, outcome.error_output};
    case fli2png::RenderResult::Stopped:
      return Failure("cannot write " + out_path + ": " + write_error);
    case fli2png::RenderResult::Failed:
      return {kExitFailure, "fli2gif: " + outcome.error_output};
  }
  try {
    if (!planner) return Failure(file + " shows no picture");
    planner->Finish();
    writer->Finish();
    writer.reset();
    out->Keep();
  } catch (const std::exception& error) {
    return Failure("cannot write " + out_path + ": " + error.what());
  }
  return cut_short;
}

}  // namespace fli2gif
