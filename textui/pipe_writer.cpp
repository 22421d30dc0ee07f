/*
 * Splits text at its bars into plain runs and colour codes, sending runs to the console and codes
 * to ApplyColourCode. Colours set this way stay in force after the call.
 */
#include "textui/pipe_writer.h"

#include <algorithm>
#include <cstdint>

#include "platform/console.h"
#include "textui/integer_reading.h"

namespace textui {

namespace {

void ApplyColourCode(std::string_view code) {
  // ReadInteger's rules apply: "07" and " 7" both give 7, "$F" gives 15, and "17" selects
  // background 1.
  const auto value = ReadInteger(code);
  if (!value || *value < 0 || *value > 23) return;
  if (*value <= 15) {
    console::SetForeground(static_cast<uint8_t>(*value));
  } else {
    console::SetBackground(static_cast<uint8_t>(*value - 16));
  }
}

void WritePiped(std::string_view text) {
  text = text.substr(0, kMaxTextLength);
  size_t at = 0;
  while (at < text.size()) {
    // A run of plain characters shares one attribute, so it goes to the console at once.
    const size_t bar = std::min(text.find('|', at), text.size());
    if (bar > at) console::Write(text.substr(at, bar - at));
    if (bar == text.size()) break;
    ApplyColourCode(text.substr(bar + 1, 2));
    // Skips the code even if it was invalid: "||05" consumes "||0" and writes "5". Past the end,
    // the loop stops.
    at = bar + 3;
  }
}

}  // namespace

void WritePipe(std::string_view text) { WritePiped(text); }

void WritePipeLine(std::string_view text) {
  if (text.empty()) return;
  WritePiped(text);
  console::WriteLine();
}

}  // namespace textui
