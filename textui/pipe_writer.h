// Text with in-line colour codes: "|" and two characters read as a number; 0-15 set the
// console's foreground, 16-23 its background (value - 16), anything else does nothing. Bar and
// code characters are never written; every other character goes through the console in the
// attribute in force when it is written.
#pragma once

#include <string_view>

namespace textui {

// Texts are bounded strings: only their first 255 characters are written.
inline constexpr size_t kMaxTextLength = 255;

// Writes the text at the cursor and leaves the cursor behind its last character.
void WritePipe(std::string_view text);
// As WritePipe, then a line end. An empty text writes nothing at all, not even the line end.
void WritePipeLine(std::string_view text);

}  // namespace textui
