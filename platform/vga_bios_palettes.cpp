#include "platform/vga_bios_palettes.h"

#include <utility>

namespace platform {

namespace {

using Colour = std::array<uint8_t, 3>;

constexpr std::array<uint8_t, 16> kGreyLevels = {0,  5,  8,  11, 14, 17, 20, 24,
                                                  28, 32, 36, 40, 45, 50, 56, 63};

// Each ring's five levels, from the lowest (what the other components hold) to the highest.
constexpr std::array<std::array<uint8_t, 5>, 9> kHueRingLevels = {{
    {0, 16, 31, 47, 63},   // high intensity: full, medium, low saturation
    {31, 39, 47, 55, 63},
    {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},    // medium intensity
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},     // low intensity
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

constexpr Colour EgaColour(size_t n) {
  const auto component = [n](int two_thirds_bit, int third_bit) {
    return static_cast<uint8_t>(((n >> two_thirds_bit) & 1) * 42 + ((n >> third_bit) & 1) * 21);
  };
  return Colour{component(2, 5), component(1, 4), component(0, 3)};
}

// The 24 hues of a ring, from blue round through magenta, red, yellow, green and cyan: one
// component at a time climbs to the top level or falls to the lowest, four steps each.
constexpr std::array<Colour, 24> HueRing(const std::array<uint8_t, 5>& level) {
  std::array<Colour, 24> ring{};
  Colour colour{level[0], level[0], level[4]};
  // Which component moves in each sixth of the ring, and whether it climbs.
  constexpr std::array<std::pair<size_t, bool>, 6> kMoves = {
      {{0, true}, {2, false}, {1, true}, {0, false}, {2, true}, {1, false}}};
  size_t at = 0;
  for (const auto& [component, climbs] : kMoves) {
    for (int step = 0; step < 4; ++step) {
      ring[at++] = colour;
      colour[component] = climbs ? level[static_cast<size_t>(step + 1)]
                                 : level[static_cast<size_t>(3 - step)];
    }
  }
  return ring;
}

constexpr DacPalette MakeDefaultPalette() {
  DacPalette palette{};
  for (size_t i = 0; i < 16; ++i) {
    palette[i] = EgaColour(i < 8 ? (i == 6 ? 20 : i) : i + 48);
    palette[16 + i] = Colour{kGreyLevels[i], kGreyLevels[i], kGreyLevels[i]};
  }
  for (size_t ring = 0; ring < kHueRingLevels.size(); ++ring) {
    const std::array<Colour, 24> hues = HueRing(kHueRingLevels[ring]);
    for (size_t i = 0; i < hues.size(); ++i) palette[32 + ring * 24 + i] = hues[i];
  }
  return palette;  // 248-255 stay black
}

constexpr std::array<Colour, kEgaPaletteEntries> MakeTextPalette() {
  std::array<Colour, kEgaPaletteEntries> palette{};
  for (size_t n = 0; n < palette.size(); ++n) palette[n] = EgaColour(n);
  return palette;
}

constexpr DacPalette kDefaultPalette = MakeDefaultPalette();
constexpr std::array<Colour, kEgaPaletteEntries> kTextPalette = MakeTextPalette();

}  // namespace

const DacPalette& VgaDefaultPalette() { return kDefaultPalette; }

const std::array<std::array<uint8_t, 3>, kEgaPaletteEntries>& VgaTextPalette() {
  return kTextPalette;
}

}  // namespace platform
