/*
 * Runs a program as a shell command and gives back its exit code and both output streams, and
 * turns indexed PNGs into plain arrays that tests can compare. A run keeps its streams as files in
 * a temporary folder, which are read back before the folder goes away. Pictures are decoded by
 * libpng, whose errors end in a failed test and an empty picture rather than in an abort. Problems
 * with pictures and their file names are reported as test failures at the point of reading, so
 * callers need not check for them.
 */
#include "tests/tools/tool_runs.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace tools_test {

namespace fs = std::filesystem;

// mkdtemp writes the unique name over the six X characters, hence a writable string. If it fails,
// path_ stays empty and the destructor removes nothing.
TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "pelvano-tools-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload with an error code does not throw for file system errors, which would end the
  // program if they left a destructor.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

namespace {

std::string Quoted(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
      // escaped quote added and the quoting opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& arguments) {
  const TempFolder outputs;
  std::string command;
  for (const std::string& argument : arguments) command += Quoted(argument) + " ";
  const fs::path out = outputs.path() / "out";
  const fs::path err = outputs.path() / "err";
  // With /dev/null as input, a program that reads standard input meets the end of file at once
  // instead of hanging the test.
  command += "</dev/null >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
  const int status = std::system(command.c_str());
  CommandResult result;
  // -1 stands for a shell that could not be started or did not exit normally; it cannot be
  // mistaken for an exit code, which lies between 0 and 255.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.standard_output = FileText(out);
  result.standard_error = FileText(err);
  return result;
}

namespace {

// libpng reports errors by longjmp back to here; false then, as for a picture of another kind.
bool ReadPicture(png_structp png, png_infop info, std::FILE* file, IndexedPicture& picture) {
  // Must stand before the libpng calls that can fail: it gives 0 when first passed and another
  // value when an error jumps back.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  // The identity transform leaves the samples as stored, so the rows hold palette indices and not
  // colours. The rows belong to info, so they are copied before the caller destroys it.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_colorp colours = nullptr;
  int colour_count = 0;
  png_get_PLTE(png, info, &colours, &colour_count);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  // Eight bits mean one byte per pixel, which the row copy below counts on, and exactly 256
  // colours keep the palette loop within its array. Without a palette colour_count is still 0 and
  // the picture is refused.
  if (png_get_bit_depth(png, info) != 8 ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || colour_count != 256) {
    return false;
  }
  png_bytepp rows = png_get_rows(png, info);
  picture.pixels.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    picture.pixels.insert(picture.pixels.end(), rows[y], rows[y] + picture.width);
  }
  for (int i = 0; i < 256; ++i) {
    picture.palette[static_cast<size_t>(i)] = {colours[i].red, colours[i].green, colours[i].blue};
  }
  return true;
}

}  // namespace

IndexedPicture ReadIndexedPng(const fs::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  IndexedPicture picture;
  const bool well_formed = ReadPicture(png, info, file.get(), picture);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!well_formed) {
    ADD_FAILURE() << path << " is not an 8-bit indexed PNG with 256 colours";
    return {};
  }
  return picture;
}

std::vector<fs::path> NumberedPngs(const fs::path& folder) {
  std::vector<fs::path> pngs;
  if (!fs::is_directory(folder)) return pngs;
  for (const auto& entry : fs::directory_iterator(folder)) pngs.push_back(entry.path());
  // A directory is listed in no particular order. With four digits, sorting by name is sorting by
  // number up to 9999.
  std::sort(pngs.begin(), pngs.end());
  for (size_t i = 0; i < pngs.size(); ++i) {
    char name[32] = {};
    std::snprintf(name, sizeof name, "%04zu.png", i + 1);
    // A gap shows up here: with 0001.png and 0003.png, the second is compared with 0002.png. A
    // missing or empty folder passes with an empty list, so callers have to check the count.
    EXPECT_EQ(pngs[i].filename(), name) << "in " << folder;
  }
  return pngs;
}

}  // namespace tools_test
