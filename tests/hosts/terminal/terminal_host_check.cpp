// A small program on the terminal host for the tmux tests: text in colours, line input, key
// echo, a few frames of mode 13h, and each way of ending.
//
// It asks for a word first, then for a key: "error" ends with a run-time error during the
// picture, "loop" keeps the picture going until a signal ends the program, anything else plays a
// second of frames, echoes keys until Esc and says goodbye.
#include <iostream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/machine.h"
#include "platform/run_error.h"

namespace {

using platform::Pc;

std::string Hex(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 15]};
}

// A bar moves across a gradient; every frame also changes one palette entry.
void ShowFrames(int frames, bool until_signal) {
  platform::Machine& pc = Pc();
  pc.SetVideoMode(platform::kModeGraphics320x200);
  pc.Out(platform::kPortDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    pc.Out(platform::kPortDacData, static_cast<uint8_t>(i / 4));
    pc.Out(platform::kPortDacData, static_cast<uint8_t>(63 - i / 4));
    pc.Out(platform::kPortDacData, static_cast<uint8_t>((i * 3) & 63));
  }
  uint8_t* pixels = pc.FrameBuffer();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>(x * 255 / 319);
  }
  for (int frame = 0; until_signal || frame < frames; ++frame) {
    const int bar = (frame * 4) % 320;
    for (int y = 80; y < 120; ++y) {
      for (int x = 0; x < 320; ++x) {
        pixels[y * 320 + x] = x >= bar && x < bar + 16 ? 255 : static_cast<uint8_t>(x * 255 / 319);
      }
    }
    console::DelayMs(14);
  }
}

void CheckFlow() {
  console::SetTextAttr(0x1F);
  console::ClearScreen();
  console::WriteLine("Terminal check");
  console::SetTextAttr(0x0E);
  console::WriteLine("Glyphs: \x01\x02\x03\xB0\xB1\xB2\xDB\xC9\xCD\xBB \x9B\xE1");
  console::SetTextAttr(0x07);
  console::Write("Word: ");
  const std::string word = console::ReadLine(20);
  console::WriteLine("You typed: " + word);
  console::WriteLine("Press a key for the picture");
  console::ReadKey();
  ShowFrames(70, word == "loop");
  if (word == "error") platform::RunError(100);
  Pc().SetVideoMode(platform::kModeText80x25);
  console::SetTextAttr(0x07);
  console::ClearScreen();
  console::WriteLine("Keys:");
  for (;;) {
    while (!console::KeyWaiting()) console::DelayMs(5);
    if (Pc().BreakPending()) console::ReadKey();  // ends the program with "^C"
    const platform::KeyPress key = Pc().PopKey();
    if (key.character == 0x1B) break;
    console::Write("key " + Hex(key.character) + " " + Hex(key.scan_code) + " ");
  }
  console::WriteLine();
  console::WriteLine("Goodbye \x01");
}

}  // namespace

int main() {
  std::string error;
  std::unique_ptr<platform::TerminalHost> host = platform::TerminalHost::Open(error);
  if (!host) {
    std::cerr << error << '\n';
    return 1;
  }
  platform::Machine machine(std::make_unique<platform::RealClock>(), host.get());
  return platform::RunProgram(machine, CheckFlow, std::cout, std::cout);
}
