// Hooks for tools and tests that look at every picture a playback shows (fli2png writes one PNG
// per call) and at where a file cut short ends. The programs never set them.
#pragma once

#include <cstdint>
#include <functional>

namespace playback {

// Called by Play after each frame record has been read and applied (frame 1 after its decoding;
// every later record after its read and decoding, before its wait), with the record's number:
// 1 for frame 1, N + 1 for the ring frame, counting on through the passes of continuous play.
using FrameObserver = std::function<void(uint32_t record_number)>;

// Called when the file ends inside a frame record (or where the next record should start) and
// the playback ends there, with the number of the record that could not be read whole.
using CutShortObserver = std::function<void(uint32_t record_number)>;

}  // namespace playback
