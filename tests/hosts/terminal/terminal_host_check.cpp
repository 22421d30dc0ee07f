// A small program on the terminal host for the tmux tests: text in colours, line input, key
// echo, a few frames of mode 13h, and each way of ending.
//
// It asks for a word first, then for a key: "error" ends with a run-time error during the
// picture, "loop" keeps the picture going until a signal ends the program, "hold" shows the held
// picture until a key, "heavy" plays three seconds of frames that change every pixel, "flc" plays
// WIDE.FLC (of make_terminal_animations) from the current folder until a key, anything else plays
// a second of frames; then it echoes keys until Esc and says goodbye.
//
// Options: --graphics=auto|kitty|sixel|blocks; --statistics=FILE, which receives what the host
// wrote and how long the frames took; --play=FILE, which plays that animation once with the
// system's player instead, and ends.
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/flc_player.h"
#include "playback/playback_entries.h"
#include "held_picture.h"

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

void HoldPicture() {
  platform::Machine& pc = Pc();
  pc.SetVideoMode(platform::kModeGraphics320x200);
  pc.Out(platform::kPortDacWriteIndex, 0);
  for (const auto& entry : held_picture::Palette()) {
    for (const uint8_t component : entry) pc.Out(platform::kPortDacData, component);
  }
  const std::vector<uint8_t> pixels = held_picture::Pixels();
  std::memcpy(pc.FrameBuffer(), pixels.data(), pixels.size());
  console::ReadKey();
}

// Every pixel changes in every frame, 70 frames a second.
double HeavyFrames(int frames) {
  platform::Machine& pc = Pc();
  pc.SetVideoMode(platform::kModeGraphics320x200);
  uint8_t* pixels = pc.FrameBuffer();
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; ++frame) {
    pc.Out(platform::kPortDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
      pc.Out(platform::kPortDacData, static_cast<uint8_t>((i + frame) & 63));
      pc.Out(platform::kPortDacData, static_cast<uint8_t>((i * 3) & 63));
      pc.Out(platform::kPortDacData, static_cast<uint8_t>(63 - (i & 63)));
    }
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        pixels[y * 320 + x] = static_cast<uint8_t>((x ^ y) + frame * 3 + ((x * y) >> 5));
      }
    }
    // On a clock of its own, as the player's frame clock: each frame has its moment, however long
    // the host took over the one before.
    const auto due = start + std::chrono::microseconds((frame + 1) * 1'000'000 / 70);
    while (std::chrono::steady_clock::now() < due) console::DelayMs(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double g_heavy_seconds = 0;
constexpr int kHeavyFrames = 210;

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
  if (word == "hold") {
    HoldPicture();
  } else if (word == "flc") {
    playback::FlcPlayer player;
    player.Play("WIDE.FLC", true);
    console::ReadKey();
  } else if (word == "heavy") {
    g_heavy_seconds = HeavyFrames(kHeavyFrames);
  } else {
    ShowFrames(70, word == "loop");
  }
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

int main(int argc, char** argv) {
  platform::TerminalOptions options;
  std::string statistics_path;
  std::string play_path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("--graphics=")) {
      const auto choice = platform::ParseGraphicsChoice(argument.substr(11));
      if (!choice) {
        std::cerr << "terminal_host_check: unknown graphics " << argument << '\n';
        return 2;
      }
      options.graphics = *choice;
    } else if (argument.starts_with("--statistics=")) {
      statistics_path = argument.substr(13);
    } else if (argument.starts_with("--play=")) {
      play_path = argument.substr(7);
    } else {
      std::cerr << "usage: terminal_host_check [--graphics=auto|kitty|sixel|blocks] "
                   "[--statistics=FILE] [--play=FILE]\n";
      return 2;
    }
  }
  std::string error;
  std::unique_ptr<platform::TerminalHost> host = platform::TerminalHost::Open(error, options);
  if (!host) {
    std::cerr << error << '\n';
    return 1;
  }
  platform::Machine machine(std::make_unique<platform::RealClock>(), host.get());
  const auto flow = [&play_path] {
    if (play_path.empty()) {
      CheckFlow();
    } else {
      playback::PlayFliOnce(play_path);
    }
  };
  const int exit_code = platform::RunProgram(machine, flow, std::cout, std::cout);
  if (!statistics_path.empty()) {
    const platform::TerminalHost::Statistics& s = host->statistics();
    std::ofstream file(statistics_path);
    file << "graphics " << platform::GraphicsProtocolName(host->graphics()) << '\n'
         << "picture_updates " << s.picture_updates << '\n'
         << "picture_bytes " << s.picture_bytes << '\n'
         << "pictures_dropped " << s.pictures_dropped << '\n'
         << "updates_held_back " << s.updates_held_back << '\n'
         << "heavy_frames " << (g_heavy_seconds > 0 ? kHeavyFrames : 0) << '\n'
         << "heavy_seconds " << g_heavy_seconds << '\n';
  }
  return exit_code;
}
