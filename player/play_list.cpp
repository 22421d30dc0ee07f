/*
 * Turns the command line's arguments into one flat list of files to play. ExpandFolders passes on
 * what is not a folder and replaces a folder by the names that IsAnimationName accepts, sorted
 * with NameOrderLess. A folder that cannot be read or has no match adds a line to messages
 * instead, so the list can come back empty.
 */
#include "player/play_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace player {

namespace {

bool IsAnimationName(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".fli" || extension == ".flc";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool NameOrderLess(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compared as numbers: leading zeros aside, the longer run is the larger.
      size_t a_end = i;
      size_t b_end = j;
      while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
      while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
      // Stops before the last digit, so 000 keeps one zero. For 007 against 10 the lengths are
      // then 1 and 2, and 007 comes first.
      size_t a_start = i;
      size_t b_start = j;
      while (a_start + 1 < a_end && a[a_start] == '0') ++a_start;
      while (b_start + 1 < b_end && b[b_start] == '0') ++b_start;
      const size_t a_length = a_end - a_start;
      const size_t b_length = b_end - b_start;
      if (a_length != b_length) return a_length < b_length;
      // Equal lengths make text order the number order, with no conversion that a long run of
      // digits could overflow.
      const int digits = a.compare(a_start, a_length, b, b_start, b_length);
      if (digits != 0) return digits < 0;
      i = a_end;
      j = b_end;
      continue;
    }
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[j]));
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // names that differ only in case or leading zeros: a fixed order all the same
}

std::vector<std::string> ExpandFolders(const std::vector<std::string>& arguments,
                                       std::vector<std::string>& messages) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // With error passed in, is_directory gives false for a name it cannot examine instead of
    // throwing; the name then stays in the list as a file.
    if (argument == "-" || !fs::is_directory(argument, error)) {
      files.push_back(argument);
      continue;
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(argument, error)) {
      std::error_code kind_error;
      if (IsAnimationName(entry.path()) && entry.is_regular_file(kind_error)) {
        // Only the name is kept for sorting; the folder is put back in front afterwards.
        names.push_back(entry.path().filename().string());
      }
    }
    if (error) {
      messages.push_back(argument + ": " + error.message());
      continue;
    }
    if (names.empty()) {
      messages.push_back(argument + ": no FLI or FLC files in it");
      continue;
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    for (const std::string& name : names) files.push_back((fs::path(argument) / name).string());
  }
  return files;
}

}  // namespace player
