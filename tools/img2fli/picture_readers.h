// The inputs img2fli reads, each into SourcePictures: a PNG file (libpng), the frames of an
// animated GIF as a viewer composites them, with their delays (giflib), and the frames of an FLI
// or FLC as pelvano's own player shows them (tools/fli2png/frame_render.h). Failures throw
// InputError naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/img2fli/source_picture.h"

namespace img2fli {

inline constexpr int kMaxSide = 4096;

enum class InputKind { Png, Gif, Animation, Unknown };

// What the file's first bytes say it is; throws InputError when it cannot be read or is no
// regular file.
InputKind KindOf(const std::string& path);

SourcePicture ReadPng(const std::string& path);

// The GIF's frames in order, each with how long a viewer shows it (a delay of 0 or 0.01 s counts
// as 0.1 s, as browsers and ffmpeg show it). Where no frame has drawn, or a frame leaves a pixel
// transparent or cleared, it is black.
struct GifFrames {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> delays_ms;
  // Called once for each frame, in order, after delays_ms is known.
  std::function<void(size_t index, const SourcePicture& picture)> on_frame;
};
void ReadGif(const std::string& path, GifFrames& frames);

// An FLI or FLC played once: its kind, speed and frames 1 to N (the ring frame left out).
struct AnimationFacts {
  bool flc = false;
  uint32_t speed = 0;  // jiffies (FLI) or milliseconds (FLC)
  uint32_t frames_read = 0;
  uint32_t cut_short_at = 0;  // the frame the file ends inside, when it ends inside one of 1 to N
};
AnimationFacts ReadAnimation(const std::string& path,
                             const std::function<void(const SourcePicture&)>& on_frame);

}  // namespace img2fli
