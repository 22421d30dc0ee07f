/*
 * Decodes a GIF with giflib and replays its images on one RGB canvas, calling frames.on_frame
 * after each image is drawn. The size and all the delays are stored in frames before the first
 * call, so the callback can rely on them. Bad input throws InputError; an image without a colour
 * table is noticed only at its turn, after earlier frames have been handed over.
 */
#include <gif_lib.h>

#include <algorithm>
#include <memory>

#include "tools/img2fli/picture_readers.h"

namespace img2fli {
namespace {

// Browsers and ffmpeg show a frame of a shorter delay for 0.1 s.
constexpr int kShortestDelayCs = 2;
constexpr uint32_t kShortDelayShownMs = 100;

// Deleter for the unique_ptr, so that the GIF is closed on each throw as well as on a normal
// return.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

void ReadGif(const std::string& path, GifFrames& frames) {
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpenFileName(path.c_str(), &error));
  if (!gif) throw InputError(path + ": not a GIF that can be read (" + GifErrorString(error) + ")");
  // Reads every image into memory first, so a file cut short fails here, before any frame is
  // handed over.
  if (DGifSlurp(gif.get()) != GIF_OK) {
    throw InputError(path + ": a damaged or cut-short GIF, after " +
                     std::to_string(gif->ImageCount) + " whole frames (" +
                     GifErrorString(gif->Error) + ")");
  }
  const int width = gif->SWidth;
  const int height = gif->SHeight;
  if (gif->ImageCount < 1) throw InputError(path + ": a GIF without a picture");
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw InputError(path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels; an FLC is 1 x 1 to 4096 x 4096");
  }
  frames.width = width;
  frames.height = height;
  std::vector<GraphicsControlBlock> controls(static_cast<size_t>(gif->ImageCount));
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock& control = controls[static_cast<size_t>(i)];
    // These values stand when an image has no graphics control block: nothing is transparent, and
    // the delay of 0 becomes 100 ms below.
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif.get(), i, &control);
    // GIF delays are in hundredths of a second: 1 is shown as 100 ms, 2 as 20 ms.
    frames.delays_ms.push_back(control.DelayTime < kShortestDelayCs
                                   ? kShortDelayShownMs
                                   : static_cast<uint32_t>(control.DelayTime) * 10);
  }

  SourcePicture canvas;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  std::vector<uint8_t> saved;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& where = image.ImageDesc;
    const ColorMapObject* colours = where.ColorMap != nullptr ? where.ColorMap : gif->SColorMap;
    if (colours == nullptr) throw InputError(path + ": frame " + std::to_string(i + 1) + " has no colours");
    const GraphicsControlBlock& control = controls[static_cast<size_t>(i)];
    // Must be taken before this image is drawn, as it is what the next image will be drawn over.
    if (control.DisposalMode == DISPOSE_PREVIOUS) saved = canvas.pixels;
    const int left = std::max(0, where.Left);
    const int top = std::max(0, where.Top);
    const int right = std::min(width, where.Left + where.Width);
    const int bottom = std::min(height, where.Top + where.Height);
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        // The raster keeps the image's own width even when the screen clips it. On a screen 10
        // wide, an image at Left 8 with Width 5 draws columns 8 and 9, but its rows still lie 5
        // apart.
        const int index = image.RasterBits[(y - where.Top) * where.Width + (x - where.Left)];
        // A transparent pixel keeps what earlier images left on the canvas. NO_TRANSPARENT_COLOR
        // is -1, which no index equals.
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
    // Handed over before the disposal below, which only shapes the canvas that the next image
    // starts from.
    frames.on_frame(static_cast<size_t>(i), canvas);
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = top; y < bottom; ++y) {
        std::fill_n(&canvas.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(left)) * 3],
                    static_cast<size_t>(right - left) * 3, 0);
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas.pixels = saved;
    }
  }
}

}  // namespace img2fli
