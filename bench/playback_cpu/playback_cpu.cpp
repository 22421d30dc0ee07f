// How much processor a playback takes while it waits out its frame times: an animation of about
// ten seconds is played once on the real clock, on a host that presents nothing, and the process's
// CPU time is set against the wall time. Every picture's time on the screen is checked against the
// frame time too, so that a cheap wait cannot pass by missing its deadlines.
//
// Prints the figures; exits 1 when CPU time exceeds the target share of wall time or a
// deadline was missed.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "playback/fli_player.h"
#include "playback/frame_clock.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fw = fli_writer;

constexpr uint16_t kSpeedJiffies = 5;  // 325 timer units, about 69.7 ms a frame
constexpr int kFrames = 143;           // about 10 s
constexpr double kTargetCpuShare = 0.10;
// A picture normally stays longer than its frame time by no more than a poll and a wake-up; a
// busy machine may delay single wake-ups by milliseconds, so the median is what is held to this.
constexpr double kMedianLatenessAllowedMs = 0.5;

class SilentHost final : public platform::Host {
 public:
  void Service(platform::Machine&, platform::TurnReason) override {}
  void Shutdown(platform::Machine&) override {}
};

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A band that moves down the picture and a palette that shifts with it: line deltas of a few
// rows and a small palette chunk in most frames.
fw::Animation MovingBands() {
  std::vector<fw::Picture> pictures;
  std::vector<fw::Palette> palettes;
  for (int k = 0; k < kFrames; ++k) {
    fw::Picture picture(fw::kPixels);
    for (int y = 0; y < fw::kHeight; ++y) {
      const int band = (y + 2 * k) % 40 < 8 ? 1 : 0;
      std::fill_n(picture.begin() + y * fw::kWidth, fw::kWidth,
                  static_cast<uint8_t>(band + (y % 16) * 2));
    }
    pictures.push_back(std::move(picture));
    fw::Palette palette{};
    for (int i = 0; i < 256; ++i) {
      const auto level = static_cast<uint8_t>((i * 2 + (i < 32 ? k : 0)) % 64);
      palette[i] =
          fw::Rgb{level, static_cast<uint8_t>(63 - level), static_cast<uint8_t>(level / 2)};
    }
    palettes.push_back(palette);
  }
  return fw::EncodeAnimation(pictures, palettes, kSpeedJiffies);
}

}  // namespace

int main() {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pelvano-playback-cpu-" + std::to_string(getpid()) + ".fli");
  fw::WriteFile(file, fw::EncodeFile(MovingBands()));

  SilentHost host;
  platform::Machine machine(std::make_unique<platform::RealClock>(), &host);
  platform::InstallMachine(&machine);

  std::vector<double> shown_at_s;
  playback::FliPlayer player;
  if (!player.Init()) return 2;
  player.frame_observer = [&](uint32_t) { shown_at_s.push_back(Seconds(CLOCK_MONOTONIC)); };

  const double wall_start = Seconds(CLOCK_MONOTONIC);
  const double cpu_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  player.Play(file.string());
  const double cpu_s = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start;
  const double wall_s = Seconds(CLOCK_MONOTONIC) - wall_start;
  player.Done();
  platform::InstallMachine(nullptr);
  std::filesystem::remove(file);

  // Pictures 2 to N + 1 each stay one frame time (picture 1 only while picture 2 is read). A time
  // value moves in whole units, so a picture may end up to one unit early. A deadline taken in
  // the last 255 input clocks of a tick period counts from the tick's fraction 0, which the timer
  // reads there, and comes about 255 units early: the frame clock works that way by design, and
  // such pictures are counted apart.
  const double unit_ms = 256.0 * 1000.0 / platform::kTimerInputHz;
  const double frame_ms = playback::JiffiesToUnits(kSpeedJiffies) * unit_ms;
  std::vector<double> lateness_ms;
  int end_of_tick_pictures = 0;
  int early_pictures = 0;
  for (size_t k = 1; k + 1 < shown_at_s.size(); ++k) {
    const double ms = (shown_at_s[k + 1] - shown_at_s[k]) * 1000.0;
    if (ms >= frame_ms - unit_ms) {
      lateness_ms.push_back(std::max(0.0, ms - frame_ms));
    } else if (std::abs(ms - (frame_ms - 255 * unit_ms)) <= 2 * unit_ms) {
      ++end_of_tick_pictures;
    } else {
      ++early_pictures;
    }
  }
  std::sort(lateness_ms.begin(), lateness_ms.end());
  auto quantile = [&](double q) {
    return lateness_ms.empty()
               ? 0.0
               : lateness_ms[static_cast<size_t>(q * static_cast<double>(lateness_ms.size() - 1))];
  };
  const double share = cpu_s / wall_s;
  const bool deadlines_kept = shown_at_s.size() == kFrames + 1u && early_pictures == 0 &&
                              quantile(0.5) <= kMedianLatenessAllowedMs;
  std::printf(
      "pictures %zu  wall %.3f s  cpu %.3f s  cpu/wall %.2f %% (target <= %.0f %%)\n"
      "frame time %.2f ms; pictures later than it by: median %.3f ms, 99th percentile %.3f ms, "
      "most %.3f ms; earlier than one unit: %d (plus %d by the end-of-tick reading)  deadlines "
      "%s\n",
      shown_at_s.size(), wall_s, cpu_s, share * 100.0, kTargetCpuShare * 100.0, frame_ms,
      quantile(0.5), quantile(0.99), quantile(1.0), early_pictures, end_of_tick_pictures,
      deadlines_kept ? "kept" : "MISSED");
  return share <= kTargetCpuShare && deadlines_kept ? 0 : 1;
}
