// pelvano --info [--json] FILE...: what a person or a script asks about an animation, without
// playing it: format, size, frame count and time, length, whether the ring frame is there, where
// the file is cut short, how many frames change the palette, the chunk kinds with their counts,
// and an FLC's creation fields where they are set.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "player/animation_in_memory.h"

namespace player {

enum class InfoStyle { Text, Json };

// Writes the facts of each file to `out` (text: "key: value" lines, a blank line between files;
// JSON: an array of one object per file). Returns false when a file is no animation it can
// read (it is then told as its `error`).
bool WriteAnimationInfo(const std::vector<std::string>& files, InfoStyle style, std::ostream& out);

// The facts of one animation already read, as one JSON object of --info --json, named `file`.
std::string AnimationInfoJson(const std::string& file, const AnimationInMemory& animation);

}  // namespace player
