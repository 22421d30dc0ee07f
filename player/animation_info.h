// pelvano --info [--json] FILE|FOLDER...: what a person or a script asks about an animation,
// without playing it: format, size, the frame count the header claims and the frames the file
// holds, frame time and length as pelvano plays them and the length at the format's 1/70 s,
// whether the ring frame is there, where the file is cut short, how many frames change the
// palette, the chunk kinds with their counts, and an FLC's creation fields. A folder stands for
// its animations as direct play lists them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace player {

enum class InfoStyle { Text, Json };

// Writes the facts of each file to `out` (text: "key: value" lines of the facts that apply, a
// blank line between files; JSON: an array of one object per file, every object with the same
// keys, null where a fact does not apply). Returns false when a file is no animation it can read,
// or a folder holds none (it is then told by its `error`).
bool WriteAnimationInfo(const std::vector<std::string>& arguments, InfoStyle style,
                        std::ostream& out);

}  // namespace player
