// Reading the headless machine's text memory in tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace text_screen {

inline int Index(int row, int column) { return row * platform::kTextColumns + column; }

inline uint16_t Cell(int row, int column, bool colour = true) {
  return platform::Pc().TextCell(colour, Index(row, column));
}
inline uint8_t Char(int row, int column, bool colour = true) {
  return static_cast<uint8_t>(Cell(row, column, colour) & 0xFF);
}
inline uint8_t Attr(int row, int column, bool colour = true) {
  return static_cast<uint8_t>(Cell(row, column, colour) >> 8);
}

// The characters of one row from `column`, `count` of them (to the end of the row by default).
inline std::string Text(int row, int column = 0, int count = -1, bool colour = true) {
  if (count < 0) count = platform::kTextColumns - column;
  std::string out;
  for (int c = column; c < column + count; ++c) out.push_back(static_cast<char>(Char(row, c, colour)));
  return out;
}

// The row with trailing blanks dropped.
inline std::string TrimmedText(int row, bool colour = true) {
  std::string text = Text(row, 0, -1, colour);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace text_screen
