// The few output sequences both screen painters write, in the forms every xterm-compatible
// terminal knows (the painters assume ANSI cursor addressing; terminfo is asked only for what
// differs between terminals: colours, the alternate screen, the cursor's visibility).
#pragma once

#include <charconv>
#include <string>

namespace platform::sequences {

inline constexpr const char* kBeginSynchronized = "\x1b[?2026h";
inline constexpr const char* kEndSynchronized = "\x1b[?2026l";
inline constexpr const char* kClearScreen = "\x1b[0m\x1b[H\x1b[2J";

inline void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Moves to a 0-based cell.
inline void AppendCursorTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  if (column > 0) {
    out += ';';
    AppendNumber(out, column + 1);
  }
  out += 'H';
}

// Moves `count` cells right on the same row (shorter than addressing the cell).
inline void AppendCursorForward(std::string& out, int count) {
  out += "\x1b[";
  if (count != 1) AppendNumber(out, count);
  out += 'C';
}

// Where the painters leave the terminal's cursor, to move it no more than needed.
struct CursorTrack {
  int row = -1;  // -1: unknown
  int column = -1;

  void MoveTo(std::string& out, int to_row, int to_column) {
    if (row == to_row && column == to_column) return;
    if (row == to_row && column >= 0 && to_column > column) {
      AppendCursorForward(out, to_column - column);
    } else {
      AppendCursorTo(out, to_row, to_column);
    }
    row = to_row;
    column = to_column;
  }
  // One glyph was written. Past the last column the terminal's position is in doubt (the
  // pending wrap), so the next write addresses its cell.
  void Advance(int terminal_columns) {
    if (++column >= terminal_columns) row = column = -1;
  }
};

}  // namespace platform::sequences
