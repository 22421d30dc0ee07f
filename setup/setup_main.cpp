#include "setup/setup_main.h"

#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "playback/playback_entries.h"

namespace setup {

namespace {
constexpr const char* kIntroFile = "OXTA.DAT";
constexpr const char* kConfigFile = "PELVANO.CFG";
constexpr const char* kTitleLine = "Pelvano v1.20 Setup Program - (C) 1994 Orrinvale Software";
constexpr const char* kFirstChoiceLine = "Play Type: 1 - Keep Playing Till Key-Pressed";
constexpr const char* kSecondChoiceLine = "           2 - Play Once, then quit";
constexpr size_t kAnswerLength = 1;
}  // namespace

void SetupMain() {
  // A missing intro or a machine that cannot play it is passed over quietly by the entry.
  playback::PlayFliOnce(kIntroFile);

  console::ClearScreen();
  console::WriteLine(kTitleLine);
  console::WriteLine();
  console::WriteLine(kFirstChoiceLine);
  console::WriteLine(kSecondChoiceLine);
  console::Write(":");
  // Written as typed: pelvano itself refuses anything but "1" and "2" at its next start.
  const std::string answer = console::ReadLine(kAnswerLength);

  dos::TextFile config;
  config.Assign(kConfigFile);
  config.Rewrite();
  config.WriteLine(answer);
  config.Close();
}

}  // namespace setup
