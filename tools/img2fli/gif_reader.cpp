#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "tools/img2fli/colour_census.h"
#include "tools/img2fli/picture_readers.h"

namespace img2fli {
namespace {

// Browsers and ffmpeg show a frame of a shorter delay for 0.1 s.
constexpr int kShortestDelayCs = 2;
constexpr uint32_t kShortDelayShownMs = 100;

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// giflib's text for an error, which it leaves out (a null pointer) for codes it does not know.
std::string ErrorText(int error) {
  const char* text = GifErrorString(error);
  return text != nullptr ? text : "giflib error " + std::to_string(error);
}

struct MemoryCursor {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int wanted) {
  auto* cursor = static_cast<MemoryCursor*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), cursor->bytes.size() - cursor->at);
  std::memcpy(into, cursor->bytes.data() + cursor->at, count);
  cursor->at += count;
  return static_cast<int>(count);
}

// How a walk through the GIF's records ended.
enum class GifEnd {
  Trailer,       // at the trailer, as a GIF ends
  NoTrailer,     // the file ends after a whole frame, without the trailer
  Damaged,       // a record that is no GIF record after a whole frame
  InsideFrame,   // the file ends inside a frame, or inside the extensions before one
};

struct WalkResult {
  GifEnd end = GifEnd::Trailer;
  size_t whole_frames = 0;
  std::string error;  // giflib's reason, when it did not end at the trailer
};

// Each frame as a viewer composites it: `on_canvas(index, canvas, drawn)` after frame `index`
// is drawn (drawn: the part of the canvas it covers), for at most `most_frames` frames.
template <typename OnCanvas>
WalkResult Walk(GifFileType* gif, const std::string& name, size_t most_frames, OnCanvas&& on_canvas) {
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  SourcePicture canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  std::vector<uint8_t> saved;
  std::vector<GifPixelType> line;
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  WalkResult result;
  auto stop = [&](GifEnd end) {
    result.end = end;
    // A plain end of the file needs no reason; giflib leaves some of its failures without a code.
    const int error = gif->Error;
    if (error != 0 && error != D_GIF_ERR_READ_FAILED && error != D_GIF_ERR_EOF_TOO_SOON) {
      result.error = " (" + ErrorText(error) + ")";
    }
    return result;
  };
  while (result.whole_frames < most_frames) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      return stop(gif->Error == D_GIF_ERR_READ_FAILED ? GifEnd::NoTrailer : GifEnd::Damaged);
    }
    if (type == TERMINATE_RECORD_TYPE) return result;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* data = nullptr;
      if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) return stop(GifEnd::InsideFrame);
      if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr &&
          DGifExtensionToGCB(data[0], data + 1, &control) == GIF_ERROR) {
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
      }
      while (data != nullptr) {
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return stop(GifEnd::InsideFrame);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) return stop(GifEnd::Damaged);
    if (DGifGetImageDesc(gif) == GIF_ERROR) return stop(GifEnd::InsideFrame);
    const GifImageDesc& where = gif->Image;
    const std::string frame_name = "frame " + std::to_string(result.whole_frames + 1);
    if (where.Width > kMaxSide || where.Height > kMaxSide) {
      throw InputError(name + ": " + frame_name + " claims " + std::to_string(where.Width) + " x " +
                       std::to_string(where.Height) + " pixels, more than the GIF's " +
                       std::to_string(width) + " x " + std::to_string(height) +
                       " can show (a damaged GIF)");
    }
    const ColorMapObject* colours = where.ColorMap != nullptr ? where.ColorMap : gif->SColorMap;
    if (colours == nullptr) throw InputError(name + ": " + frame_name + " has no colours");
    if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas.pixels;
    const int left = std::clamp(where.Left, 0, width);
    const int top = std::clamp(where.Top, 0, height);
    const int right = std::clamp(where.Left + where.Width, left, width);
    const int bottom = std::clamp(where.Top + where.Height, top, height);
    if (where.Width == 0 || where.Height == 0) {
      // No pixel: its coded data, if any, is stepped over.
      int code_size = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &code_size, &block) == GIF_ERROR) return stop(GifEnd::InsideFrame);
      while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return stop(GifEnd::InsideFrame);
      }
    } else {
      line.resize(static_cast<size_t>(where.Width));
      // Interlaced rows come every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
      constexpr std::array<int, 4> kFirst = {0, 4, 2, 1};
      constexpr std::array<int, 4> kStep = {8, 8, 4, 2};
      const int passes = where.Interlace ? 4 : 1;
      for (int pass = 0; pass < passes; ++pass) {
        const int first = where.Interlace ? kFirst[static_cast<size_t>(pass)] : 0;
        const int step = where.Interlace ? kStep[static_cast<size_t>(pass)] : 1;
        for (int row = first; row < where.Height; row += step) {
          if (DGifGetLine(gif, line.data(), where.Width) == GIF_ERROR) return stop(GifEnd::InsideFrame);
          const int y = where.Top + row;
          if (y < top || y >= bottom) continue;
          for (int x = left; x < right; ++x) {
            const int index = line[static_cast<size_t>(x - where.Left)];
            if (index == control.TransparentColor) continue;
            const GifColorType colour =
                index < colours->ColorCount ? colours->Colors[index] : GifColorType{0, 0, 0};
            uint8_t* to = &canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                          static_cast<size_t>(x)) * 3];
            to[0] = colour.Red;
            to[1] = colour.Green;
            to[2] = colour.Blue;
          }
        }
      }
    }
    on_canvas(result.whole_frames, control, canvas, left, top, right, bottom);
    ++result.whole_frames;
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = top; y < bottom; ++y) {
        std::fill_n(&canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(left)) * 3],
                    static_cast<size_t>(right - left) * 3, 0);
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas.pixels = saved;
    }
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  return result;
}

// Opens the GIF again for each pass over it.
template <typename Open>
void ReadGifFrom(Open&& open, const std::string& name, GifFrames& frames) {
  auto opened = [&] {
    int error = 0;
    GifHandle gif(open(&error));
    if (!gif) {
      // giflib leaves the code at 0 when the screen's description or colours are cut short.
      throw InputError(name + ": not a GIF that can be read (" +
                       (error != 0 ? ErrorText(error) : "its header is cut short or damaged") + ")");
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
      throw InputError(name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels; an FLC is 1 x 1 to 4096 x 4096");
    }
    return gif;
  };

  // The first pass: the frames read whole, their delays and their colours.
  GifHandle gif = opened();
  frames.width = gif->SWidth;
  frames.height = gif->SHeight;
  ColourCensus census;
  const WalkResult walked =
      Walk(gif.get(), name, SIZE_MAX,
           [&](size_t index, const GraphicsControlBlock& control, const SourcePicture& canvas,
               int left, int top, int right, int bottom) {
             frames.delays_ms.push_back(control.DelayTime < kShortestDelayCs
                                            ? kShortDelayShownMs
                                            : static_cast<uint32_t>(control.DelayTime) * 10);
             // What the canvas shows: all of it at first, later what a frame draws, and black
             // where a frame is cleared (a frame put back shows the canvas shown before it).
             if (index == 0) {
               census.AddRgb(canvas.pixels);
             } else {
               const size_t row_bytes = static_cast<size_t>(canvas.width) * 3;
               for (int y = top; y < bottom; ++y) {
                 census.AddRgb(std::span(canvas.pixels)
                                   .subspan(static_cast<size_t>(y) * row_bytes +
                                                static_cast<size_t>(left) * 3,
                                            static_cast<size_t>(right - left) * 3));
               }
             }
             if (control.DisposalMode == DISPOSE_BACKGROUND && right > left && bottom > top) {
               census.Add(0);
             }
             // Frame 1 put back leaves the black canvas from before it, never shown until then.
             if (index == 0 && control.DisposalMode == DISPOSE_PREVIOUS) census.Add(0);
           });
  gif.reset();
  switch (walked.whole_frames != 0 ? GifEnd::Trailer : walked.end) {
    case GifEnd::Trailer:
      if (walked.whole_frames == 0) throw InputError(name + ": a GIF without frames");
      break;
    case GifEnd::NoTrailer:
      throw InputError(name + ": a GIF without frames: the file ends after its header");
    case GifEnd::Damaged:
      throw InputError(name + ": a GIF without frames: damaged after its header" + walked.error);
    case GifEnd::InsideFrame:
      throw InputError(name + ": the GIF ends inside frame 1" + walked.error +
                       "; there is no whole frame to keep");
  }
  switch (walked.end) {
    case GifEnd::Trailer:
      break;
    case GifEnd::NoTrailer:
      frames.ending = GifFrames::Ending::NoTrailer;
      break;
    case GifEnd::Damaged:
      frames.ending = GifFrames::Ending::Damaged;
      break;
    case GifEnd::InsideFrame:
      frames.ending = GifFrames::Ending::InsideFrame;
      break;
  }
  if (census.fits()) frames.colours = census.colours();

  // The second: the frames handed over.
  gif = opened();
  const WalkResult again =
      Walk(gif.get(), name, walked.whole_frames,
           [&](size_t index, const GraphicsControlBlock&, const SourcePicture& canvas, int, int,
               int, int) { frames.on_frame(index, canvas); });
  if (again.whole_frames != walked.whole_frames) {
    throw InputError(name + ": the GIF changed while it was read");
  }
}

}  // namespace

void ReadGif(const std::string& path, GifFrames& frames) {
  ReadGifFrom([&](int* error) { return DGifOpenFileName(path.c_str(), error); }, path, frames);
}

void ReadGifBytes(std::span<const uint8_t> bytes, const std::string& name, GifFrames& frames) {
  MemoryCursor cursor;
  ReadGifFrom(
      [&](int* error) {
        cursor = MemoryCursor{bytes, 0};
        return DGifOpen(&cursor, ReadFromMemory, error);
      },
      name, frames);
}

}  // namespace img2fli
