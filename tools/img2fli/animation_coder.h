// A whole FLI or FLC file from its pictures in order: frame 1 coded whole, each picture after it
// as the smallest change from the one before, a picture shown for several frame times followed by
// empty frame records, and the ring frame back to frame 1 always written, so every player loops
// the animation. The records are coded as the pictures come, so only the coded file and two
// pictures are held.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/fli_writer/fli_writer.h"
#include "tools/img2fli/frame_coder.h"

namespace img2fli {

// The frame records a file holds at most (its frame count is 16 bits; the ring frame is apart).
inline constexpr uint32_t kMaxFrameRecords = 65535;

class AnimationCoder {
 public:
  explicit AnimationCoder(const PictureShape& shape) : shape_(shape) {}

  // `pixels`: shape.pixel_count() palette indices; shown for `records` frame records (1 or more;
  // the first holds the change, the others are empty). Throws std::length_error once the file
  // would hold more than kMaxFrameRecords.
  void Add(std::vector<uint8_t> pixels, const FilePalette& palette, uint32_t records = 1);
  uint32_t records() const { return records_; }

  // The file: the header (speed in jiffies for an FLI, milliseconds for an FLC), the records so
  // far and the ring frame. At least one picture must have been added.
  fli_writer::Bytes Finish(uint32_t speed) const;

 private:
  PictureShape shape_;
  std::vector<uint8_t> first_;
  FilePalette first_palette_{};
  std::vector<uint8_t> last_;
  FilePalette last_palette_{};
  fli_writer::Bytes coded_;  // every record after the header, the ring frame not yet
  uint32_t records_ = 0;
  uint32_t first_record_bytes_ = 0;
};

}  // namespace img2fli
