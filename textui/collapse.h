// The collapse transition between two text screens: the upper half slides down and the lower
// half up until one row is left in the middle, which is then wiped from both ends inwards. It
// works on whichever text buffer the console writes to, colour or monochrome, and uses the
// hidden row 25 (cells 2000-2079) behind the visible page.
#pragma once

#include <cstdint>

namespace textui {

// True (nonzero) while the console writes to the colour buffer; set by every CollapseScreen.
extern uint8_t ColourBufferActive;

inline constexpr uint16_t kBlankCell = 0x0700;  // character 00h, light grey on black

// Folds the screen away: 12 unpaced passes, 100 ms, then 40 wipe steps of 10 ms each.
// The console's cursor and attribute are left as they were.
void CollapseScreen();
// One fold of the rows towards the middle: row 0 and the hidden row become blank, rows 0-11
// move down one, rows 14-25 up one, and rows 12 and 13 are lost. CollapseScreen makes 12.
void CollapsePass();
// 1 when the console writes to the colour buffer, 0 for the monochrome one. It writes "A" and a
// backspace through the console and looks where the letter landed, then puts both buffers'
// probe cell back.
uint8_t DetectTextBuffer();
// One cell of the buffer that ColourBufferActive names.
void PutCell(uint16_t index, uint16_t cell);
uint16_t GetCell(uint16_t index);

}  // namespace textui
