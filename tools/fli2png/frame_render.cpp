#include "tools/fli2png/frame_render.h"

#include "platform/hosts/headless/headless_host.h"
#include "platform/run_error.h"
#include "playback/fli_player.h"

namespace fli2png {

namespace {

// Each poll of the virtual clock moves it by a whole BIOS tick, so a frame time of up to a few
// hundred timer units passes in one or two polls of the player's wait.
constexpr uint64_t kClocksPerPoll = 65536;
constexpr int kStoppedExitCode = -1;

}  // namespace

RenderOutcome RenderFrames(const std::string& dos_name, const FrameHandler& on_frame) {
  platform::HeadlessPc pc(kClocksPerPoll);
  RenderOutcome outcome;
  const platform::HeadlessPc::Outcome run = pc.Run([&] {
    playback::FliPlayer player;
    if (!player.Init()) return;
    player.frame_observer = [&](uint32_t record_number) {
      ++outcome.frames_shown;
      const ShownFrame frame{
          record_number,
          std::span<const uint8_t>(pc.machine().FrameBuffer(), platform::kFrameBufferBytes),
          &pc.machine().Dac()};
      if (!on_frame(frame)) throw platform::ProgramEnd{kStoppedExitCode, false, {}};
    };
    player.Play(dos_name);
    player.Done();
  });
  outcome.error_output = run.error_output;
  if (run.run_time_error) {
    outcome.result = RenderResult::RunError;
    outcome.exit_code = run.exit_code;
  } else if (run.exit_code == kStoppedExitCode) {
    outcome.result = RenderResult::Stopped;
  } else if (run.exit_code != 0) {
    outcome.result = RenderResult::Failed;
  } else if (outcome.frames_shown == 0) {
    outcome.result = RenderResult::NotPlayed;
  }
  return outcome;
}

}  // namespace fli2png
