// The screens the window demo flow shows, painted the same way on the window host and on the
// headless host that makes the reference pictures.
#pragma once

#include <string>

namespace window_demo {

// Every character of code page 437 in many colours, a blinking word and the cursor at row 21,
// column 11 (1-based), on the console of Pc().
void PaintTextScreen();
// Mode 13h with a pattern that shows each of the 256 DAC entries, whose components run over the
// whole byte (the VGA shows the low 6 bits).
void PaintPicture();

}  // namespace window_demo
