/*
 * Decodes the stream in one forward pass, carrying a current attribute that colour codes change
 * and painted cells take. Uncrunch interprets the codes, while CellWriter tracks the output
 * position and bounds. Neither a line code nor a run resets the attribute.
 */
#include "textui/crunched_screen.h"

#include <cstddef>

namespace textui {

namespace {

constexpr size_t kRowBytes = 160;

class CellWriter {
 public:
  explicit CellWriter(std::span<uint8_t> destination) : destination_(destination) {}

  void Put(uint8_t character, uint8_t attribute) {
    // A cell is written whole or not at all.
    if (position_ + 1 < destination_.size()) {
      destination_[position_] = character;
      destination_[position_ + 1] = attribute;
    }
    position_ += 2;  // keeps counting past the end, so a later line code lands where it should
  }
  void NextLine() {
    // Counts from the start of the line, not from the position reached, so a short line needs no
    // padding.
    line_start_ += kRowBytes;
    position_ = line_start_;
  }

 private:
  std::span<uint8_t> destination_;
  size_t position_ = 0;
  size_t line_start_ = 0;
};

}  // namespace

void Uncrunch(std::span<const uint8_t> source, std::span<uint8_t> destination) {
  CellWriter out(destination);
  uint8_t attribute = 0x00;
  size_t at = 0;
  while (at < source.size()) {
    const uint8_t code = source[at++];
    if (code <= 0x0F) {
      attribute = static_cast<uint8_t>((attribute & 0xF0) | code);
    } else if (code <= 0x17) {
      // Mask 8Fh keeps blink and foreground: 87h with code 11h becomes 97h.
      attribute = static_cast<uint8_t>((attribute & 0x8F) | ((code - 0x10) << 4));
    } else if (code == 0x18) {
      out.NextLine();
    } else if (code == 0x19) {
      if (at + 1 > source.size()) break;
      // An int, as a count byte of 255 means 256 cells.
      const int count = source[at++] + 1;
      for (int i = 0; i < count; ++i) out.Put(0x20, attribute);
    } else if (code == 0x1A) {
      if (at + 2 > source.size()) break;
      const int count = source[at++] + 1;
      const uint8_t character = source[at++];
      for (int i = 0; i < count; ++i) out.Put(character, attribute);
    } else if (code == 0x1B) {
      attribute ^= 0x80;
    } else if (code >= 0x20) {
      out.Put(code, attribute);
    }
    // 1Ch-1Fh: nothing.
  }
}

}  // namespace textui
