// What direct play (pelvano FILE...) checks before it hands a file to the players, so that a
// file that cannot be played is named with a reason instead of being passed over in silence: the
// path opens as given (no DOS name mapping), it is a regular file, its header is one the players
// know (FLI, or FLC of a size and depth the FLC player shows), and an FLI file's frame 1 is whole.
// The one place where direct play tells animation formats apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace player {

enum class AnimationFormat { Fli, Flc };

class CheckedAnimation {
 public:
  // Opens `path` for reading and checks it; problem() is empty when it can be played.
  explicit CheckedAnimation(const std::string& path);
  ~CheckedAnimation();
  CheckedAnimation(const CheckedAnimation&) = delete;
  CheckedAnimation& operator=(const CheckedAnimation&) = delete;

  // Why the file cannot be played ("not an FLI or FLC animation", strerror's text, ...), or "".
  const std::string& problem() const { return problem_; }
  AnimationFormat format() const { return format_; }
  // For FLI: the frame record (frame 1 counting as 1) that the file ends inside, when it ends
  // before its ring frame. A file cut short in frame 1 is not played at all. (The FLC player
  // tells where an FLC file ends, as it steps over records of other kinds on its way.)
  std::optional<uint32_t> cut_short_in_frame() const { return cut_short_in_frame_; }
  // The name to hand to the player: the file held open here, through /proc/self/fd, so that
  // the player opens exactly this file whatever its path holds (backslashes, any length, a
  // name that differs from another only in case).
  std::string player_name() const;

 private:
  void Check();
  void CheckFliFrames(uint64_t file_size, uint16_t frame_count);
  bool OnlyPaddingMissing(uint64_t record_at, uint64_t file_size,
                          const std::array<uint8_t, 16>& frame_header) const;

  std::string path_;
  int fd_ = -1;
  std::string problem_;
  AnimationFormat format_ = AnimationFormat::Fli;
  std::optional<uint32_t> cut_short_in_frame_;
};

}  // namespace player
