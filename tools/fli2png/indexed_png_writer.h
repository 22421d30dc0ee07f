// Writes one picture of the machine as an 8-bit indexed PNG: the 320 x 200 palette indices as
// they stand, and the DAC's 256 entries as the PNG palette, each component shown as the VGA
// shows it (its low 6 bits scaled to 0-255).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/machine.h"

namespace fli2png {

// The 8-bit value the VGA shows for DAC component `value`: ((value AND 63) x 255 + 31) / 63.
constexpr uint8_t ShownComponent(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}

// Throws std::runtime_error when the file cannot be written.
void WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels,
                     const platform::DacPalette& dac);

}  // namespace fli2png
