// The intro, OXTA.DAT: the name "PELVANO" built up letter by letter, each letter fading in from
// black to gold, between two ribbons that wave across the screen; the whole picture fades up from
// black at the start and back to black at the end, so the ring frame's return is never seen.
#pragma once

#include "tools/fli_writer/fli_records.h"

namespace animations {

fli_writer::Animation MakeIntroAnimation();

}  // namespace animations
