#include "player/animation_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "playback/frame_decoder.h"

namespace player {

namespace {

// The whole count, or false when the file ends first or the read fails.
bool ReadAt(int fd, void* into, size_t count, off_t offset) {
  auto* bytes = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

CheckedAnimation::CheckedAnimation(const std::string& path) : path_(path) {
  // Non-blocking, so that a FIFO without a writer is refused instead of waited on.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  Check();
}

CheckedAnimation::~CheckedAnimation() {
  if (fd_ >= 0) close(fd_);
}

void CheckedAnimation::Check() {
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem_ = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
    return;
  }
  // Both formats have a 128-byte header with the 16-bit mark at offset 4.
  static_assert(playback::FliHeader::kBytes == playback::FlcHeader::kBytes);
  std::array<uint8_t, playback::FliHeader::kBytes> header{};
  if (!ReadAt(fd_, header.data(), header.size(), 0)) {
    problem_ = "not an FLI or FLC animation";
    return;
  }
  const playback::FliHeader fli = playback::FliHeader::FromBytes(header);
  if (fli.Magic == playback::kFliMagic) {
    format_ = AnimationFormat::Fli;
    CheckFliFrames(static_cast<uint64_t>(st.st_size), fli.FrameCount);
    return;
  }
  const playback::FlcHeader flc = playback::FlcHeader::FromBytes(header);
  if (flc.Magic == playback::kFlcMagic) {
    format_ = AnimationFormat::Flc;
    if (const auto refusal = flc.Refusal()) problem_ = *refusal;
    return;
  }
  problem_ = "not an FLI or FLC animation";
}

void CheckedAnimation::CheckFliFrames(uint64_t file_size, uint16_t header_frame_count) {
  // The frame records by their stated sizes, as far as the ring frame (a frame count of 0
  // plays as 1). A size below the header's own ends the walk: the player stops there.
  const uint32_t frame_count = std::max<uint32_t>(header_frame_count, 1);
  uint64_t at = playback::FliHeader::kBytes;
  for (uint32_t record = 1; record <= frame_count + 1; ++record) {
    std::array<uint8_t, playback::FliFrameHeader::kBytes> frame{};
    if (!ReadAt(fd_, frame.data(), frame.size(), static_cast<off_t>(at))) {
      cut_short_in_frame_ = record;
      break;
    }
    const uint32_t size = playback::ReadU32(frame.data());
    if (size < playback::FliFrameHeader::kBytes) break;
    if (at + size > file_size) {
      // As the player sees it: a record short only of the padding after its chunks is shown,
      // and the file ends at the next one.
      if (!OnlyPaddingMissing(at, file_size, frame)) {
        cut_short_in_frame_ = record;
      } else if (record <= frame_count) {
        cut_short_in_frame_ = record + 1;
      }
      break;
    }
    at += size;
  }
  if (cut_short_in_frame_ == 1u) problem_ = "the file ends inside frame 1";
}

bool CheckedAnimation::OnlyPaddingMissing(
    uint64_t record_at, uint64_t file_size,
    const std::array<uint8_t, playback::FliFrameHeader::kBytes>& frame_header) const {
  const playback::FliFrameHeader header = playback::FliFrameHeader::FromBytes(frame_header);
  const uint64_t data_at = record_at + playback::FliFrameHeader::kBytes;
  // The player reads no more than its buffer holds, nor a record that does not fit it.
  if (header.Size - playback::FliFrameHeader::kBytes > playback::kFrameBufferBytes) return false;
  std::vector<uint8_t> data(static_cast<size_t>(file_size - data_at));
  if (!ReadAt(fd_, data.data(), data.size(), static_cast<off_t>(data_at))) return false;
  return playback::FrameChunksWhole(data, header.ChunkCount);
}

std::string CheckedAnimation::player_name() const {
  const std::string through_proc = "/proc/self/fd/" + std::to_string(fd_);
  return access(through_proc.c_str(), F_OK) == 0 ? through_proc : path_;
}

}  // namespace player
