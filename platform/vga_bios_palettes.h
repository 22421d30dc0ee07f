// What a VGA BIOS loads into the DAC when it sets a mode: for mode 13h its standard 256 colours,
// for the 80 x 25 colour text mode the 64 colours of the EGA, 6 bits a component.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace platform {

// Entries 0-15 the 16 EGA colours, 16-31 a grey ramp, 32-247 nine rings of 24 hues (three
// intensities, each at three saturations), 248-255 black.
const DacPalette& VgaDefaultPalette();

inline constexpr size_t kEgaPaletteEntries = 64;
// Entry n has red, green and blue at two thirds where bits 2, 1, 0 of n are set, and a third more
// where bits 5, 4, 3 are: the 16 text colours are entries 0-5, 20 (brown), 7 and 56-63.
const std::array<std::array<uint8_t, 3>, kEgaPaletteEntries>& VgaTextPalette();

}  // namespace platform
