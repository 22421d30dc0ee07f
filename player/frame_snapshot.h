// The s key of direct play: the picture on the screen saved as a PNG in the current folder, the
// very picture fli2png writes for that frame (palette indices, the colours the display shows as
// the PNG palette), named after the file and the frame: movie-0042.png. A file of that name is
// never replaced: movie-0042-2.png, -3 and so on are tried after it.
#pragma once

#include <cstdint>
#include <string>

namespace player {

// The name the picture of `frame` of the file `path` is given, the `attempt`th try (1: the
// plain name).
std::string SnapshotName(const std::string& path, uint32_t frame, int attempt);

// Saves the machine's picture; gives what to tell the person: "saved NAME" or why not.
std::string SaveShownPicture(const std::string& path, uint32_t frame);

}  // namespace player
