/*
 * Builds the status text from a StatusFacts alone, keeping no state: StatusLine joins the name as
 * AsciiName reduces it, the frame count, two times from ClockTime and the pace.
 */
#include "player/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    // The sequence's first byte has already given the '?', so one character shows as one mark.
    if (byte >= 0x80 && (byte & 0xC0) == 0x80) continue;  // a UTF-8 sequence's later bytes
    shown += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return shown;
}

}  // namespace

std::string ClockTime(double ms) {
  // Rounded to tenths before it is split, so 59960 ms becomes 600 tenths and prints as 1:00.0, not
  // 0:60.0. Negative times count as 0.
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

std::string StatusLine(const StatusFacts& facts) {
  std::string line = AsciiName(facts.name);
  line += "  frame " + std::to_string(facts.frame) + " / " + std::to_string(facts.frames);
  // A frame's time is when it starts: at 100 ms a frame, frame 11 of 50 shows 0:01.0 / 0:05.0.
  line += "  " + ClockTime((facts.frame - 1) * facts.file_frame_ms) + " / " +
          ClockTime(facts.frames * facts.file_frame_ms);
  if (facts.frame_ms > 0) {
    line += "  " + Printed("%.1f fps", 1000.0 / facts.frame_ms);
  } else {
    line += "  no wait";
  }
  if (facts.file_frame_ms > 0 && std::fabs(facts.frame_ms - facts.file_frame_ms) > 1e-9) {
    line += Printed(" (x%.2f)", facts.file_frame_ms / facts.frame_ms);
  }
  if (facts.paused) line += "  paused";
  if (facts.looping) line += "  looping";
  return line;
}

}  // namespace player
