// The web player's core: direct play's frames, frame times and end under a page's commands,
// driven here with a clock of the test's own.
#include "player/controlled_playback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "tools/fli_writer/fli_writer.h"
#include "tools/make_animations/demo_animations.h"

namespace {

// The picture's indices and the colours shown for them.
std::vector<uint8_t> Screen(const platform::Machine& machine) {
  // The picture is used without a check, so a frame must be on the screen before this is called.
  const auto picture = machine.Picture();
  std::vector<uint8_t> screen(
      picture->pixels, picture->pixels + static_cast<size_t>(picture->width) * picture->height);
  // The colours go behind the pixels so that two frames with the same indices but different
  // palettes do not compare equal.
  for (const auto& colour : machine.ShownColours()) {
    screen.insert(screen.end(), colour.begin(), colour.end());
  }
  return screen;
}

std::vector<uint8_t> Waves(uint16_t speed_jiffies = 5) {
  fli_writer::Animation waves = animations::MakeWavesAnimation();
  // Replaces the speed in the header before encoding, so one animation serves for normal playing
  // and for speed 0.
  waves.header.speed = speed_jiffies;
  return fli_writer::EncodeFile(waves);
}

struct Shown {
  uint32_t frame;
  double at_ms;
};

// Plays from `start_ms` as the element does: each call when the last one said; the frames shown
// with their times, until the playback ends or `most` frames were shown.
std::vector<Shown> PlayOut(player::ControlledPlayback& playback, double start_ms, size_t most) {
  std::vector<Shown> shown;
  // The clock is just this number. Advance returns the milliseconds to wait before its next call,
  // or nothing once the playback has ended. Frame 1 is up before the first call, so the list
  // starts with frame 2.
  double now = start_ms;
  playback.Play(now);
  // A looping playback has no end of its own, so `most` is what stops it.
  while (shown.size() < most) {
    bool changed = false;
    const std::optional<double> next = playback.Advance(now, changed);
    if (changed) shown.push_back({playback.frame(), now});
    if (!next) break;
    now += *next;
  }
  return shown;
}

TEST(ControlledPlayback, ShowsEveryFrameAtItsTimeAndEndsAfterTheLastFramesTime) {
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    auto playback = player::ControlledPlayback::Open(Waves(), problem);
    ASSERT_TRUE(playback) << problem;
    const uint32_t frames = playback->frames();
    const double frame_ms = playback->file_frame_ms();
    // 5 * 65 * 256 = 83200 ticks of the 1193182 Hz timer, about 69.73 ms.
    EXPECT_NEAR(frame_ms, 5 * 65 * 256 * 1000.0 / 1193182, 1e-9);
    const std::vector<Shown> shown = PlayOut(*playback, 1000, 1000);
    ASSERT_EQ(shown.size(), frames - 1);  // frames 2 to the last
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].frame, i + 2);
      // Each time is checked against the start and not against the frame before, so small errors
      // that add up over the frames would show.
      EXPECT_NEAR(shown[i].at_ms, 1000 + static_cast<double>(i + 1) * frame_ms, 1e-6)
          << "frame " << i + 2;
    }
    EXPECT_TRUE(playback->ended());
    EXPECT_TRUE(playback->paused());
    EXPECT_EQ(playback->frame(), frames);
    // Set to true so that the call must clear it: after the end nothing changes, however late the
    // clock.
    bool changed = true;
    EXPECT_FALSE(playback->Advance(1e9, changed));
    EXPECT_FALSE(changed);
    // Played again once ended: from frame 1.
    playback->Play(2e9);
    EXPECT_EQ(playback->frame(), 1u);
    EXPECT_FALSE(playback->ended());
  });
}

TEST(ControlledPlayback, LoopsThroughTheRingFrameAndRateDividesTheFrameTime) {
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    auto playback = player::ControlledPlayback::Open(Waves(), problem);
    ASSERT_TRUE(playback) << problem;
    const uint32_t frames = playback->frames();
    playback->SetLoop(true);
    playback->SetRate(2);
    // Two more than the frame count takes the playback over the seam: frames 2 to the last, then
    // 1, 2 and 3.
    const std::vector<Shown> shown = PlayOut(*playback, 0, frames + 2);
    ASSERT_EQ(shown.size(), frames + 2u);
    EXPECT_EQ(shown[frames - 2].frame, frames);
    EXPECT_EQ(shown[frames - 1].frame, 1u);  // the ring frame
    EXPECT_EQ(shown[frames].frame, 2u);
    // At rate 2 a frame of 69.73 ms stays up for 34.86 ms, while file_frame_ms() still tells the
    // file's own time.
    EXPECT_NEAR(shown[1].at_ms - shown[0].at_ms, playback->file_frame_ms() / 2, 1e-6);
    EXPECT_FALSE(playback->ended());
  });
}

TEST(ControlledPlayback, AFrameOfSpeedZeroStaysUpForOneRefresh) {
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    auto playback = player::ControlledPlayback::Open(Waves(0), problem);
    ASSERT_TRUE(playback) << problem;
    const std::vector<Shown> shown = PlayOut(*playback, 0, 5);
    ASSERT_EQ(shown.size(), 5u);
    // One refresh is 16640 timer ticks, about 13.95 ms; without this least time a speed of 0 would
    // give no wait at all.
    const double refresh_ms = 65 * 256 * 1000.0 / 1193182;
    for (size_t i = 1; i < shown.size(); ++i) {
      EXPECT_NEAR(shown[i].at_ms - shown[i - 1].at_ms, refresh_ms, 1e-3);
    }
  });
}

TEST(ControlledPlayback, FramesShorterThanARefreshKeepTheFilesTimeline) {
  using namespace fli_writer;
  constexpr int kFrames = 400;
  std::vector<Picture> pictures;
  // Neighbouring pictures differ, as the index goes round from 0 to 6.
  for (int i = 0; i < kFrames; ++i) pictures.emplace_back(16 * 8, static_cast<uint8_t>(i % 7));
  // 10 ms a frame is less than the 13.95 ms of a refresh. The 4000 ms of the file hold about 287
  // refreshes, so not all 400 frames can be shown.
  const Bytes flc = EncodeFlcFile(
      EncodeFlcAnimation(pictures, std::vector<Palette256>(kFrames, Palette256{}), 16, 8, 10));
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    auto playback = player::ControlledPlayback::Open(flc, problem);
    ASSERT_TRUE(playback) << problem;
    const std::vector<Shown> shown = PlayOut(*playback, 0, kFrames);
    ASSERT_FALSE(shown.empty());
    // Called no more often than once a refresh, it shows the frame due then, skipping between.
    EXPECT_LT(shown.size(), static_cast<size_t>(kFrames - 1));
    const double refresh_ms = 65 * 256 * 1000.0 / 1193182;
    for (const Shown& at : shown) {
      // Frame n is due at (n - 1) * 10 ms and may come up to one refresh late: frame 3 is shown
      // from 20 ms on and before 33.95 ms.
      EXPECT_GE(at.at_ms, (at.frame - 1) * 10.0) << "frame " << at.frame;
      EXPECT_LT(at.at_ms, (at.frame - 1) * 10.0 + refresh_ms) << "frame " << at.frame;
    }
    EXPECT_EQ(shown.back().frame, static_cast<uint32_t>(kFrames));
    EXPECT_TRUE(playback->ended());
  });
}

TEST(ControlledPlayback, ShowFrameShowsThatFrameExactlyEitherWayAndClamps) {
  const std::vector<uint8_t> bytes = Waves();
  std::vector<std::vector<uint8_t>> stepped;  // each frame as a playback reaches it
  {
    // This machine lives only in the inner block, so it is gone before the one that is compared
    // with it starts.
    platform::HeadlessPc pc;
    pc.Run([&] {
      std::string problem;
      auto animation = player::ParseAnimation(bytes, problem);
      ASSERT_TRUE(animation) << problem;
      player::FrameStepper stepper(*animation);
      for (uint32_t frame = 1; frame <= animation->frames; ++frame) {
        // Frame 1 is on the screen once the stepper is made, so the first step is the one to frame
        // 2.
        if (frame > 1) stepper.Advance();
        stepped.push_back(Screen(pc.machine()));
      }
    });
  }
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    auto playback = player::ControlledPlayback::Open(bytes, problem);
    ASSERT_TRUE(playback) << problem;
    const uint32_t last = playback->frames();
    // The order jumps back as well as forward, since a frame holds only changes and going back
    // cannot be done by undoing them. The animation must have at least 40 frames.
    for (const uint32_t frame : {10u, 3u, last, 1u, 40u}) {
      playback->ShowFrame(frame, 0);
      EXPECT_EQ(playback->frame(), frame);
      EXPECT_EQ(Screen(pc.machine()), stepped[frame - 1]) << "frame " << frame;
    }
    playback->ShowFrame(0, 0);
    EXPECT_EQ(playback->frame(), 1u);
    playback->ShowFrame(last + 100, 0);
    EXPECT_EQ(playback->frame(), last);
    const uint32_t poster = playback->MostColourfulFrame();
    EXPECT_GE(poster, 1u);
    EXPECT_LE(poster, last);
  });
}

TEST(ControlledPlayback, TellsWhyAFileCannotBePlayedOrPlaysOnlyInPart) {
  platform::HeadlessPc pc;
  pc.Run([&] {
    std::string problem;
    const std::string text = "These are notes, not an animation.\n";
    EXPECT_FALSE(player::ControlledPlayback::Open({text.begin(), text.end()}, problem));
    EXPECT_EQ(problem, "not an FLI or FLC animation");
    std::vector<uint8_t> waves = Waves();
    // 140 bytes are the 128-byte header and 12 bytes of frame 1's record, less than its 16-byte
    // header.
    std::vector<uint8_t> header_only(waves.begin(), waves.begin() + 140);
    // Cleared so that the message of the call before cannot pass for this one's.
    problem.clear();
    EXPECT_FALSE(player::ControlledPlayback::Open(header_only, problem));
    EXPECT_EQ(problem, "the file ends inside frame 1");
    waves.resize(waves.size() / 2);
    problem.clear();
    auto playback = player::ControlledPlayback::Open(waves, problem);
    ASSERT_TRUE(playback) << problem;
    ASSERT_TRUE(playback->warning());
    // frames() counts only the whole frames here, so the cut is in the one after them. A file with
    // at least one whole frame opens with a warning, where one without any is refused.
    EXPECT_EQ(*playback->warning(),
              "the file ends inside frame " + std::to_string(playback->frames() + 1));
    EXPECT_EQ(playback->animation().cut_short_in_frame, playback->frames() + 1);
  });
}

}  // namespace
