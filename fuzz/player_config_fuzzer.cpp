// The player's start on an arbitrary PELVANO.CFG: the whole program on the headless machine, in a
// folder of its own whose OXTA.DAT is no animation (so the intro passes quietly), with "x" typed
// to leave the menu. The program must end as its first line says: exit code 0 after the menu for
// exactly "1" or "2", else 2 with its message; never a run-time error, never another code.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/hosts/headless/headless_host.h"
#include "player/player_main.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLineLength = 255;

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::perror(path.c_str());
    std::abort();
  }
}

// A folder of the run's own, made before it and removed after it (libFuzzer ends without running
// exit handlers). The program runs with it as the current folder; libFuzzer's own files (the
// corpus, crash inputs) stay where they were named.
fs::path MakeRunFolder() {
  std::string name = (fs::temp_directory_path() / "pelvano-config-fuzz-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    std::perror("making the fuzzer's folder");
    std::abort();
  }
  WriteFile(fs::path(name) / "OXTA.DAT", std::string(128, '\0'));
  return name;
}

// What the file services give as the first line: up to CR, LF or the end-of-file mark 1Ah.
std::string FirstLine(std::string_view bytes) {
  const size_t end = bytes.find_first_of(std::string_view("\r\n\x1a", 3));
  return std::string(bytes.substr(0, std::min(end, kLineLength)));
}

[[noreturn]] void Fail(const char* what, const platform::HeadlessPc::Outcome& outcome) {
  std::fprintf(stderr, "%s: exit code %d%s\n--- standard output:\n%s\n--- standard error:\n%s\n",
               what, outcome.exit_code, outcome.run_time_error ? " (run-time error)" : "",
               outcome.transcript.c_str(), outcome.error_output.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const fs::path folder = MakeRunFolder();
  WriteFile(folder / "PELVANO.CFG", bytes);

  const fs::path fuzzer_folder = fs::current_path();
  fs::current_path(folder);
  platform::HeadlessPc pc;
  pc.host().Type("x");
  const platform::HeadlessPc::Outcome outcome = pc.Run(player::PlayerMain);
  fs::current_path(fuzzer_folder);
  fs::remove_all(folder);

  const std::string line = FirstLine(bytes);
  const bool accepted = line == "1" || line == "2";
  if (outcome.run_time_error) Fail("a run-time error", outcome);
  if (accepted) {
    if (outcome.exit_code != 0) Fail("an accepted configuration did not reach the menu", outcome);
    if (!pc.host().script_empty()) Fail("the menu did not read the key typed", outcome);
  } else {
    if (outcome.exit_code != 2) Fail("a refused configuration did not end with 2", outcome);
    if (outcome.transcript.find("Invalid Config File, Please Run Setup.exe") == std::string::npos)
      Fail("a refused configuration without its message", outcome);
  }
  return 0;
}
