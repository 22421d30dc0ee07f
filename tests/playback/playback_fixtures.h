// Shared by the playback suites: a headless PC with a folder for animation files, and small
// animations made with the FLI writer.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "tools/fli_writer/fli_writer.h"

namespace playback_test {

namespace fw = fli_writer;

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelvano-playback-XXXXXX");
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The frame data of a frame record (what DecodeFrame takes): the record less its 16-byte header.
inline fw::Bytes FrameData(const fw::Frame& frame) {
  fw::Bytes record = fw::EncodeFrame(frame);
  return fw::Bytes(record.begin() + 16, record.end());
}

// A palette chunk that sets one entry: the mark that a chunk was (or was not) reached.
inline fw::Chunk MarkEntry(uint8_t entry, uint8_t value = 42) {
  return fw::PaletteChunk({fw::PalettePacket{entry, {fw::Rgb{value, value, value}}}});
}

// An animation of `frames` frames in which frame k shows colour k at pixel 0 (frame 1 also loads
// a palette), and the ring frame turns it back into 1.
inline fw::Animation CountingAnimation(int frames, uint16_t speed) {
  fw::Animation animation;
  animation.header.speed = speed;
  for (int k = 1; k <= frames + 1; ++k) {
    const auto colour = static_cast<uint8_t>(k <= frames ? k : 1);
    std::vector<fw::Chunk> chunks;
    if (k == 1) chunks.push_back(MarkEntry(0, 63));
    chunks.push_back(fw::LineDeltaChunk(0, {{fw::LineDeltaPacket::Literal(0, {colour})}}));
    animation.frames.push_back(fw::FrameOf(std::move(chunks)));
  }
  return animation;
}

}  // namespace playback_test

namespace playback_test {

// One picture shown by a playback, as the frame observer saw it.
struct Shown {
  uint32_t record = 0;
  uint64_t clock = 0;  // virtual input clocks
  uint8_t pixel0 = 0;  // the counting animations' frame number
  uint8_t video_mode = 0;
};

// A headless PC with a folder for the animation files of one test.
class PlaybackRig {
 public:
  explicit PlaybackRig(uint64_t clocks_per_poll = 64) : pc(clocks_per_poll) {}

  std::string Write(const fw::Bytes& bytes, const std::string& name = "anim.fli") {
    const std::filesystem::path path = folder.path() / name;
    fw::WriteFile(path, bytes);
    return path.string();
  }
  std::string Write(const fw::Animation& animation, const std::string& name = "anim.fli") {
    return Write(fw::EncodeFile(animation), name);
  }

  // An observer that appends each picture to `shown`.
  std::function<void(uint32_t)> Recorder() {
    return [this](uint32_t record) {
      platform::Machine& machine = pc.machine();
      shown.push_back(
          Shown{record, machine.clock().Now(), machine.FrameBuffer()[0], machine.VideoMode()});
    };
  }
  std::vector<uint8_t> Pixel0s() const {
    std::vector<uint8_t> out;
    for (const Shown& s : shown) out.push_back(s.pixel0);
    return out;
  }
  // Timer units between picture k and picture k + 1 (k from 0).
  double UnitsBetween(size_t k) const {
    return static_cast<double>(shown.at(k + 1).clock - shown.at(k).clock) / 256.0;
  }

  TempFolder folder;
  platform::HeadlessPc pc;
  std::vector<Shown> shown;
};

}  // namespace playback_test
