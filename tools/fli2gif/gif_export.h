// fli2gif's work: plays an animation (FLI or FLC) once on the headless machine and writes what it
// shows, frames 1 to N (the ring frame shows frame 1 again and is left out, so a file that ends
// inside it still makes a whole GIF), as an animated GIF. A file that ends inside an earlier frame
// makes the GIF of the frames before it and fails, as fli2png does.
// The GIF goes to OUT as output_file::OutputFile writes it: a regular file is replaced only by a
// whole GIF, a device or FIFO (or "-", standard output) is written in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fli2gif {

struct GifOptions {
  bool loop = true;                 // false: the GIF plays once
  std::optional<uint16_t> jiffies;  // every frame's time, instead of the file's speed
};

struct ExportResult {
  int exit_code = 0;
  std::string message;  // what to write to standard error when the export failed, lines whole
                        // (a GIF may have been written: a file cut short)
};

ExportResult ExportGif(const std::string& file, const std::string& out_path,
                       const GifOptions& options);

// Ticks of 1/7000 s each frame stays: `jiffies` when given, else the file's speed (FLI: jiffies,
// FLC: milliseconds); a speed of 0 counts as one jiffy.
uint64_t FrameTicks(bool flc, uint32_t file_speed, std::optional<uint16_t> jiffies);

}  // namespace fli2gif
