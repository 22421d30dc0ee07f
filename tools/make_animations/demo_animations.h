// The demo animations that come with pelvano. Between them they use every chunk kind the player
// knows, change palettes in the middle of an animation, hold pictures with records that carry no
// data, and close with a ring frame back to frame 1.
#pragma once

#include <string>
#include <vector>

#include "tools/fli_writer/fli_records.h"

namespace animations {

struct NamedAnimation {
  std::string file_name;  // a DOS name: at most 8 characters, then ".FLI"
  fli_writer::Animation animation;
};

// WAVES: a byte-run first frame, then line deltas as the sea moves and the sun sets; the palette
// turns from day to dusk half-way.
fli_writer::Animation MakeWavesAnimation();
// PLASMA: every frame a whole uncoded picture, with the full palette rotated in each.
fli_writer::Animation MakePlasmaAnimation();
// BOUNCE: a ball on black; every landing flashes through a black chunk and changes the ball's
// colour, and the ball hangs at the top of each bounce for records without data. Chunks are
// rounded up to even sizes, as many writers store them.
fli_writer::Animation MakeBounceAnimation();
// SPIRAL: a turning spiral, every frame a byte-run picture, its colours shifting mid-way.
fli_writer::Animation MakeSpiralAnimation();

std::vector<NamedAnimation> MakeDemoAnimations();

}  // namespace animations
