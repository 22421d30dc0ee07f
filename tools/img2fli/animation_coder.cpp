/*
 * Codes an animation step by step: Add appends the finished records of one picture to a growing
 * buffer, and Finish puts a header before that buffer and a ring frame after it. The previous
 * picture is kept to code the next change against, and the first one to code the way back. Finish
 * changes no state, but needs at least one Add before it.
 */
#include "tools/img2fli/animation_coder.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace img2fli {
namespace {

constexpr uint32_t kHeaderBytes = 128;

void Append(fli_writer::Bytes& to, const fli_writer::Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

void AnimationCoder::Add(std::vector<uint8_t> pixels, const FilePalette& palette,
                         uint32_t records) {
  if (pixels.size() != shape_.pixel_count()) throw std::invalid_argument("a picture of another size");
  if (records == 0) records = 1;
  // records_ never exceeds the limit, so the subtraction cannot wrap, while adding the two counts
  // could. Both checks come before any change of state, so a rejected picture leaves the coder as
  // it was.
  if (records > kMaxFrameRecords - records_) {
    throw std::length_error("more than " + std::to_string(kMaxFrameRecords) +
                            " frames, which is all an FLI or FLC holds");
  }
  const bool first = records_ == 0;
  // This has to run while last_ and last_palette_ still describe the previous picture; the first
  // picture gets an empty span in its place.
  const fli_writer::Frame frame =
      CodeFrame(shape_, first ? std::span<const uint8_t>() : last_, last_palette_, pixels, palette);
  const fli_writer::Bytes record = fli_writer::EncodeFrame(frame);
  Append(coded_, record);
  if (first) first_record_bytes_ = static_cast<uint32_t>(record.size());
  const fli_writer::Bytes empty = fli_writer::EncodeFrame(fli_writer::Frame{});
  for (uint32_t i = 1; i < records; ++i) Append(coded_, empty);
  records_ += records;
  if (first) {
    // Copied before `pixels` is moved into last_ below.
    first_ = pixels;
    first_palette_ = palette;
  }
  last_ = std::move(pixels);
  last_palette_ = palette;
}

fli_writer::Bytes AnimationCoder::Finish(uint32_t speed) const {
  if (records_ == 0) throw std::logic_error("an animation without pictures");
  const fli_writer::Bytes ring =
      fli_writer::EncodeFrame(CodeFrame(shape_, last_, last_palette_, first_, first_palette_));
  const auto file_size = static_cast<uint32_t>(kHeaderBytes + coded_.size() + ring.size());
  const auto frame_count = static_cast<uint16_t>(records_);
  fli_writer::Bytes file;
  file.reserve(file_size);
  if (shape_.format == Format::Fli) {
    fli_writer::Header header;
    header.speed = static_cast<uint16_t>(speed);
    file = fli_writer::EncodeHeader(header, frame_count, file_size);
  } else {
    fli_writer::FlcHeader header;
    header.speed_ms = speed;
    header.width = static_cast<uint16_t>(shape_.width);
    header.height = static_cast<uint16_t>(shape_.height);
    // The last two arguments are the offsets of frame 1 and of the record after it: with a first
    // record of 1,000 bytes, 128 and 1128.
    file = fli_writer::EncodeFlcHeader(header, frame_count, file_size, kHeaderBytes,
                                       kHeaderBytes + first_record_bytes_);
  }
  Append(file, coded_);
  Append(file, ring);
  return file;
}

}  // namespace img2fli
