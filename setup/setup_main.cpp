#include "setup/setup_main.h"

#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/installed_data.h"
#include "platform/run_error.h"
#include "playback/playback_entries.h"

namespace setup {

namespace {
constexpr const char* kIntroFile = "OXTA.DAT";
constexpr const char* kConfigFile = "PELVANO.CFG";
constexpr const char* kTitleLine = "Pelvano v1.20 Setup Program - (C) 1994 Orrinvale Software";
constexpr const char* kFirstChoiceLine = "Play Type: 1 - Keep Playing Till Key-Pressed";
constexpr const char* kSecondChoiceLine = "           2 - Play Once, then quit";
constexpr size_t kAnswerLength = 1;

void EndIfFailed(const dos::TextFile& config, dos::Where where = dos::Where::current()) {
  const int error = dos::IOResult();
  if (error == 0) return;
  const int host_error = config.host_error();
  platform::RunError(error, where,
                     std::string("pelvano-setup: cannot write ") + kConfigFile + ": " +
                         (host_error != 0 ? std::strerror(host_error) : "it is not a regular file"));
}

}  // namespace

void SetupMain() {
  // A missing intro or a machine that cannot play it is passed over quietly by the entry.
  playback::PlayFliOnce(platform::IntroFile(kIntroFile));

  console::ClearScreen();
  console::WriteLine(kTitleLine);
  console::WriteLine();
  console::WriteLine(kFirstChoiceLine);
  console::WriteLine(kSecondChoiceLine);
  console::Write(":");
  // Written as typed: pelvano itself refuses anything but "1" and "2" at its next start.
  const std::string answer = console::ReadLine(kAnswerLength);

  // Each step is checked as usual: a failure ends the program with its run-time error, followed
  // by the cause in plain words. The file services replace PELVANO.CFG only at a Close that
  // succeeds, so a failure leaves the old one as it was.
  dos::TextFile config;
  config.Assign(kConfigFile);
  config.Rewrite(dos::IoCheck::Off);
  EndIfFailed(config);
  config.WriteLine(answer, dos::IoCheck::Off);
  EndIfFailed(config);
  config.Close(dos::IoCheck::Off);
  EndIfFailed(config);
}

}  // namespace setup
