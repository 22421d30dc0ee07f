#include "tools/fli2png/frame_render.h"

#include <optional>
#include <utility>

#include "platform/hosts/headless/headless_host.h"
#include "platform/run_error.h"
#include "playback/flc_player.h"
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
  platform::DacPalette colours{};
  // The colours as converted last, and the DAC they were converted from: most frames leave the
  // DAC alone, and converting all 256 entries for each took as long as decoding the frame.
  std::optional<std::pair<uint32_t, int>> colours_of;
  const playback::FrameObserver observer = [&](uint32_t record_number) {
    ++outcome.frames_shown;
    platform::Machine& machine = pc.machine();
    const std::optional<platform::PictureView> picture = machine.Picture();
    if (!picture) return;
    const std::pair dac{machine.dac_writes(), machine.DacWidth()};
    if (colours_of != dac) {
      colours = machine.ShownColours();
      colours_of = dac;
    }
    const size_t pixel_count =
        static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
    const ShownFrame frame{record_number, std::span<const uint8_t>(picture->pixels, pixel_count),
                           picture->width, picture->height, &colours};
    if (!on_frame(frame)) throw platform::ProgramEnd{kStoppedExitCode, false, {}};
  };
  bool refused = false;
  const platform::HeadlessPc::Outcome run = pc.Run([&] {
    if (playback::IsFlcFile(dos_name)) {
      playback::FlcPlayer player;
      player.frame_observer = observer;
      player.cut_short_observer = [&](uint32_t record_number) {
        outcome.cut_short_at = record_number;
      };
      if (player.Play(dos_name, false) == playback::FlcPlayer::Outcome::Refused) {
        refused = true;
        outcome.error_output = player.refusal();
      }
      return;
    }
    playback::FliPlayer player;
    if (!player.Init()) return;
    player.frame_observer = observer;
    player.cut_short_observer = [&](uint32_t record_number) {
      outcome.cut_short_at = record_number;
    };
    player.Play(dos_name);
    player.Done();
  });
  if (refused) {
    outcome.result = RenderResult::Refused;
    return outcome;
  }
  outcome.error_output = run.error_output;
  if (run.run_time_error) {
    outcome.result = RenderResult::RunError;
    outcome.exit_code = run.exit_code;
  } else if (run.exit_code == kStoppedExitCode) {
    outcome.result = RenderResult::Stopped;
  } else if (run.exit_code != 0) {
    outcome.result = RenderResult::Failed;
  } else if (outcome.cut_short_at != 0) {
    outcome.result = RenderResult::CutShort;
  } else if (outcome.frames_shown == 0) {
    outcome.result = RenderResult::NotPlayed;
  }
  return outcome;
}

}  // namespace fli2png
