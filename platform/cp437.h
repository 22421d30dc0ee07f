// Code page 437, the character set of the PC's text screen, and its Unicode counterparts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph a VGA shows for each byte: 00h and 20h blank, 01h-1Fh and 7Fh the picture glyphs.
char32_t Cp437ToUnicode(uint8_t byte);
// The byte that shows `code_point`, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t code_point);

void AppendUtf8(std::string& out, char32_t code_point);
// Code page 437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace platform
