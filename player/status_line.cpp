/*
 * Builds the one-line playback status from a set of facts and fits it to a given width. StatusLine
 * first turns the name into ASCII, so that a string's size is also its width in columns, then
 * composes the full line. If that is too wide, it shortens the name, then drops parts one after
 * another, and at last cuts the end. Nothing is kept between calls.
 */
#include "player/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace player {

namespace {

std::string Printed(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Names go on the line as ASCII: a byte outside it is shown as '?'.
std::string AsciiName(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The lead byte alone gives the '?', so a two-byte letter takes one column, not two.
    if (byte >= 0x80 && (byte & 0xC0) == 0x80) continue;  // a UTF-8 sequence's later bytes
    shown += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return shown;
}

}  // namespace

std::string ClockTime(double ms) {
  // Rounding to tenths comes before the split, so that a carry reaches the minutes: 59960 ms is
  // 600 tenths and shows as 1:00.0, not 0:60.0.
  const auto tenths = static_cast<long long>(std::llround(std::max(ms, 0.0) / 100));
  const long long seconds = tenths / 10;
  char text[48];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", seconds / 60, seconds % 60, tenths % 10);
  }
  return text;
}

std::string ShortenedName(const std::string& name, size_t columns) {
  static constexpr std::string_view kEllipsis = "...";
  columns = std::max(columns, kEllipsis.size());
  if (name.size() <= columns) return name;
  // More of the end than of the start stays: it holds the number and the extension.
  const size_t kept = columns - kEllipsis.size();
  // With 12 columns, 9 characters stay, 4 from the start and 5 from the end: "verylongname.fli"
  // becomes "very...e.fli".
  const size_t start = kept / 2;
  return name.substr(0, start) + std::string(kEllipsis) + name.substr(name.size() - (kept - start));
}

std::string StatusLine(const StatusFacts& facts, size_t columns) {
  const std::string name = AsciiName(facts.name);
  const std::string frame =
      "frame " + std::to_string(facts.frame) + " / " + std::to_string(facts.frames);
  // Frame 1 stands at 0:00.0, so the last frame shows one frame time less than the length.
  const std::string time = ClockTime((facts.frame - 1) * facts.file_frame_ms) + " / " +
                           ClockTime(facts.frames * facts.file_frame_ms);
  const std::string pace =
      facts.frame_ms > 0 ? Printed("%.1f fps", 1000.0 / facts.frame_ms) : std::string("no wait");
  std::string factor;
  if (facts.file_frame_ms > 0 && std::fabs(facts.frame_ms - facts.file_frame_ms) > 1e-9) {
    // Above 1 is faster than the file: 100 ms frames shown every 50 ms give x2.00.
    factor = Printed(" (x%.2f)", facts.file_frame_ms / facts.frame_ms);
  }
  std::string flags;
  if (facts.paused) flags += "  paused";
  if (facts.looping) flags += "  looping";

  bool with_name = true, with_time = true, with_pace = true, with_factor = true;
  // Reads the with_ switches at each call, so clearing one changes the next line built.
  const auto line = [&](const std::string& shown_name) {
    std::string text = with_name ? shown_name + "  " : std::string();
    text += frame;
    if (with_time) text += "  " + time;
    if (with_pace) text += "  " + pace + (with_factor ? factor : std::string());
    return text + flags;
  };
  std::string text = line(name);
  if (columns == 0 || text.size() <= columns) return text;
  // The name gives way first, down to a few characters of its own.
  constexpr size_t kShortestName = 12;
  const size_t others = text.size() - name.size();
  // The first test keeps the unsigned subtraction from wrapping.
  if (columns > others && columns - others >= std::min(kShortestName, name.size())) {
    return line(ShortenedName(name, columns - others));
  }
  const std::string short_name = ShortenedName(name, kShortestName);
  // Parts stay out once dropped, and the name is not lengthened again into the room they leave.
  for (bool* part : {&with_factor, &with_time, &with_pace, &with_name}) {
    *part = false;
    text = line(short_name);
    if (text.size() <= columns) return text;
  }
  // Only the frame count and the flags are left here, and the flags are cut first.
  return text.substr(0, columns);
}

}  // namespace player
