/*
 * Decodes one PNG, from an open file or from bytes in memory, into a SourcePicture. Both entry
 * points fill a PngFile and hand it to ReadFrom, which runs the libpng steps in a fixed order:
 * header and transforms, rows, then the palette if there is one. The PngFile is shared by all
 * steps: it owns the libpng structs, is the read position for memory input, and carries the error
 * text back across libpng's longjmp. A paletted PNG keeps its indices; any other becomes 8-bit RGB
 * blended over black.
 */
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/img2fli/picture_readers.h"

namespace img2fli {
namespace {

// Owns the file and the libpng structs, so they are released on return and also when ReadFrom
// throws.
struct PngFile {
  std::FILE* file = nullptr;
  std::span<const uint8_t> memory;  // read from here when there is no file
  // Never passes memory.size(), so the subtraction in ReadFromMemory cannot wrap.
  size_t memory_at = 0;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;
  ~PngFile() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

// libpng needs its error handler not to return. The text is copied first, then control lands in
// the setjmp of the step that is running.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  static_cast<PngFile*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep into, size_t wanted) {
  auto* in = static_cast<PngFile*>(png_get_io_ptr(png));
  if (wanted > in->memory.size() - in->memory_at) png_error(png, "the file ends early");
  std::memcpy(into, in->memory.data() + in->memory_at, wanted);
  in->memory_at += wanted;
}

struct Layout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool paletted = false;
  int channels = 0;
};

// The libpng calls, apart from any C++ object with a destructor, as longjmp needs: false after
// an error, whose text is in `in.error`. `rows` is sized once the layout is known.
bool ReadHeader(PngFile& in, Layout& layout) {
  // Each step sets its own jump point, because a longjmp into a function that has returned is
  // undefined.
  if (setjmp(png_jmpbuf(in.png))) return false;
  if (in.file != nullptr) {
    png_init_io(in.png, in.file);
  } else {
    png_set_read_fn(in.png, &in, ReadFromMemory);
  }
  png_read_info(in.png, in.info);
  layout.width = png_get_image_width(in.png, in.info);
  layout.height = png_get_image_height(in.png, in.info);
  const png_byte colour_type = png_get_color_type(in.png, in.info);
  layout.paletted = colour_type == PNG_COLOR_TYPE_PALETTE;
  // Indices of 1, 2 or 4 bits get a byte each, so a paletted row is exactly width bytes.
  png_set_packing(in.png);
  png_set_scale_16(in.png);  // rounded, not cut: 16-bit components to the nearest 8-bit one
  if (!layout.paletted) {
    // Widens grey below 8 bits and turns tRNS into alpha; with grey made RGB, 3 or 4 channels
    // remain.
    png_set_expand(in.png);
    png_set_gray_to_rgb(in.png);
  }
  png_set_interlace_handling(in.png);
  // Must follow the transforms: the channel count read next then describes the rows as they will
  // be delivered.
  png_read_update_info(in.png, in.info);
  layout.channels = png_get_channels(in.png, in.info);
  return true;
}

bool ReadRows(PngFile& in, png_bytepp rows) {
  if (setjmp(png_jmpbuf(in.png))) return false;
  png_read_image(in.png, rows);
  // Reads on to the end of the PNG, so a file cut after its pixel data fails too.
  png_read_end(in.png, nullptr);
  return true;
}

bool ReadPalette(PngFile& in, SourcePicture& picture) {
  if (setjmp(png_jmpbuf(in.png))) return false;
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(in.png, in.info, &colours, &count) != PNG_INFO_PLTE) {
    in.error = "a paletted PNG without a palette";
    return false;
  }
  picture.palette_size = count;
  // An entry that is not opaque (tRNS, as ffmpeg's paletteuse leaves the transparent one) is shown
  // over black, as a pixel of an RGBA PNG is.
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (png_get_tRNS(in.png, in.info, &alphas, &alpha_count, nullptr) != PNG_INFO_tRNS) {
    alpha_count = 0;
  }
  for (int i = 0; i < count && i < 256; ++i) {
    // tRNS may be shorter than the palette; the entries past its end are opaque.
    const unsigned alpha = i < alpha_count ? alphas[i] : 255;
    const auto over_black = [alpha](png_byte component) {
      return static_cast<uint8_t>((component * alpha + 127) / 255);
    };
    picture.palette[static_cast<size_t>(i)] = {over_black(colours[i].red),
                                               over_black(colours[i].green),
                                               over_black(colours[i].blue)};
  }
  return true;
}

SourcePicture ReadFrom(PngFile& in, const std::string& path) {
  in.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, OnError, OnWarning);
  if (in.png != nullptr) in.info = png_create_info_struct(in.png);
  // Also catches a failed read struct, since info then stays null.
  if (in.info == nullptr) throw InputError(path + ": out of memory");
  Layout layout;
  if (!ReadHeader(in, layout)) throw InputError(path + ": not a PNG that can be read (" + in.error + ")");
  // Checked before the buffers are sized, which bounds them at 4096 x 4096 x 4 bytes.
  if (layout.width < 1 || layout.height < 1 || layout.width > kMaxSide || layout.height > kMaxSide) {
    throw InputError(path + " is " + std::to_string(layout.width) + " x " +
                     std::to_string(layout.height) + " pixels; an FLC is 1 x 1 to 4096 x 4096");
  }
  SourcePicture picture;
  picture.width = static_cast<int>(layout.width);
  picture.height = static_cast<int>(layout.height);
  picture.paletted = layout.paletted;
  const size_t row_bytes = static_cast<size_t>(layout.width) * static_cast<size_t>(layout.channels);
  std::vector<uint8_t> decoded(row_bytes * layout.height);
  std::vector<png_bytep> rows(layout.height);
  for (png_uint_32 y = 0; y < layout.height; ++y) rows[y] = decoded.data() + y * row_bytes;
  if (!ReadRows(in, rows.data())) throw InputError(path + ": a damaged PNG (" + in.error + ")");
  if (layout.paletted) {
    if (!ReadPalette(in, picture)) throw InputError(path + ": " + in.error);
    picture.pixels = std::move(decoded);
    return picture;
  }
  // RGB, or RGB and alpha: a pixel that is not opaque is shown over black.
  const size_t count = static_cast<size_t>(layout.width) * layout.height;
  picture.pixels.resize(3 * count);
  for (size_t p = 0; p < count; ++p) {
    const uint8_t* from = &decoded[p * static_cast<size_t>(layout.channels)];
    const unsigned alpha = layout.channels == 4 ? from[3] : 255;
    for (int c = 0; c < 3; ++c) {
      // Adding 127 rounds to the nearest: 200 at alpha 128 gives 25727 / 255 = 100, and alpha 255
      // leaves a component unchanged.
      picture.pixels[3 * p + static_cast<size_t>(c)] =
          static_cast<uint8_t>((from[c] * alpha + 127) / 255);
    }
  }
  return picture;
}

}  // namespace

SourcePicture ReadPng(const std::string& path) {
  PngFile in;
  in.file = std::fopen(path.c_str(), "rb");
  if (in.file == nullptr) throw InputError(path + ": cannot be opened");
  return ReadFrom(in, path);
}

SourcePicture ReadPngBytes(std::span<const uint8_t> bytes, const std::string& name) {
  PngFile in;
  // The bytes are not copied here, so they must stay valid until the call returns.
  in.memory = bytes;
  return ReadFrom(in, name);
}

}  // namespace img2fli
