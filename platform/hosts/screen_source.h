// What a screen host shows is made of, by the machine's change counters: while these stay the
// same, so does the screen, and the host need not read it again.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

inline bool IsTextMode(uint8_t mode) { return mode <= kModeText80x25 || mode == kModeMono80x25; }

struct ScreenSource {
  uint8_t mode = 0xFF;
  bool mono = false;
  uint32_t video_memory_writes = 0;
  uint32_t dac_writes = 0;
  int cursor_column = -1;
  int cursor_row = -1;
  bool cursor_visible = false;
  bool operator==(const ScreenSource&) const = default;

  static ScreenSource Of(const Machine& machine) {
    return ScreenSource{
        .mode = machine.VideoMode(),
        .mono = machine.console.monochrome,
        .video_memory_writes = machine.video_memory_writes(),
        .dac_writes = machine.dac_writes(),
        .cursor_column = machine.cursor_column,
        .cursor_row = machine.cursor_row,
        .cursor_visible = machine.cursor_visible,
    };
  }
};

}  // namespace platform
