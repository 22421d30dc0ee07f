// A whole once-playback of an arbitrary file on the headless machine, with the system's own
// player. The input is written to one file per process and played; a run-time error ending the
// program (a file cut short) is a normal outcome.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/frame_buffer_guard.h"
#include "platform/hosts/headless/headless_host.h"
#include "playback/fli_player.h"

namespace {

// A whole BIOS tick per poll: even a frame time of seven seconds passes in a few dozen polls.
constexpr uint64_t kClocksPerPoll = 65536;

const std::string& InputPath() {
  static const std::string path =
      "/tmp/pelvano-play-once-fuzz-" + std::to_string(::getpid()) + ".fli";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream file(InputPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file) {
      std::perror("writing the input file");
      std::abort();
    }
  }
  platform::HeadlessPc pc(kClocksPerPoll);
  pc.Run([&] {
    playback::FliPlayer player;
    if (!player.Init()) return;
    player.frame_observer = [&](uint32_t record_number) {
      // Mode 13h cleared the whole window before frame 1.
      fuzz::CheckFrameBufferGuard(pc.machine(), record_number == 1 ? 0 : fuzz::kGuardByte);
      fuzz::ArmFrameBufferGuard(pc.machine());
    };
    player.Play(InputPath());
    player.Done();
  });
  std::remove(InputPath().c_str());  // nothing left in /tmp when the fuzzer ends
  if (pc.machine().blocks_taken() != 0) {
    std::fprintf(stderr, "the frame data buffer was not given back\n");
    std::abort();
  }
  return 0;
}
