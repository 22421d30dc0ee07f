/*
 * Computes and codes four looping demos: a sea at dusk, a plasma, a bouncing ball and a spiral.
 * Each has a function for its palette and one for its picture, and a Make function that passes
 * both to an AnimationBuilder in playing order and closes the loop with Finish. The drawing
 * functions keep no state; what the deltas need from the frame before is held by the builder. The
 * entries a picture function writes must match those its palette function fills, with components
 * from 0 to 63.
 */
#include "tools/make_animations/demo_animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/make_animations/animation_builder.h"
#include "tools/make_animations/canvas.h"

namespace animations {

namespace {

using fli_writer::kHeight;
using fli_writer::kWidth;
using fli_writer::Rgb;

constexpr double kTau = 2.0 * std::numbers::pi;

// Clamps before the cast, which then drops the fraction: 62.9 becomes 62.
uint8_t Channel(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 63.0)); }

// Step 0 gives `from` exactly and step `steps` gives `to`. The division cuts toward zero, so from
// 10 to 5 at step 1 of 2 is 10 - 2 = 8.
Rgb Blend(Rgb from, Rgb to, int step, int steps) {
  auto mix = [&](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * step / steps); };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

// --- WAVES ---------------------------------------------------------------------------------------

constexpr int kHorizon = 120;
constexpr int kSkyEntries = 40;  // entries 1-40, one per 3 rows of sky
constexpr int kSunIndex = 41;
constexpr int kSeaFirst = 50;  // 16 depths, then 16 crest shades from 70
constexpr int kCrestFirst = 70;
constexpr int kSeaDepths = 16;

// Day and dusk fill the same entries, which lets MakeWavesAnimation blend the two palettes entry
// by entry without redrawing for the colours.
Palette WavesPalette(bool dusk) {
  Palette palette{};
  for (int k = 0; k < kSkyEntries; ++k) {
    const double t = k / 39.0;
    palette[1 + k] = dusk ? Rgb{Channel(20 + 40 * t), Channel(6 + 20 * t), Channel(24 - 14 * t)}
                          : Rgb{Channel(12 + 20 * t), Channel(30 + 20 * t), Channel(63 - 6 * t)};
  }
  palette[kSunIndex] = dusk ? Rgb{63, 30, 8} : Rgb{63, 63, 44};
  for (int d = 0; d < kSeaDepths; ++d) {
    const double t = d / 15.0;
    palette[kSeaFirst + d] =
        dusk ? Rgb{Channel(18 - 14 * t), Channel(8 - 6 * t), Channel(22 - 12 * t)}
             : Rgb{Channel(4 - 4 * t), Channel(30 - 22 * t), Channel(50 - 26 * t)};
    palette[kCrestFirst + d] =
        dusk ? Rgb{Channel(50 - 30 * t), Channel(26 - 14 * t), Channel(30 - 10 * t)}
             : Rgb{Channel(40 - 24 * t), Channel(60 - 20 * t), Channel(63 - 10 * t)};
  }
  return palette;
}

Picture WavesPicture(int frame, int frames) {
  Canvas canvas;
  for (int y = 0; y < kHorizon; ++y) {
    // Three rows share an entry: rows 0 to 2 use 1, and rows 117 to 119 use 40, the last sky
    // entry.
    canvas.FillRect(0, y, kWidth, 1, static_cast<uint8_t>(1 + y / 3));
  }
  // The sun goes down behind the horizon; the sea is drawn over whatever sinks below it.
  const int sun_y = 40 + 90 * frame / frames;
  // The centre moves from row 40 to row 128 in the last of 64 frames (90 * 63 / 64 = 88), so it
  // must be drawn before the sea, which starts at row 120.
  canvas.FillDisc(230, sun_y, 18, kSunIndex);
  // The waves repeat every 16 frames; the 64 frames hold four whole periods, so they join up at
  // the loop.
  const double phase = kTau * frame / 16.0;
  for (int y = kHorizon; y < kHeight; ++y) {
    // Five rows make one depth: row 120 gives 0 and row 199 gives 79 * 16 / 80 = 15.
    const int depth = (y - kHorizon) * kSeaDepths / (kHeight - kHorizon);
    // The threshold falls from 0.75 to 0.45 with depth, so crests widen toward the viewer.
    const double crest_width = 0.75 - 0.02 * depth;
    for (int x = 0; x < kWidth; ++x) {
      // The wavelength grows from 40 to 100 pixels with depth, and the shift by y slants the
      // crests from row to row.
      const double wave = std::sin(kTau * x / (40.0 + 4.0 * depth) + phase + y * 0.45);
      canvas.Set(x, y,
                 static_cast<uint8_t>((wave > crest_width ? kCrestFirst : kSeaFirst) + depth));
    }
  }
  return canvas.picture();
}

// --- PLASMA --------------------------------------------------------------------------------------

Palette PlasmaPalette(int rotation) {
  Palette palette{};
  for (int i = 0; i < 256; ++i) {
    // The remainder makes the palette a closed ring, so a rotation of 256 equals none.
    const double t = kTau * ((i + rotation) % 256) / 256.0;
    // Three sines a third of a turn apart, each moved from -1..1 to 0..63.
    palette[static_cast<size_t>(i)] = {Channel(31.5 + 31.5 * std::sin(t)),
                                       Channel(31.5 + 31.5 * std::sin(t + kTau / 3)),
                                       Channel(31.5 + 31.5 * std::sin(t + 2 * kTau / 3))};
  }
  return palette;
}

Picture PlasmaPicture(int frame, int frames) {
  Canvas canvas;
  // t enters only through sines and cosines, so frame number `frames` would equal frame 0 and the
  // loop has no jump.
  const double t = kTau * frame / frames;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The centre of the rings travels on an ellipse around the middle of the picture, 60 pixels
      // across and 40 down from it.
      const double dx = x - 160.0 - 60.0 * std::cos(t);
      const double dy = y - 100.0 - 40.0 * std::sin(t);
      const double value = std::sin(x / 23.0 + t) + std::sin(y / 17.0 - t) +
                           std::sin(std::sqrt(dx * dx + dy * dy) / 11.0);
      // The three sines add up to -3..3, which this maps to 0..255.
      canvas.Set(x, y, static_cast<uint8_t>(static_cast<int>((value + 3.0) * 42.5) & 0xFF));
    }
  }
  return canvas.picture();
}

// --- BOUNCE --------------------------------------------------------------------------------------

constexpr uint8_t kBallIndex = 1;
constexpr uint8_t kBallShineIndex = 2;
constexpr uint8_t kFloorIndex = 3;
constexpr uint8_t kBallShadowIndex = 4;
constexpr int kFloorTop = 182;
constexpr int kBallRadius = 14;

const Rgb kBallColours[] = {{63, 16, 8}, {8, 50, 16}, {16, 24, 63}, {60, 52, 8}};

Palette BouncePalette(int landing) {
  Palette palette{};
  // The remainder lets bounces beyond the fourth reuse the colours from the start.
  const Rgb ball = kBallColours[landing % 4];
  palette[kBallIndex] = ball;
  palette[kBallShineIndex] = Blend(ball, {63, 63, 63}, 2, 3);
  palette[kFloorIndex] = {20, 20, 24};
  palette[kBallShadowIndex] = {6, 6, 8};
  return palette;
}

Picture BouncePicture(int x, int height_above_floor) {
  Canvas canvas;
  canvas.FillRect(0, kFloorTop, kWidth, kHeight - kFloorTop, kFloorIndex);
  // The shadow shrinks as the ball rises: half-width 18 on the floor, 6 at height 120. A height of
  // 180 or more would leave none.
  const int shadow_half_width = kBallRadius + 4 - height_above_floor / 10;
  canvas.FillRect(x - shadow_half_width, kFloorTop, 2 * shadow_half_width, 3, kBallShadowIndex);
  // At height 0 the centre is row 168, so the disc's lowest row is 182, the top of the floor.
  const int centre_y = kFloorTop - kBallRadius - height_above_floor;
  // Drawn after the shadow, so a ball on the floor covers part of it; the shine goes on top of the
  // ball.
  canvas.FillDisc(x, centre_y, kBallRadius, kBallIndex);
  canvas.FillDisc(x - 5, centre_y - 5, 4, kBallShineIndex);
  return canvas.picture();
}

// --- SPIRAL --------------------------------------------------------------------------------------

constexpr int kSpiralArms = 3;

Palette SpiralPalette(int step, int steps) {
  Palette palette{};
  for (int i = 0; i < 32; ++i) {
    const double t = i / 31.0;
    const Rgb warm{Channel(63 * t), Channel(20 * t), Channel(8 + 20 * t)};
    const Rgb cool{Channel(8 * t), Channel(40 * t), Channel(20 + 43 * t)};
    // The colours shift through the palette alone, without a change to the indices in the picture.
    palette[static_cast<size_t>(16 + i)] = Blend(warm, cool, step, steps);
  }
  return palette;
}

Picture SpiralPicture(int frame, int frames) {
  Canvas canvas;
  // With three equal arms the picture repeats after a third of a turn, so the loop needs no more
  // than that.
  const double turn = kTau * frame / frames / kSpiralArms;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - 160.0;
      // Pixels of a 320 x 200 picture on a 4:3 screen are 1.2 times as tall as wide; the factor
      // makes the spiral look round there.
      const double dy = (y - 100.0) * 1.2;
      const double radius = std::sqrt(dx * dx + dy * dy);
      // Adding the radius winds the arms. The jump of a full turn in atan2 does not show, because
      // times three it is still whole turns.
      const double angle = std::atan2(dy, dx) + turn + radius / 28.0;
      const double arm = std::cos(angle * kSpiralArms);
      // Bands of flat colour keep the byte runs long.
      const int level = std::clamp(static_cast<int>((arm + 1.0) * 8.0), 0, 15);
      // The clamp above matters when arm is 1, which would give level 16; the entries written run
      // from 16 to 46.
      canvas.Set(x, y, static_cast<uint8_t>(16 + level * 2));
    }
  }
  return canvas.picture();
}

}  // namespace

fli_writer::Animation MakeWavesAnimation() {
  constexpr int kFrames = 64;
  constexpr int kDuskFrom = 24;
  constexpr int kDuskSteps = 16;
  const Palette day = WavesPalette(false);
  const Palette dusk = WavesPalette(true);
  AnimationBuilder builder(5);
  for (int frame = 0; frame < kFrames; ++frame) {
    Palette palette{};
    // Day colours last through frame 24, then change one step a frame until full dusk at frame 40.
    const int step = std::clamp(frame - kDuskFrom, 0, kDuskSteps);
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = Blend(day[i], dusk[i], step, kDuskSteps);
    builder.AddFrame(WavesPicture(frame, kFrames), palette,
                     frame == 0 ? PixelCoding::ByteRun : PixelCoding::Smallest);
  }
  return builder.Finish();
}

fli_writer::Animation MakePlasmaAnimation() {
  constexpr int kFrames = 16;
  AnimationBuilder builder(6);
  for (int frame = 0; frame < kFrames; ++frame) {
    // The palette moves on by 16 entries a frame, so 16 frames make one whole rotation and the
    // ring frame continues it.
    builder.AddFrame(PlasmaPicture(frame, kFrames), PlasmaPalette(frame * 16), PixelCoding::Copy);
  }
  return builder.Finish(PixelCoding::Copy);
}

fli_writer::Animation MakeBounceAnimation() {
  constexpr int kBounces = 4;
  constexpr int kFramesPerBounce = 12;  // up and down again
  constexpr int kHangFrames = 2;        // records without data at the top
  constexpr int kTopHeight = 120;
  AnimationBuilder builder(3);
  builder.PadChunksToEven();
  int x = 40;
  for (int bounce = 0; bounce < kBounces; ++bounce) {
    for (int step = 0; step < kFramesPerBounce; ++step) {
      // A parabola from the floor (step 0) to the top (half-way) and back.
      const double t = 2.0 * step / kFramesPerBounce - 1.0;
      // Step 0 gives 0, step 3 gives 120 * (1 - 0.25) = 90 and step 6 gives 120; step 11 is at 37,
      // and the next landing follows as step 0.
      const int height = static_cast<int>(std::lround(kTopHeight * (1.0 - t * t)));
      const bool landing = step == 0;
      // The first landing is frame 1, where a plain line delta would throw; the delta from black
      // is allowed. Each landing also brings the next ball colour.
      builder.AddFrame(BouncePicture(x, height), BouncePalette(bounce),
                       landing ? PixelCoding::BlackThenDelta : PixelCoding::Smallest);
      if (step == kFramesPerBounce / 2) {
        // Two empty records after the top frame hold the ball there for three frames, making 4 *
        // 14 = 56 before the ring frame.
        for (int hang = 0; hang < kHangFrames; ++hang) builder.AddEmptyFrame();
      }
      // Moves on through all 48 drawn frames, from 40 to 275, so the ball stays inside the 320
      // columns.
      x += 5;
    }
  }
  // The ring frame shows the first landing again, so it is coded as the landings are.
  return builder.Finish(PixelCoding::BlackThenDelta);
}

fli_writer::Animation MakeSpiralAnimation() {
  constexpr int kFrames = 30;
  constexpr int kShiftFrom = 10;
  constexpr int kShiftSteps = 10;
  AnimationBuilder builder(4);
  for (int frame = 0; frame < kFrames; ++frame) {
    // The warm colours hold through frame 10 and the cool ones from frame 20; the ring frame
    // brings the warm palette back in one step.
    const int step = std::clamp(frame - kShiftFrom, 0, kShiftSteps);
    builder.AddFrame(SpiralPicture(frame, kFrames), SpiralPalette(step, kShiftSteps),
                     PixelCoding::ByteRun);
  }
  return builder.Finish(PixelCoding::ByteRun);
}

// Nothing here is random or read from outside, so each call builds the same four animations in the
// same order.
std::vector<NamedAnimation> MakeDemoAnimations() {
  std::vector<NamedAnimation> demos;
  demos.push_back({"WAVES.FLI", MakeWavesAnimation()});
  demos.push_back({"PLASMA.FLI", MakePlasmaAnimation()});
  demos.push_back({"BOUNCE.FLI", MakeBounceAnimation()});
  demos.push_back({"SPIRAL.FLI", MakeSpiralAnimation()});
  return demos;
}

}  // namespace animations
