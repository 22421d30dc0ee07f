// Runs pelvano's or pelvano-setup's main flow on a headless machine with the keys a window journey
// will send, and writes what the window must show while it waits for each of them:
//
//   window_journey_reference pelvano|pelvano-setup FOLDER OUTDIR KEY...
//
// runs in FOLDER (its files as the window run will find them; setup writes its configuration
// there) and writes OUTDIR/screen-01.dump, screen-02.dump, ... (the text screen at the wait for
// key 1, 2, ...), OUTDIR/transcript.txt (what the program leaves on standard output) and
// OUTDIR/exit_code. KEYs are named as xdotool names them: a single character, or Return, Escape,
// space, BackSpace, Tab, Up, Down, Left, Right, Home, End, Prior, Next.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/window/bios_keys.h"
#include "player/player_main.h"
#include "screen_files.h"
#include "setup/setup_main.h"

namespace {

std::optional<platform::KeyPress> KeyNamed(const std::string& name) {
  static const std::map<std::string, platform::KeyPress> kNamed = {
      {"Return", {0x0D, 0x1C}}, {"Escape", {0x1B, 0x01}}, {"space", {0x20, 0x39}},
      {"BackSpace", {0x08, 0x0E}}, {"Tab", {0x09, 0x0F}}, {"Up", {0, 0x48}},
      {"Down", {0, 0x50}}, {"Left", {0, 0x4B}}, {"Right", {0, 0x4D}},
      {"Home", {0, 0x47}}, {"End", {0, 0x4F}}, {"Prior", {0, 0x49}}, {"Next", {0, 0x51}},
  };
  if (const auto it = kNamed.find(name); it != kNamed.end()) return it->second;
  if (name.size() != 1) return std::nullopt;
  const std::vector<platform::KeyPress> typed = platform::TextToBios(name, SDL_SCANCODE_UNKNOWN);
  if (typed.size() != 1) return std::nullopt;
  return typed.front();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: window_journey_reference pelvano|pelvano-setup FOLDER OUTDIR KEY...\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string out_dir = argv[3];
  if (program != "pelvano" && program != "pelvano-setup") return 2;
  std::vector<platform::KeyPress> keys;
  for (int i = 4; i < argc; ++i) {
    const std::optional<platform::KeyPress> key = KeyNamed(argv[i]);
    if (!key) {
      std::fprintf(stderr, "unknown key %s\n", argv[i]);
      return 2;
    }
    keys.push_back(*key);
  }
  if (chdir(argv[2]) != 0) {
    std::perror(argv[2]);
    return 2;
  }

  platform::HeadlessPc pc;
  for (const platform::KeyPress& key : keys) pc.host().Type(key);
  int waits = 0;
  bool written = true;
  // A key is handed over at a key wait with an empty buffer: the screen is what that wait shows.
  pc.host().on_turn = [&](platform::Machine& machine, platform::TurnReason reason) {
    if (reason != platform::TurnReason::KeyWait || !machine.KeyAvailable()) return;
    char name[32] = {};
    std::snprintf(name, sizeof name, "/screen-%02d.dump", ++waits);
    written = window_test::WriteTextDump(out_dir + name, window_test::TakeTextDump(machine)) &&
              written;
  };
  if (program == "pelvano") player::ResetPlayerGlobals();
  const platform::HeadlessPc::Outcome outcome =
      pc.Run(program == "pelvano" ? player::PlayerMain : setup::SetupMain);
  std::ofstream(out_dir + "/transcript.txt", std::ios::binary) << outcome.transcript;
  std::ofstream(out_dir + "/exit_code") << outcome.exit_code << '\n';
  if (!written) {
    std::fprintf(stderr, "cannot write the screens into %s\n", out_dir.c_str());
    return 2;
  }
  return 0;
}
