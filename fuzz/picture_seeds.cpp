/*
 * Builds small GIF and PNG files in memory and returns them as named byte strings. GifOf and PngOf
 * have giflib and libpng write well-formed files, which reach a Bytes buffer through write
 * callbacks. PictureReaderSeeds then derives damaged inputs by cutting the finished bytes or
 * overwriting size fields at fixed offsets. Those offsets rest on the layout GifOf gives: a global
 * palette of 4 colours, then a control block before each frame, so a change there moves them. A
 * failed giflib open or a libpng error surfaces as std::runtime_error.
 */
#include "fuzz/picture_seeds.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace {

using fli_writer::Bytes;

// Filled by position in the seed lists, so the order of the fields matters; {1, 1, 0, 0} sets only
// the rectangle and leaves the rest at these defaults.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  // In hundredths of a second, as GIF stores it: 4 is 40 ms.
  int delay_cs = 4;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
  bool local_colours = false;
};

// giflib takes a count other than the length asked for as a failed write, so the full length is
// returned.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A GIF of width x height with a palette of 4 colours (or a frame's own of 8).
Bytes GifOf(int width, int height, const std::vector<GifFrame>& frames) {
  Bytes out;
  int error = 0;
  // The buffer's address comes back as UserData in WriteToBytes, so it must outlive the GIF
  // handle.
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot write");
  const GifColorType four[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {20, 40, 250}};
  // giflib makes maps only for a power of two of colours, which both 4 and 8 are.
  ColorMapObject* global = GifMakeMapObject(4, four);
  GifColorType eight_colours[8];
  for (int i = 0; i < 8; ++i) {
    eight_colours[i] = {static_cast<GifByteType>(30 * i), 100, static_cast<GifByteType>(250 - 30 * i)};
  }
  ColorMapObject* eight = GifMakeMapObject(8, eight_colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, global);
  for (size_t k = 0; k < frames.size(); ++k) {
    const GifFrame& frame = frames[k];
    GraphicsControlBlock control{frame.disposal, false, frame.delay_cs, frame.transparent};
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    // The control block applies to the image that follows it, so it has to be written before the
    // description.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                     frame.local_colours ? eight : nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.width));
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        // Diagonal stripes that shift by one colour per frame. The remainder keeps each index
        // inside the palette in use: x = 8, y = 5, k = 2 with local colours gives 15 % 8 = 7.
        line[static_cast<size_t>(x)] =
            static_cast<GifPixelType>((x + y + static_cast<int>(k)) % (frame.local_colours ? 8 : 4));
      }
      EGifPutLine(gif, line.data(), frame.width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  GifFreeMapObject(eight);
  return out;
}

// Low byte first, as GIF stores its numbers: 60000 (EA60h) becomes 60h, EAh.
void PutU16At(Bytes& bytes, size_t at, unsigned value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void WriteToPng(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given to libpng because its default flush would treat the output pointer as a FILE, and here it
// is a Bytes.
void FlushNothing(png_structp) {}

// A width x height PNG of the colour type and depth given.
Bytes PngOf(int width, int height, int colour_type, int depth, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero result; the structures are then
  // freed and the error becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng cannot write");
  }
  png_set_write_fn(png, &out, WriteToPng, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
               colour_type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  // Covers the first two palette entries, one clear and one about half opaque; PNG takes entries
  // without an alpha as opaque.
  png_byte alphas[2] = {0, 128};
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, 4);
    png_set_tRNS(png, info, alphas, 2, nullptr);
  }
  png_write_info(png, info);
  const int channels = colour_type == PNG_COLOR_TYPE_RGB ? 3
                       : colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  // Rounded up to whole bytes: 9 pixels of 2 bits are 18 bits, so 3 bytes.
  const size_t row_bytes = (static_cast<size_t>(width * channels * depth) + 7) / 8;
  std::vector<png_byte> rows(row_bytes * static_cast<size_t>(height));
  // The bytes run 0, 3, 2, 1 and repeat, so an 8-bit palette index stays below 4.
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<png_byte>(i * 7 % 4);
  std::vector<png_bytep> row_pointers;
  for (int y = 0; y < height; ++y) row_pointers.push_back(rows.data() + static_cast<size_t>(y) * row_bytes);
  png_write_image(png, row_pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> PictureReaderSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const Bytes animated =
      GifOf(12, 9, {{0, 0, 12, 9, 4, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false, false},
                    {2, 1, 6, 5, 0, DISPOSE_BACKGROUND, 1, true, false},
                    {3, 3, 9, 6, 10, DISPOSE_PREVIOUS, 2, false, true}});
  seeds.emplace_back("gif_animated", animated);
  // Header (6), screen (7), colours (12), the first frame's control (8) and description (10).
  for (size_t cut = 6; cut <= 43 && cut < animated.size(); ++cut) {
    // A cut at 6 leaves the header alone; a cut at 43 keeps the whole description but none of the
    // frame's pixel data.
    seeds.emplace_back("gif_cut_" + std::to_string(cut), Bytes(animated.begin(), animated.begin() + static_cast<long>(cut)));
  }
  seeds.emplace_back("gif_without_trailer", Bytes(animated.begin(), animated.end() - 1));
  seeds.emplace_back("gif_cut_in_frame_2", Bytes(animated.begin(), animated.begin() + static_cast<long>(animated.size() * 2 / 3)));
  seeds.emplace_back("gif_header_only", Bytes{'G', 'I', 'F', '8', '9', 'a'});
  seeds.emplace_back("gif87a_header_only", Bytes{'G', 'I', 'F', '8', '7', 'a'});
  seeds.emplace_back("gif_without_frames", GifOf(5, 5, {}));
  seeds.emplace_back("gif_frame_0x0", GifOf(5, 5, {{1, 1, 0, 0}}));
  Bytes zero_screen = GifOf(5, 5, {{0, 0, 5, 5}});
  // The screen's width and height are at 6 and 8, right after the header; the frame still states 5
  // x 5.
  PutU16At(zero_screen, 6, 0);
  PutU16At(zero_screen, 8, 0);
  seeds.emplace_back("gif_screen_0x0", zero_screen);
  // The first frame's description starts after header, screen, colours and its control.
  Bytes huge_frame = GifOf(5, 5, {{0, 0, 5, 5}});
  // The description starts at 33 with a marker byte, then left and top of two bytes each, which
  // puts the width at 38 and the height at 40.
  PutU16At(huge_frame, 6 + 7 + 12 + 8 + 5, 60000);
  PutU16At(huge_frame, 6 + 7 + 12 + 8 + 7, 60000);
  seeds.emplace_back("gif_frame_claims_60000x60000", huge_frame);
  Bytes huge_screen = GifOf(5, 5, {{0, 0, 5, 5}});
  PutU16At(huge_screen, 6, 60000);
  PutU16At(huge_screen, 8, 60000);
  seeds.emplace_back("gif_screen_claims_60000x60000", huge_screen);
  seeds.emplace_back("gif_frame_outside_screen", GifOf(8, 8, {{5, 6, 7, 7}}));

  seeds.emplace_back("png_paletted_transparent", PngOf(7, 5, PNG_COLOR_TYPE_PALETTE, 8, false));
  seeds.emplace_back("png_paletted_2_bits", PngOf(9, 3, PNG_COLOR_TYPE_PALETTE, 2, false));
  seeds.emplace_back("png_rgb_16_bits", PngOf(4, 4, PNG_COLOR_TYPE_RGB, 16, false));
  seeds.emplace_back("png_grey_alpha", PngOf(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false));
  const Bytes rgba = PngOf(11, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true);
  seeds.emplace_back("png_rgba_interlaced", rgba);
  seeds.emplace_back("png_cut", Bytes(rgba.begin(), rgba.begin() + static_cast<long>(rgba.size() / 2)));
  // IHDR's width and height, after the signature, the chunk's length and its type.
  Bytes huge_png = PngOf(4, 4, PNG_COLOR_TYPE_GRAY, 8, false);
  for (const size_t at : {size_t{16}, size_t{20}}) {
    // PNG stores the high byte first, so 60000 is 00 00 EA 60, the reverse of PutU16At's order.
    huge_png[at] = 0;
    huge_png[at + 1] = 0;
    huge_png[at + 2] = 0xEA;
    huge_png[at + 3] = 0x60;
  }
  // The chunk's check sum, over its type and data, as the sides are now.
  const uLong crc = crc32(crc32(0, nullptr, 0), huge_png.data() + 12, 17);
  // The sum covers 17 bytes, 4 of type and 13 of data, and sits after them at 12 + 17 = 29, high
  // byte first. With the old sum a reader could refuse the chunk as corrupt before looking at its
  // sides.
  for (size_t i = 0; i < 4; ++i) huge_png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  seeds.emplace_back("png_claims_60000x60000", huge_png);
  Bytes zero_png = huge_png;
  // Clears both sides, bytes 16 to 23, which makes the sum copied from huge_png stale, so it is
  // computed again below.
  for (size_t at = 16; at < 24; ++at) zero_png[at] = 0;
  const uLong zero_crc = crc32(crc32(0, nullptr, 0), zero_png.data() + 12, 17);
  for (size_t i = 0; i < 4; ++i) zero_png[29 + i] = static_cast<uint8_t>(zero_crc >> (24 - 8 * i));
  seeds.emplace_back("png_claims_0x0", zero_png);
  return seeds;
}
