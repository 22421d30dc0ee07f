/*
 * Carries screens between memory and disk in two forms: text dumps of one fixed size, and pictures
 * held as packed 0x00RRGGBB pixels. A text dump is copied out of a machine's video memory, and its
 * writer and reader must agree on the same byte layout. For pictures, the first two bytes of the
 * file choose the PPM or the PNG reader, which then opens the path anew. Readers report failure as
 * nullopt and writers as false.
 */
#include "screen_files.h"

#include <png.h>

#include <fstream>
#include <iterator>

namespace window_test {

namespace {
constexpr size_t kCellBytes = static_cast<size_t>(platform::kTextColumns) * platform::kTextRows * 2;
}

// The cells are copied, so later painting does not alter the dump. They come from monochrome or
// colour text memory, whichever the console is using.
TextDump TakeTextDump(platform::Machine& machine) {
  const uint8_t* text = machine.console.monochrome ? machine.MonoText() : machine.ColourText();
  return TextDump{
      .cells = std::vector<uint8_t>(text, text + kCellBytes),
      .cursor_column = machine.cursor_column,
      .cursor_row = machine.cursor_row,
      .cursor_visible = machine.cursor_visible,
  };
}

// The cells, then three bytes: cursor column, cursor row, cursor visible.
bool WriteTextDump(const std::string& path, const TextDump& dump) {
  // If the file cannot be opened, the stream is in a failed state, the writes do nothing and the
  // result is false.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(dump.cells.data()),
            static_cast<std::streamsize>(dump.cells.size()));
  const char tail[3] = {static_cast<char>(dump.cursor_column), static_cast<char>(dump.cursor_row),
                        static_cast<char>(dump.cursor_visible ? 1 : 0)};
  out.write(tail, 3);
  return static_cast<bool>(out);
}

std::optional<TextDump> ReadTextDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // The size must match exactly, 4,000 + 3 bytes. A file that cannot be opened yields no bytes and
  // is refused here too.
  if (bytes.size() != kCellBytes + 3) return std::nullopt;
  return TextDump{
      .cells = std::vector<uint8_t>(bytes.begin(), bytes.begin() + kCellBytes),
      .cursor_column = bytes[kCellBytes],
      .cursor_row = bytes[kCellBytes + 1],
      .cursor_visible = bytes[kCellBytes + 2] != 0,
  };
}

namespace {

// The next number of a PPM header; comments run from '#' to the end of their line.
int HeaderNumber(std::istream& in) {
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      in.get();
    } else {
      break;
    }
  }
  // Text that is not a number puts the stream in its failed state, which ReadPpm tests once after
  // the whole header.
  int value = -1;
  in >> value;
  return value;
}

std::optional<platform::RgbImage> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  const int width = HeaderNumber(in);
  const int height = HeaderNumber(in);
  const int maximum = HeaderNumber(in);
  // Skipping more than one byte would be wrong: the first pixel may itself have the value of a
  // space or a '#'.
  in.get();  // the one white-space byte before the pixels
  // The limits are tested before the buffer is sized; the largest picture let through needs 16384
  // x 16384 x 3 bytes, about 805 million.
  if (!in || magic[0] != 'P' || magic[1] != '6' || maximum != 255 || width <= 0 || height <= 0 ||
      width > 16384 || height > 16384) {
    return std::nullopt;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return std::nullopt;
  platform::RgbImage out(width, height);
  // Bytes 12h, 34h, 56h become 0x123456.
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                    static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  return out;
}

std::optional<platform::RgbImage> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Asks libpng to convert to three 8-bit components whatever the file holds. PNG_IMAGE_SIZE
  // depends on the format, so this comes before the buffer is made.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  platform::RgbImage out(static_cast<int>(image.width), static_cast<int>(image.height));
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    out.pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 |
                    static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  }
  return out;
}

}  // namespace

std::optional<platform::RgbImage> ReadPicture(const std::string& path) {
  char magic[2] = {};
  // A missing or very short file leaves zeros in magic and so goes to ReadPng, which refuses it.
  std::ifstream(path, std::ios::binary).read(magic, 2);
  if (magic[0] == 'P' && magic[1] == '6') return ReadPpm(path);
  return ReadPng(path);
}

bool WritePng(const std::string& path, const platform::RgbImage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(picture.pixels.size() * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(picture.pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(picture.pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(picture.pixels[i]);
  }
  // The stride of 0 tells libpng that the rows follow one another without padding, as rgb was
  // filled.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace window_test
