// The crunched text-screen format: a run-length byte stream of an 80-column text screen with
// colour codes, painted straight into a text buffer.
//
//   00h-0Fh  foreground (blink kept)     18h       next line (from the line start, 80 cells on)
//   10h-17h  background                  19h n     n + 1 blanks
//   1Bh      blink toggle                1Ah n c   n + 1 times character c
//   1Ch-1Fh  nothing                     20h-FFh   one character
#pragma once

#include <cstdint>
#include <span>

namespace textui {

// Paints `source` (its length is the stream's length) into `destination`, the text-buffer bytes
// from the cell that takes the stream's top-left corner to the end of the buffer. The attribute
// starts at 00h on every call. A run code cut off by the end of the stream paints nothing;
// cells beyond the end of `destination` are dropped.
void Uncrunch(std::span<const uint8_t> source, std::span<uint8_t> destination);

}  // namespace textui
