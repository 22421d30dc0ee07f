/*
 * Draws fixed test content on the machine that Pc() returns. The text screen mixes console calls,
 * which depend on the attribute and position set before them, with cells written directly. The
 * picture sets the video mode first, then loads the palette through the DAC ports, then fills the
 * frame buffer.
 */
#include "demo_screens.h"

#include <cstdint>

#include "platform/console.h"
#include "platform/machine.h"

namespace window_demo {

using platform::Pc;

void PaintTextScreen() {
  console::SetTextAttr(0x07);
  console::ClearScreen();
  console::SetTextAttr(0x1F);
  console::Write(" window demo \xB3 \xC9\xCD\xBB \xDB\xB2\xB1\xB0 ");
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const int character = row * 16 + column;
      // Background 0-7 by row, foreground 0-15 by column, never the blink bit.
      const auto attribute = static_cast<uint8_t>(((row & 7) << 4) | column);
      // The character is the low byte and the attribute the high one: row 10, column 5 gives
      // character A5h, attribute 25h and the word 25A5h.
      Pc().SetTextCell(true, (row + 2) * platform::kTextColumns + column * 3 + 2,
                       static_cast<uint16_t>(character | (attribute << 8)));
    }
  }
  console::GotoXY(55, 5);
  console::SetTextAttr(0x8E);  // yellow on black, blinking
  console::Write("BLINK");
  console::GotoXY(55, 7);
  console::SetTextAttr(0x4F);
  console::Write(" not blinking ");
  console::SetTextAttr(0x07);
  console::GotoXY(11, 21);
}

void PaintPicture() {
  platform::Machine& pc = Pc();
  pc.SetVideoMode(platform::kModeGraphics320x200);
  pc.Out(platform::kPortDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    pc.Out(platform::kPortDacData, static_cast<uint8_t>(i));
    pc.Out(platform::kPortDacData, static_cast<uint8_t>(255 - i));
    pc.Out(platform::kPortDacData, static_cast<uint8_t>((i * 7) & 0xFF));
  }
  uint8_t* frame = pc.FrameBuffer();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Blocks of 20 x 12 pixels. From y = 192 on, y / 12 is 16 and the index wraps past 255 to
      // 0-15 again.
      uint8_t index = static_cast<uint8_t>((x / 20) + 16 * (y / 12));
      if (x == 0 || y == 0 || x == 319 || y == 199) index = 255;  // a frame shows the edges
      if ((x + y) % 41 == 0) index = static_cast<uint8_t>(x ^ y);
      frame[y * 320 + x] = index;
    }
  }
}

}  // namespace window_demo
