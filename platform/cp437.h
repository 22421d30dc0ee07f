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

// What stands in for the glyph of `byte` where only ASCII can be shown: the letter without its
// accent, + - | = for the lines and corners of boxes, # for the blocks and shades; always 20h-7Eh.
char Cp437ToAscii(uint8_t byte);
// Code page 437 bytes as their ASCII stand-ins.
std::string Cp437ToAsciiText(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t code_point);
// Code page 437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace platform
