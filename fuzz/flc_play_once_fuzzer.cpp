// A whole once-playback of an arbitrary FLC file on the headless machine, as fli2png and direct
// play show one: the header's checks, the walk over prefix and other records, frame 2's offset, a
// file cut short. A 320 x 200 file is drawn in the VGA window (guarded behind the picture as for
// FLI); any other size in the linear frame buffer, a heap block of exactly its size. The playback
// must end quietly: no run-time error, no exit code, the machine back in text mode.
//
// A header whose picture has more than kPixelBudget pixels has its height cut to fit before the
// file is written, so that each run stays quick and small: 4,096 columns are still reached (with
// 256 rows), and 4,096 rows (with at most 256 columns); sides above 4,096 are left as they are,
// to be refused.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/bounded_flc_picture.h"
#include "fuzz/frame_buffer_guard.h"
#include "platform/hosts/headless/headless_host.h"
#include "playback/flc_format.h"
#include "playback/flc_player.h"
#include "playback/fli_format.h"

namespace {

// 256 BIOS ticks per poll: a frame time passes in a few polls, even the longest an FLC header can
// state (waited as one day), so that slow files do not slow the fuzzing.
constexpr uint64_t kClocksPerPoll = uint64_t{65536} * 256;

const std::string& InputPath() {
  static const std::string path =
      "/tmp/pelvano-flc-play-once-fuzz-" + std::to_string(::getpid()) + ".flc";
  return path;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "FLC playback: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    const std::vector<uint8_t> bounded = fuzz::BoundedFlcPicture(data, size);
    std::ofstream file(InputPath(), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bounded.data()),
               static_cast<std::streamsize>(bounded.size()));
    if (!file) {
      std::perror("writing the input file");
      std::abort();
    }
  }
  platform::HeadlessPc pc(kClocksPerPoll);
  playback::FlcPlayer::Outcome played = playback::FlcPlayer::Outcome::NotOpened;
  const platform::HeadlessPc::Outcome run = pc.Run([&] {
    playback::FlcPlayer player;
    player.frame_observer = [&](uint32_t record_number) {
      if (pc.machine().VideoMode() != platform::kModeGraphics320x200) return;
      // Mode 13h cleared the whole window before frame 1.
      fuzz::CheckFrameBufferGuard(pc.machine(), record_number == 1 ? 0 : fuzz::kGuardByte);
      fuzz::ArmFrameBufferGuard(pc.machine());
    };
    played = player.Play(InputPath(), false);
    if (played == playback::FlcPlayer::Outcome::Refused && player.refusal().empty()) {
      Fail("refused without a reason");
    }
    if (played == playback::FlcPlayer::Outcome::Played &&
        pc.machine().VideoMode() != platform::kModeText80x25) {
      Fail("the playback did not go back to text mode");
    }
  });
  std::remove(InputPath().c_str());  // nothing left in /tmp when the fuzzer ends
  if (run.run_time_error || run.exit_code != 0) Fail("the playback ended the program");
  if (played == playback::FlcPlayer::Outcome::NotOpened) Fail("the file was not opened");
  if (pc.machine().InterruptsMasked()) Fail("interrupts left masked");
  return 0;
}
