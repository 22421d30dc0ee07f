#include "tools/fli2png/indexed_png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace fli2png {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text != nullptr) *text = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp back to here; false then. Nothing with a destructor lives in
// this frame.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const png_color* colours,
               png_const_bytep const* rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // Pictures are written for checking, not for keeping: speed before size.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  png_write_rows(png, const_cast<png_bytepp>(rows), kHeight);
  png_write_end(png, info);
  return true;
}

}  // namespace

void WriteIndexedPng(const std::string& path, std::span<const uint8_t> pixels,
                     const platform::DacPalette& dac) {
  if (pixels.size() < static_cast<size_t>(kWidth * kHeight)) {
    throw std::invalid_argument("a picture is 64,000 pixels");
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error(path + ": " + std::strerror(errno));

  std::string error;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    throw std::runtime_error(path + ": out of memory");
  }

  std::array<png_color, 256> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {ShownComponent(dac[i][0]), ShownComponent(dac[i][1]), ShownComponent(dac[i][2])};
  }
  std::array<png_const_bytep, kHeight> rows{};
  for (int y = 0; y < kHeight; ++y) rows[static_cast<size_t>(y)] = pixels.data() + y * kWidth;

  const bool failed = !WriteRows(png, info, file, colours.data(), rows.data());
  png_destroy_write_struct(&png, &info);
  const bool close_failed = std::fclose(file) != 0;
  if (failed) throw std::runtime_error(path + ": " + error);
  if (close_failed) throw std::runtime_error(path + ": " + std::strerror(errno));
}

}  // namespace fli2png
