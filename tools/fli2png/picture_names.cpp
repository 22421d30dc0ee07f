/*
 * Names pictures by zero-padded record number, and reports numbered pictures in a directory that
 * do not belong to the current export. The notice parses each file name back into a number and
 * compares it, along with the name's length, with what the export would have written.
 */
#include "tools/fli2png/picture_names.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace fli2png {
namespace {

constexpr int kLeastDigits = 4;
constexpr std::string_view kSuffix = ".png";

// The number of a name made of digits and ".png", nothing for any other name.
std::optional<uint64_t> NumberOf(const std::string& name) {
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return std::nullopt;
  const size_t digits = name.size() - kSuffix.size();
  // Eighteen digits stay below 10^18, so the sum cannot overflow 64 bits.
  if (digits > 18) return std::nullopt;
  uint64_t number = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    number = number * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return number;
}

}  // namespace

int PictureNameDigits(uint32_t record_count) {
  return std::max(kLeastDigits, static_cast<int>(std::to_string(record_count).size()));
}

std::string PictureName(uint32_t record_number, int digits) {
  char name[32] = {};
  std::snprintf(name, sizeof name, "%0*u.png", digits, static_cast<unsigned>(record_number));
  return name;
}

std::optional<std::string> OlderPicturesNotice(const std::string& out_dir, int digits,
                                               uint32_t last_record) {
  std::vector<std::pair<uint64_t, std::string>> older;
  std::error_code error;
  // With the error code passed, a directory that cannot be opened gives an empty range, and so no
  // notice.
  for (const auto& entry : std::filesystem::directory_iterator(out_dir, error)) {
    std::string name = entry.path().filename().string();
    const std::optional<uint64_t> number = NumberOf(name);
    if (!number) continue;
    // With 4 digits and a last record of 102, 0102.png is the export's own, while 0103.png,
    // 0000.png and 00102.png count as older.
    const bool written_now = name.size() == static_cast<size_t>(digits) + kSuffix.size() &&
                             *number >= 1 && *number <= last_record;
    if (!written_now) older.emplace_back(*number, std::move(name));
  }
  if (older.empty()) return std::nullopt;
  // Directory order is unspecified; sorting by number puts the lowest and highest names at the
  // ends, where the notice takes them from.
  std::sort(older.begin(), older.end());
  std::string names = older.front().second;
  if (older.size() == 2) names += ", " + older.back().second;
  if (older.size() > 2) names += " ... " + older.back().second;
  return out_dir + " also holds " + std::to_string(older.size()) + " older picture" +
         (older.size() == 1 ? "" : "s") + " (" + names + ")";
}

}  // namespace fli2png
