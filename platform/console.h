// The text console: all text output and keyboard input of both programs, over the 80 x 25 screen,
// writing straight into the active text buffer (colour B800h or monochrome B000h) of Pc().
//
// Characters and strings are code page 437 bytes. Cursor positions are 1-based (column 1-80,
// row 1-25), as the system gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Start-up: a display not in text modes 0-3 or 7 is set to mode 03h; the current attribute
// becomes that of the cell under the cursor, blink bit cleared. The programs call it once.
void Start();
// Tests: write to the monochrome buffer (true) or the colour one (false, the default).
void UseMonochromeBuffer(bool mono);
bool UsesMonochromeBuffer();

void ClearScreen();                 // blanks in the current attribute, cursor to 1,1
void GotoXY(int column, int row);   // off the screen: the cursor stays
int WhereX();
int WhereY();
uint8_t TextAttr();
void SetTextAttr(uint8_t attribute);
void SetForeground(uint8_t colour);   // attr := (attr AND 70h) OR c
void SetBackground(uint8_t colour);   // attr := (attr AND 8Fh) OR ((b AND 7) SHL 4)

void Write(uint8_t character);        // CR, LF, BS, BEL as a DOS console treats them
void Write(std::string_view text);
void WriteLine(std::string_view text = {});  // text, then CR LF

// Echoes typed characters until Enter; keeps the first `max_length`; echoes the line end.
std::string ReadLine(size_t max_length);

void DelayMs(unsigned milliseconds);
bool KeyWaiting();        // the key is not taken
uint8_t ReadKey();        // 0 for an extended key, whose scan code the next read returns
uint8_t UpCase(uint8_t character);  // only a-z change

}  // namespace console
