// The inputs img2fli reads, each into SourcePictures: a PNG file (libpng), the frames of an
// animated GIF as a viewer composites them, with their delays (giflib), and the frames of an FLI
// or FLC as pelvano's own player shows them (tools/fli2png/frame_render.h). Failures throw
// InputError naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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
// The same from a PNG file's bytes; `name` stands for it in messages.
SourcePicture ReadPngBytes(std::span<const uint8_t> bytes, const std::string& name);

// The GIF's whole frames in order, each with how long a viewer shows it (a delay of 0 or 0.01 s
// counts as 0.1 s, as browsers and ffmpeg show it). Where no frame has drawn, or a frame leaves a
// pixel transparent or cleared, it is black. A GIF cut short gives the frames before the cut,
// and says where it ended; one without a whole frame, or whose header or screen cannot be read,
// throws InputError.
struct GifFrames {
  enum class Ending {
    Trailer,      // the GIF ends as it should
    NoTrailer,    // the file ends after its last whole frame, without the trailer
    Damaged,      // bytes that are no GIF record follow the last whole frame
    InsideFrame,  // the file ends inside the frame after the last whole one
  };
  int width = 0;
  int height = 0;
  std::vector<uint32_t> delays_ms;  // one for each whole frame
  Ending ending = Ending::Trailer;
  // The colours the composited frames show (0xRRGGBB), when they are 256 at the most.
  std::optional<std::vector<uint32_t>> colours;
  // Called once for each frame, in order, after the above is known.
  std::function<void(size_t index, const SourcePicture& picture)> on_frame;
};
void ReadGif(const std::string& path, GifFrames& frames);
void ReadGifBytes(std::span<const uint8_t> bytes, const std::string& name, GifFrames& frames);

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
