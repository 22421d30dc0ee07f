#include "player/animation_in_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "playback/flc_frame_decoder.h"
#include "playback/fli_format.h"
#include "playback/frame_decoder.h"

namespace player {

namespace {

// Far beyond any FLI or FLC file, and still a size to hold in memory.
constexpr size_t kLargestFile = size_t{1} << 30;
constexpr size_t kRecordHeaderBytes = playback::FliFrameHeader::kBytes;
constexpr char kNotAnimation[] = "not an FLI or FLC animation";

// Reads `fd` to its end into `into`, sized first to `expected` bytes (a regular file's size), so
// that a file read whole takes its own size in memory and no more.
bool ReadToEnd(int fd, size_t expected, std::vector<uint8_t>& into, std::string& problem) {
  constexpr size_t kPiece = 1 << 16;
  into.resize(expected);
  size_t filled = 0;
  for (;;) {
    // Once the expected bytes are in, the end is looked for in a small piece of its own: growing
    // `into` for it would copy the whole file.
    std::array<uint8_t, 4096> probe{};
    const bool probing = filled == into.size();
    if (probing && into.size() > kLargestFile) {
      problem = "larger than the 1 GiB an animation may be";
      return false;
    }
    const ssize_t got = probing ? read(fd, probe.data(), probe.size())
                                : read(fd, into.data() + filled, into.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    if (probing) {
      // More than expected (a pipe, a file still growing): room for it and more.
      into.resize(filled + std::max(static_cast<size_t>(got), kPiece));
      std::copy_n(probe.data(), got, into.data() + filled);
    }
    filled += static_cast<size_t>(got);
  }
  into.resize(filled);
  return true;
}

bool ChunksWhole(const AnimationInMemory& animation, std::span<const uint8_t> data,
                 uint16_t chunk_count) {
  if (animation.format == AnimationFormat::Fli) return playback::FrameChunksWhole(data, chunk_count);
  return playback::FlcFrameChunksWhole(data, chunk_count, static_cast<size_t>(animation.width),
                                       static_cast<size_t>(animation.height));
}

// Walks the records from `at`, as far as the ring frame. `is_frame` tells a frame record from
// one to step over (FLI has frames only).
template <typename IsFrame>
void FindRecords(AnimationInMemory& animation, size_t at, IsFrame&& is_frame) {
  const std::vector<uint8_t>& bytes = animation.bytes;
  const uint32_t wanted = animation.frames + 1;
  while (animation.records.size() < wanted) {
    const auto record = static_cast<uint32_t>(animation.records.size() + 1);
    if (at >= bytes.size() && record == wanted) return;  // ends right after its last frame
    if (at > bytes.size() || bytes.size() - at < kRecordHeaderBytes) {
      animation.cut_short_in_frame = record;
      return;
    }
    const uint32_t size = playback::ReadU32(bytes.data() + at);
    if (size < kRecordHeaderBytes) {
      animation.broken_in_frame = record;
      return;
    }
    const bool frame = is_frame(playback::ReadU16(bytes.data() + at + 4));
    if (size > bytes.size() - at) {
      // A record that lacks only the padding after its chunks (a writer counted a pad byte it
      // never wrote) is shown, as the players show it; the file then ends at the next record.
      const size_t data_at = at + kRecordHeaderBytes;
      const uint16_t chunk_count = playback::ReadU16(bytes.data() + at + 6);
      if (!frame || !ChunksWhole(animation, std::span(bytes).subspan(data_at), chunk_count)) {
        animation.cut_short_in_frame = record;
        return;
      }
      animation.records.push_back(FrameRecord{
          .data_at = data_at, .data_size = bytes.size() - data_at, .chunk_count = chunk_count});
      at = bytes.size();
      continue;
    }
    if (frame) {
      animation.records.push_back(
          FrameRecord{.data_at = at + kRecordHeaderBytes,
                      .data_size = size - kRecordHeaderBytes,
                      .chunk_count = playback::ReadU16(bytes.data() + at + 6)});
    }
    at += size;
  }
  animation.ring_frame = true;
}

}  // namespace

std::optional<AnimationInMemory> ParseAnimation(std::vector<uint8_t> bytes, std::string& problem) {
  static_assert(playback::FliHeader::kBytes == playback::FlcHeader::kBytes);
  constexpr size_t kHeaderBytes = playback::FliHeader::kBytes;
  if (bytes.size() < kHeaderBytes) {
    problem = kNotAnimation;
    return std::nullopt;
  }
  const std::span<const uint8_t, kHeaderBytes> header(bytes.data(), kHeaderBytes);
  AnimationInMemory animation;
  const playback::FliHeader fli = playback::FliHeader::FromBytes(header);
  if (fli.Magic == playback::kFliMagic) {
    animation.format = AnimationFormat::Fli;
    animation.width = playback::kFliWidth;
    animation.height = playback::kFliHeight;
    animation.header_frames = fli.FrameCount;
    animation.speed = fli.Speed;
  } else if (const playback::FlcHeader flc = playback::FlcHeader::FromBytes(header);
             flc.Magic == playback::kFlcMagic) {
    if (const auto refusal = flc.Refusal()) {
      problem = *refusal;
      return std::nullopt;
    }
    animation.format = AnimationFormat::Flc;
    animation.width = flc.Width;
    animation.height = flc.Height;
    animation.header_frames = flc.FrameCount;
    animation.speed = flc.SpeedMs;
    animation.flc = flc;
  } else {
    problem = kNotAnimation;
    return std::nullopt;
  }
  animation.frames = std::max<uint32_t>(animation.header_frames, 1);
  animation.bytes = std::move(bytes);
  if (animation.format == AnimationFormat::Fli) {
    FindRecords(animation, kHeaderBytes, [](uint16_t) { return true; });
  } else {
    FindRecords(animation, animation.flc.FirstFrameAt(),
                [](uint16_t type) { return type == playback::kRecordFrame; });
  }
  return animation;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& problem) {
  std::vector<uint8_t> bytes;
  if (path == "-") {
    if (!ReadToEnd(STDIN_FILENO, 0, bytes, problem)) return std::nullopt;
    return bytes;
  }
  // Non-blocking, so that a FIFO without a writer is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  bool read = false;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kLargestFile) {
    problem = "larger than the 1 GiB an animation may be";
  } else {
    read = ReadToEnd(fd, static_cast<size_t>(st.st_size), bytes, problem);
  }
  close(fd);
  if (!read) return std::nullopt;
  return bytes;
}

std::optional<AnimationInMemory> ReadAnimation(const std::string& path, std::string& problem) {
  std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, problem);
  if (!bytes) return std::nullopt;
  return ParseAnimation(std::move(*bytes), problem);
}

}  // namespace player
