// A small program on the chosen host for the window tests: a text screen that takes keys until
// Enter, a mode 13h picture that waits for one key, then the keys it read as its last text screen
// (character:scan code in hex), which the transcript shows after the window has closed.
//
//   window_demo_flow              runs on the window (or the terminal without a display)
//   window_demo_flow --reference DIR
//                                 writes DIR/text.dump and DIR/picture.png, the two screens as a
//                                 headless machine holds them
//   window_demo_flow --flc FILE   plays the FLC animation FILE until a key, on the chosen host
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "demo_screens.h"
#include "platform/console.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/host_choice.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/flc_player.h"
#include "screen_files.h"

namespace {

using platform::Pc;

// The next key with its scan code, as the BIOS keeps it.
platform::KeyPress NextKey() {
  for (;;) {
    if (Pc().BreakPending()) console::ReadKey();  // ends the program as Ctrl-Break does
    if (Pc().KeyAvailable()) return Pc().PopKey();
    Pc().Service(platform::TurnReason::KeyWait);
    if (!Pc().KeyAvailable() && !Pc().BreakPending()) {
      Pc().clock().WaitFor(platform::ClocksFromMs(1));
    }
  }
}

void DemoFlow() {
  window_demo::PaintTextScreen();
  std::vector<platform::KeyPress> keys;
  for (;;) {
    const platform::KeyPress key = NextKey();
    if (key == platform::KeyPress{0x0D, 0x1C}) break;
    keys.push_back(key);
  }
  window_demo::PaintPicture();
  keys.push_back(NextKey());
  Pc().SetVideoMode(platform::kModeText80x25);
  console::Write("keys:");
  for (const platform::KeyPress& key : keys) {
    char text[8] = {};
    std::snprintf(text, sizeof text, " %02X:%02X", key.character, key.scan_code);
    console::Write(text);
  }
  console::WriteLine();
}

int WriteReference(const std::string& folder) {
  platform::HeadlessPc pc;
  pc.machine().cursor_visible = true;
  console::Start();
  window_demo::PaintTextScreen();
  if (!window_test::WriteTextDump(folder + "/text.dump", window_test::TakeTextDump(pc.machine()))) {
    std::fprintf(stderr, "cannot write %s/text.dump\n", folder.c_str());
    return 1;
  }
  window_demo::PaintPicture();
  platform::RgbImage picture(320, 200);
  const auto show = [](uint8_t v) { return static_cast<uint32_t>(((v & 63) * 255 + 31) / 63); };
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const auto& entry = pc.machine().Dac()[pc.machine().FrameBuffer()[i]];
    picture.pixels[i] = show(entry[0]) << 16 | show(entry[1]) << 8 | show(entry[2]);
  }
  if (!window_test::WritePng(folder + "/picture.png", picture)) {
    std::fprintf(stderr, "cannot write %s/picture.png\n", folder.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

std::string g_flc_file;

void PlayFlc() {
  playback::FlcPlayer player;
  if (player.Play(g_flc_file, true) != playback::FlcPlayer::Outcome::Played) {
    platform::RunError(2);
  }
  console::ReadKey();
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--reference") return WriteReference(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "--flc") {
    g_flc_file = argv[2];
    return platform::RunOnChosenHost(PlayFlc);
  }
  return platform::RunOnChosenHost(DemoFlow);
}
