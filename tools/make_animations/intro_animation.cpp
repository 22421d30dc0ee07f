/*
 * Builds each frame from two halves that depend only on the frame number: a picture of palette
 * indices and the palette that colours it. The picture is painted back to front, from background
 * bands through ribbons to the letters that have appeared so far. A letter enters the picture
 * whole; its fade, like the fades of the whole screen, happens only in the palette. The index
 * ranges in the constants tie the halves together, so drawing code and FullPalette must change
 * together.
 */
#include "tools/make_animations/intro_animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "tools/make_animations/animation_builder.h"
#include "tools/make_animations/canvas.h"
#include "tools/make_animations/title_letters.h"

namespace animations {

namespace {

constexpr std::string_view kTitle = "PELVANO";
constexpr uint16_t kSpeedJiffies = 4;
constexpr int kFrames = 60;
constexpr int kFadeInFrames = 12;
// The last letter appears at frame 34 and reaches full strength at 39, so the complete title
// stands for 11 frames before this one.
constexpr int kFadeOutFrom = 50;
constexpr int kFirstLetterFrame = 10;
constexpr int kFramesBetweenLetters = 4;
constexpr int kLetterFadeFrames = 6;

// Palette layout.
constexpr int kBackgroundFirst = 1;  // 50 entries, one per 4 rows
constexpr int kBackgroundEntries = 50;
constexpr int kTopRibbonFirst = 64;     // 16 shades, centre to edge
constexpr int kBottomRibbonFirst = 80;  // 16 shades
constexpr int kRibbonShades = 16;
// Seven letters take entries 96 to 151; a ninth letter would run into the shadow's entry.
constexpr int kLetterFirst = 96;  // 8 shades per letter, top to bottom
constexpr int kLetterShades = 8;
constexpr uint8_t kShadowIndex = 160;

constexpr int kCellPixels = 6;
constexpr int kLetterGap = 8;
constexpr int kLetterTop = 79;
constexpr int kShadowOffset = 3;
constexpr int kRibbonHalfThickness = 7;

// Centres the title as one block: seven letters of 30 pixels and six gaps of 8 make 258, so on a
// 320-pixel screen the first starts at 31 and the others follow 38 apart.
int LetterLeft(int letter) {
  const int letters = static_cast<int>(kTitle.size());
  const int width = letters * kLetterColumns * kCellPixels + (letters - 1) * kLetterGap;
  return (fli_writer::kWidth - width) / 2 + letter * (kLetterColumns * kCellPixels + kLetterGap);
}

int LetterShownAt(int letter) { return kFirstLetterFrame + letter * kFramesBetweenLetters; }

// Keeps a value in the 6-bit range of a VGA palette channel; the ramps below stay inside it
// without clamping.
uint8_t Channel(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 63)); }

// The palette with every letter at full strength and no fade.
Palette FullPalette() {
  Palette palette{};
  for (int k = 0; k < kBackgroundEntries; ++k) {
    palette[kBackgroundFirst + k] = {Channel(3 + k * 14 / 49), Channel(k * 4 / 49),
                                     Channel(10 + k * 16 / 49)};
  }
  for (int s = 0; s < kRibbonShades; ++s) {
    palette[kTopRibbonFirst + s] = {Channel(20 - s), Channel(60 - s * 3), Channel(63 - s * 2)};
    palette[kBottomRibbonFirst + s] = {Channel(63 - s * 2), Channel(24 - s), Channel(56 - s * 3)};
  }
  for (int letter = 0; letter < static_cast<int>(kTitle.size()); ++letter) {
    for (int s = 0; s < kLetterShades; ++s) {
      palette[kLetterFirst + letter * kLetterShades + s] = {
          Channel(63 - s * 2), Channel(54 - s * 4), Channel(22 - s * 2)};
    }
  }
  palette[kShadowIndex] = {1, 0, 4};
  return palette;
}

Palette PaletteAt(int frame, const Palette& full) {
  Palette palette = full;
  for (int letter = 0; letter < static_cast<int>(kTitle.size()); ++letter) {
    // The + 1 gives a letter some colour in the very frame that first draws it: letter 0 has step
    // 1 of 6 at frame 10 and 6 of 6 from frame 15.
    const int step = std::clamp(frame - LetterShownAt(letter) + 1, 0, kLetterFadeFrames);
    for (int s = 0; s < kLetterShades; ++s) {
      auto& entry = palette[kLetterFirst + letter * kLetterShades + s];
      entry = Dimmed(entry, step, kLetterFadeFrames);
    }
  }
  // Comes on top of the letter fades: in frame 10, letter 0 is dimmed by 1/6 and then by 10/12.
  if (frame < kFadeInFrames) return Dimmed(palette, frame, kFadeInFrames);
  if (frame >= kFadeOutFrom)
    return Dimmed(palette, kFrames - 1 - frame, kFrames - 1 - kFadeOutFrom);
  return palette;
}

void DrawRibbon(Canvas& canvas, int centre_row, double wavelength, double phase, int first_shade) {
  for (int x = 0; x < fli_writer::kWidth; ++x) {
    const double wave = std::sin(2.0 * std::numbers::pi * x / wavelength + phase);
    const int centre = centre_row + static_cast<int>(std::lround(10.0 * wave));
    for (int dy = -kRibbonHalfThickness; dy <= kRibbonHalfThickness; ++dy) {
      // Spreads the shades over the half thickness: distance 0 gives 0, distance 3 gives 45 / 7 =
      // 6, and the edge at 7 gives 15, the last shade.
      const int shade = std::abs(dy) * (kRibbonShades - 1) / kRibbonHalfThickness;
      canvas.Set(x, centre + dy, static_cast<uint8_t>(first_shade + shade));
    }
  }
}

void DrawLetter(Canvas& canvas, int letter, int left, int top, bool shadow) {
  const auto cells = LetterCells(kTitle[static_cast<size_t>(letter)]);
  for (int row = 0; row < kLetterRows; ++row) {
    for (int column = 0; column < kLetterColumns; ++column) {
      if (cells[static_cast<size_t>(row)][static_cast<size_t>(column)] != '#') continue;
      for (int py = 0; py < kCellPixels; ++py) {
        const int y = top + row * kCellPixels + py;
        // The shade follows the height in the whole letter, not in the cell: pixel row 20 of 42
        // gives 160 / 42 = 3, and row 41 gives 7.
        const int shade = (row * kCellPixels + py) * kLetterShades / (kLetterRows * kCellPixels);
        const auto index =
            shadow ? kShadowIndex
                   : static_cast<uint8_t>(kLetterFirst + letter * kLetterShades + shade);
        for (int px = 0; px < kCellPixels; ++px) {
          canvas.Set(left + column * kCellPixels + px, y, index);
        }
      }
    }
  }
}

Picture PictureAt(int frame) {
  Canvas canvas;
  for (int y = 0; y < fli_writer::kHeight; ++y) {
    canvas.FillRect(0, y, fli_writer::kWidth, 1, static_cast<uint8_t>(kBackgroundFirst + y / 4));
  }
  // Over 60 frames the phases make two and three whole turns, so the motion joins up at the ring;
  // the opposite signs send the ribbons opposite ways.
  const double top_phase = 2.0 * std::numbers::pi * frame / 30.0;
  const double bottom_phase = -2.0 * std::numbers::pi * frame / 20.0;
  DrawRibbon(canvas, 28, 160.0, top_phase, kTopRibbonFirst);
  DrawRibbon(canvas, 172, 200.0, bottom_phase, kBottomRibbonFirst);
  // Shadows go first so that letters cover them, whatever the gap between letters.
  for (int letter = 0; letter < static_cast<int>(kTitle.size()); ++letter) {
    if (frame < LetterShownAt(letter)) continue;
    DrawLetter(canvas, letter, LetterLeft(letter) + kShadowOffset, kLetterTop + kShadowOffset,
               true);
  }
  for (int letter = 0; letter < static_cast<int>(kTitle.size()); ++letter) {
    if (frame < LetterShownAt(letter)) continue;
    DrawLetter(canvas, letter, LetterLeft(letter), kLetterTop, false);
  }
  return canvas.picture();
}

}  // namespace

fli_writer::Animation MakeIntroAnimation() {
  const Palette full = FullPalette();
  AnimationBuilder builder(kSpeedJiffies);
  for (int frame = 0; frame < kFrames; ++frame) {
    builder.AddFrame(PictureAt(frame), PaletteAt(frame, full));
  }
  return builder.Finish();
}

}  // namespace animations
