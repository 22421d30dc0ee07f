// img2fli's coder against the frame decoders: whatever pictures and palettes go in come out of
// the file it writes, record by record, and its ring frame shows frame 1 again. Input: a byte of
// set-up (bit 0: FLC, else FLI), the FLC's width and height less one (16 bits each, modulo 4,096,
// the height cut so that a picture stays within 2^16 pixels), then edits, each starting with a
// byte whose low 2 bits say what it is: 0, the picture so far is a frame; 1, a fill (position,
// length, value); 2, literal pixels (position, length, the bytes); 3, a palette entry (index,
// red, green, blue). At most 12 frames are made, the last edits ending in one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "playback/flc_format.h"
#include "playback/flc_frame_decoder.h"
#include "playback/fli_format.h"
#include "playback/frame_decoder.h"
#include "tools/img2fli/animation_coder.h"

namespace {

constexpr size_t kPixelBudget = size_t{1} << 16;
constexpr size_t kMostFrames = 12;

[[noreturn]] void Fail(const char* what, size_t record) {
  std::fprintf(stderr, "%s in record %zu\n", what, record);
  std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessPc* const pc = new platform::HeadlessPc();  // one machine per process
  platform::Machine& machine = pc->machine();
  Input input(data, size);
  const bool flc = (input.Byte() & 1) != 0;
  img2fli::PictureShape shape{flc ? img2fli::Format::Flc : img2fli::Format::Fli, 320, 200};
  if (flc) {
    shape.width = input.Word() % playback::kFlcMaxSide + 1;
    shape.height = static_cast<int>(std::min<size_t>(input.Word() % playback::kFlcMaxSide + 1,
                                                     kPixelBudget / shape.width));
  }
  const size_t pixel_count = shape.pixel_count();
  const uint8_t component_mask = flc ? 0xFF : 0x3F;

  std::vector<std::vector<uint8_t>> pictures;
  std::vector<img2fli::FilePalette> palettes;
  std::vector<uint8_t> picture(pixel_count, 0);
  img2fli::FilePalette palette{};
  img2fli::AnimationCoder coder(shape);
  while (pictures.size() < kMostFrames) {
    const bool last = input.empty();
    const uint8_t edit = input.Byte();
    if (last || (edit & 3) == 0) {
      pictures.push_back(picture);
      palettes.push_back(palette);
      coder.Add(picture, palette);
      if (last) break;
      continue;
    }
    const size_t position = (input.Word() | size_t{input.Byte()} << 16) % pixel_count;
    if ((edit & 3) == 3) {
      palette[position & 0xFF] = {static_cast<uint8_t>(input.Byte() & component_mask),
                                  static_cast<uint8_t>(input.Byte() & component_mask),
                                  static_cast<uint8_t>(input.Byte() & component_mask)};
      continue;
    }
    const size_t length = std::min<size_t>(size_t{input.Byte()} * (edit >> 2) + 1,
                                           pixel_count - position);
    const uint8_t value = input.Byte();
    for (size_t i = 0; i < length; ++i) {
      picture[position + i] = (edit & 3) == 1 ? value : input.Byte();
    }
  }
  const fli_writer::Bytes file = coder.Finish(5);

  // Each record through the decoder of its format, on a picture of the file's size.
  std::vector<uint8_t> shown(pixel_count, 0);
  machine.SetVideoMode(0x13);
  size_t at = 128;
  for (size_t record = 0; record <= pictures.size(); ++record) {
    if (file.size() - at < 16) Fail("the file ends", record + 1);
    const uint32_t record_size = playback::ReadU32(&file[at]);
    const uint16_t chunks = playback::ReadU16(&file[at + 6]);
    const std::span<const uint8_t> frame(&file[at + 16], record_size - 16);
    if (flc) {
      playback::DecodeFlcFrame(frame, chunks, {shown.data(), static_cast<size_t>(shape.width),
                                               static_cast<size_t>(shape.height)});
    } else {
      if (frame.size() > playback::kFrameBufferBytes) Fail("a frame too large to play", record + 1);
      playback::DecodeFrame(frame, chunks);
      std::copy_n(machine.FrameBuffer(), pixel_count, shown.begin());
    }
    const size_t source = record % pictures.size();  // the ring frame shows frame 1
    if (shown != pictures[source]) Fail("another picture", record + 1);
    for (size_t i = 0; i < 256; ++i) {
      const fli_writer::Rgb& colour = palettes[source][i];
      if (machine.Dac()[i] != std::array<uint8_t, 3>{colour.red, colour.green, colour.blue}) {
        Fail("another palette", record + 1);
      }
    }
    at += record_size;
  }
  if (at != file.size()) Fail("bytes after the ring frame", pictures.size() + 1);
  return 0;
}
