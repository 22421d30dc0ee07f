// FLC playback on the headless PC: the writer's FLC files decoded exactly at their own sizes and
// with their 8-bit colours, the word delta's line words, where a frame that breaks a limit stops,
// the records stepped over, the headers refused, looping from frame 2 and the pace in
// milliseconds.
#include "playback/flc_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "playback/flc_frame_decoder.h"
#include "playback/frame_clock.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

using fw::FlcCoding;

struct Picture {
  std::vector<uint8_t> pixels;
  platform::DacPalette colours{};
  int width = 0;
  int height = 0;
  uint8_t mode = 0;
  uint64_t clock = 0;
};

// Plays `file` once (or until a key) and keeps every picture shown.
struct FlcRun {
  explicit FlcRun(PlaybackRig& rig, const std::string& file, bool loop = false) {
    playback::FlcPlayer player;
    player.frame_observer = [&](uint32_t) {
      platform::Machine& machine = rig.pc.machine();
      const auto view = machine.Picture();
      ASSERT_TRUE(view.has_value());
      Picture picture;
      picture.width = view->width;
      picture.height = view->height;
      picture.pixels.assign(view->pixels, view->pixels + static_cast<size_t>(view->width) *
                                                             static_cast<size_t>(view->height));
      for (int i = 0; i < 256; ++i)
        picture.colours[i] = machine.ShownColour(static_cast<uint8_t>(i));
      picture.mode = machine.VideoMode();
      picture.clock = machine.clock().Now();
      pictures.push_back(std::move(picture));
    };
    rig.pc.Run([&] { outcome = player.Play(file, loop); });
    refusal = player.refusal();
  }
  playback::FlcPlayer::Outcome outcome{};
  std::string refusal;
  std::vector<Picture> pictures;
};

fw::Palette256 PaletteOf(int seed) {
  fw::Palette256 palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i ^ seed),
                                       static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>((i * 7 + seed) & 0xFF)};
  }
  return palette;
}

// Boxes that move and change colour over a noisy strip, so that every coding has runs, literals,
// skipped lines and changed last columns to write. The strip's runs of 3 between single pixels
// take a byte run more than 255 packets a line from 512 pixels wide.
std::vector<fw::Picture> MovingBoxes(int width, int height, int count) {
  std::vector<fw::Picture> pictures;
  std::mt19937 random(7);
  fw::Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height), 3);
  for (int k = 0; k < count; ++k) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool box =
            x >= 5 * k && x < 5 * k + width / 3 && y >= 2 * k && y < 2 * k + height / 4;
        const bool noise = y == height / 2 && x % 4 == 0;
        const bool last_column = x == width - 1 && y % 5 == k % 5;
        auto& p =
            picture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        if (box)
          p = static_cast<uint8_t>(40 + k);
        else if (noise)
          p = static_cast<uint8_t>(random() & 0xFF);
        else if (last_column)
          p = static_cast<uint8_t>(200 + k);
      }
    }
    pictures.push_back(picture);
  }
  return pictures;
}

struct Case {
  const char* name;
  int width;
  int height;
  FlcCoding coding;
};

class FlcDecodesExactly : public ::testing::TestWithParam<Case> {};

TEST_P(FlcDecodesExactly, EveryPictureAndColourAsWritten) {
  const Case& c = GetParam();
  const std::vector<fw::Picture> pictures = MovingBoxes(c.width, c.height, 5);
  std::vector<fw::Palette256> palettes;
  for (int k = 0; k < 5; ++k) palettes.push_back(PaletteOf(k < 3 ? 0 : k));
  fw::FlcAnimation animation =
      fw::EncodeFlcAnimation(pictures, palettes, c.width, c.height, 40, c.coding);
  // A prefix record and a thumbnail before frame 1's pixels, and padded chunks, as real files have.
  animation.prefix = fw::FrameOf({fw::RawChunk(0x0010, fw::Bytes(30, 0xEE))});
  animation.frames[0].chunks.insert(animation.frames[0].chunks.begin(),
                                    fw::ThumbnailChunk(10, 16, fw::Bytes(160, 0xCC)));
  for (fw::Chunk& chunk : animation.frames[1].chunks) chunk = fw::PaddedToEven(chunk);

  PlaybackRig rig;
  const FlcRun run(rig, rig.Write(fw::EncodeFlcFile(animation), "anim.flc"));
  ASSERT_EQ(run.outcome, playback::FlcPlayer::Outcome::Played);
  ASSERT_EQ(run.pictures.size(), 6u);  // frames 1 to 5 and the ring frame
  for (size_t k = 0; k < run.pictures.size(); ++k) {
    SCOPED_TRACE("picture " + std::to_string(k + 1));
    const size_t source = k % 5;
    const Picture& shown = run.pictures[k];
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    EXPECT_EQ(shown.mode, c.width == 320 && c.height == 200 ? platform::kModeGraphics320x200
                                                            : platform::kModeLinearGraphics);
    ASSERT_TRUE(shown.pixels == pictures[source]);
    for (size_t i = 0; i < 256; ++i) {
      const fw::Rgb& want = palettes[source][i];
      ASSERT_EQ(shown.colours[i], (std::array<uint8_t, 3>{want.red, want.green, want.blue})) << i;
    }
  }
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlcDecodesExactly,
                         ::testing::Values(Case{"OddWordDelta", 321, 203, FlcCoding::WordDelta},
                                           Case{"WideWordDelta", 640, 480, FlcCoding::WordDelta},
                                           Case{"VgaSizeSmallest", 320, 200, FlcCoding::Smallest},
                                           Case{"OddLineDelta", 321, 203, FlcCoding::LineDelta},
                                           Case{"OddByteRun", 321, 203, FlcCoding::ByteRun},
                                           Case{"WideByteRun", 640, 480, FlcCoding::ByteRun},
                                           Case{"OddCopy", 321, 203, FlcCoding::Copy},
                                           Case{"BlackThenWordDelta", 97, 61,
                                                FlcCoding::BlackThenWordDelta}),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

fw::WordDeltaLine Line(uint16_t skipped_before, std::optional<uint8_t> last_pixel,
                       std::vector<fw::WordDeltaPacket> packets) {
  return fw::WordDeltaLine{
      .skipped_before = skipped_before, .last_pixel = last_pixel, .packets = std::move(packets)};
}

class WordDeltaTest : public ::testing::Test {
 protected:
  WordDeltaTest() : pixels_(7 * 4, 0xAA) {}
  playback::PayloadBytes Apply(const fw::Chunk& chunk) {
    return playback::ApplyWordDelta(chunk.payload, {pixels_.data(), 7, 4});
  }
  uint8_t at(int x, int y) const { return pixels_[static_cast<size_t>(y * 7 + x)]; }
  std::vector<uint8_t> pixels_;
};

TEST_F(WordDeltaTest, LineWordsSkipLinesSetTheLastPixelAndCountPackets) {
  const fw::Chunk chunk = fw::WordDeltaChunk(
      {Line(2, 9,
            {{.skip = 2, .count = 1, .data = {1, 2}}, {.skip = 0, .count = -2, .data = {5, 6}}}),
       Line(0, 8, {})});
  ASSERT_EQ(Apply(chunk), chunk.payload.size());
  for (int x = 0; x < 7; ++x) EXPECT_EQ(at(x, 0), 0xAA);
  const std::vector<uint8_t> row2{0xAA, 0xAA, 1, 2, 5, 6, 5};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(at(x, 2), row2[static_cast<size_t>(x)]) << x;
  // The repeated word ran over the last pixel after it was set, and on into the next row.
  EXPECT_EQ(at(6, 2), 5);
  EXPECT_EQ(at(0, 3), 6);
  EXPECT_EQ(at(6, 3), 8);
  EXPECT_EQ(at(1, 3), 0xAA);
}

TEST_F(WordDeltaTest, StopsWhereAPayloadBreaksALimit) {
  struct Broken {
    const char* what;
    fw::Chunk chunk;
  };
  const std::vector<Broken> broken{
      {"lines skipped past the bottom", fw::WordDeltaChunk({Line(4, {}, {})})},
      {"a copy past the last pixel", fw::WordDeltaChunk({Line(3, {}, {{6, 1, {1, 2}}})})},
      {"a repeat past the last pixel", fw::WordDeltaChunk({Line(3, {}, {{0, -4, {1, 2}}})})},
      {"a copy cut short", fw::RawChunk(7, {1, 0, 1, 0, 0, 3, 1, 2})},
      {"a line count beyond the lines given", fw::RawChunk(7, {2, 0, 0, 0})},
      {"a word of kind 01", fw::RawChunk(7, {1, 0, 0, 0x40})},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(Apply(b.chunk).has_value());
  }
  EXPECT_EQ(Apply(fw::WordDeltaChunk({})), 2u);
}

// The line counts here are wrong on purpose: writers keep only their low 8 bits.
TEST(FlcByteRun, FillsEachLineToTheWidthAndCutsAPacketAtTheLineEnd) {
  std::vector<uint8_t> pixels(5 * 2, 0xAA);
  const playback::PictureTarget picture{pixels.data(), 5, 2};
  // Line 1: count 0, a run of 3 and a literal of 2. Line 2: count 7, a run of 3 and a literal of 3
  // that reaches past the last pixel.
  const std::vector<uint8_t> payload{0, 3, 1, 0xFE, 2, 3, 7, 3, 9, 0xFD, 5, 6, 7};
  EXPECT_EQ(playback::ApplyByteRunToWidth(payload, picture), payload.size());
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 1, 1, 2, 3, 9, 9, 9, 5, 6}));
  // Cut short inside line 2: line 1 stays as decoded.
  std::fill(pixels.begin(), pixels.end(), 0xAA);
  EXPECT_FALSE(playback::ApplyByteRunToWidth(std::span(payload).first(9), picture).has_value());
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 1, 1, 2, 3, 9, 9, 9, 0xAA, 0xAA}));
}

TEST(FlcHeaders, SizesThatCannotBeShownAreRefusedWithAReason) {
  struct Size {
    uint16_t width, height, depth;
    const char* said;
  };
  for (const Size& size :
       {Size{0, 200, 8, "0 x 200"}, Size{320, 0, 8, "320 x 0"}, Size{4097, 10, 8, "4097 x 10"},
        Size{10, 4097, 8, "10 x 4097"}, Size{320, 200, 16, "16 bits"}}) {
    fw::FlcAnimation animation =
        fw::EncodeFlcAnimation({fw::Picture(100, 1)}, {PaletteOf(0)}, 10, 10, 10);
    animation.header.width = size.width;
    animation.header.height = size.height;
    animation.header.depth = size.depth;
    PlaybackRig rig;
    const FlcRun run(rig, rig.Write(fw::EncodeFlcFile(animation), "bad.flc"));
    EXPECT_EQ(run.outcome, playback::FlcPlayer::Outcome::Refused);
    EXPECT_NE(run.refusal.find(size.said), std::string::npos) << run.refusal;
    EXPECT_TRUE(run.pictures.empty());
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  }
  PlaybackRig rig;
  EXPECT_EQ(FlcRun(rig, rig.Write(CountingAnimation(2, 1))).outcome,
            playback::FlcPlayer::Outcome::NotFlc);
  EXPECT_EQ(FlcRun(rig, (rig.folder.path() / "missing.flc").string()).outcome,
            playback::FlcPlayer::Outcome::NotOpened);
}

TEST(FlcPalettes, SixBitPacketsAreWidenedAndEightBitOnesKept) {
  fw::FlcAnimation animation;
  animation.header.width = 4;
  animation.header.height = 1;
  animation.frames.push_back(
      fw::FrameOf({fw::PaletteChunk({{.skip = 0, .colours = {{63, 32, 1}}}}),
                   fw::Palette256Chunk({{.skip = 1, .colours = {{200, 2, 255}}}})}));
  animation.frames.push_back(fw::Frame{});
  PlaybackRig rig;
  const FlcRun run(rig, rig.Write(fw::EncodeFlcFile(animation), "p.flc"));
  ASSERT_EQ(run.pictures.size(), 2u);
  EXPECT_EQ(run.pictures[0].colours[0], (std::array<uint8_t, 3>{255, 130, 4}));
  EXPECT_EQ(run.pictures[0].colours[1], (std::array<uint8_t, 3>{200, 2, 255}));
}

TEST(FlcLooping, GoesOnFromFrameTwoUntilAKeyAndSkipsRecordsThatAreNotFrames) {
  // Frame k shows colour k at pixel 0; a record of another kind between frames 2 and 3.
  std::vector<fw::Picture> pictures;
  for (int k = 1; k <= 3; ++k) pictures.push_back(fw::Picture(16, static_cast<uint8_t>(k)));
  fw::FlcAnimation animation =
      fw::EncodeFlcAnimation(pictures, std::vector<fw::Palette256>(3, PaletteOf(0)), 4, 4, 100);
  fw::Frame other = fw::FrameOf({fw::BlackChunk()});
  other.type_mark = 0xF5FA;
  animation.frames.insert(animation.frames.begin() + 2, other);
  animation.header.frame_count = 3;
  for (const bool zero_offsets : {false, true}) {
    SCOPED_TRACE(zero_offsets ? "offsets 0" : "offsets given");
    animation.header.zero_frame_offsets = zero_offsets;
    PlaybackRig rig(65536);
    rig.pc.host().PressAt(platform::ClocksFromMs(3000), {'x', 0x2D});
    const FlcRun run(rig, rig.Write(fw::EncodeFlcFile(animation), "loop.flc"), true);
    std::vector<int> colours;
    for (const Picture& p : run.pictures) colours.push_back(p.pixels[0]);
    ASSERT_GE(colours.size(), 8u) << ::testing::PrintToString(colours);
    const std::vector<int> start{1, 2, 3, 1, 2, 3, 1};
    EXPECT_EQ(std::vector<int>(colours.begin(), colours.begin() + 7), start);
    EXPECT_TRUE(rig.pc.machine().KeyAvailable());
  }
}

// As with FLI: a file that ends inside a record shows the frames read whole and ends its playback
// there, once or continuous; one shorter than its header is no FLC.
TEST(FlcCutShort, ShowsTheFramesReadWholeAndEndsThePlayback) {
  std::vector<fw::Picture> pictures;
  for (int k = 1; k <= 3; ++k) pictures.push_back(fw::Picture(16, static_cast<uint8_t>(k)));
  fw::Bytes bytes = fw::EncodeFlcFile(
      fw::EncodeFlcAnimation(pictures, std::vector<fw::Palette256>(3, PaletteOf(0)), 4, 4, 10));
  bytes.resize(bytes.size() - 3);  // inside the ring frame
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "continuous" : "once");
    PlaybackRig rig(65536);
    const std::string file = rig.Write(bytes, "cut.flc");
    std::vector<int> colours;
    std::vector<uint32_t> cut_at;
    playback::FlcPlayer::Outcome outcome{};
    const auto run = rig.pc.Run([&] {
      playback::FlcPlayer player;
      player.frame_observer = [&](uint32_t) {
        colours.push_back(rig.pc.machine().Picture()->pixels[0]);
      };
      player.cut_short_observer = [&](uint32_t record) { cut_at.push_back(record); };
      outcome = player.Play(file, loop);
    });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.error_output, "");
    EXPECT_EQ(outcome, playback::FlcPlayer::Outcome::Played);
    EXPECT_EQ(colours, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cut_at, std::vector<uint32_t>{4});
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  }
  PlaybackRig rig;
  EXPECT_EQ(
      FlcRun(rig, rig.Write(fw::Bytes(bytes.begin(), bytes.begin() + 100), "short.flc")).outcome,
      playback::FlcPlayer::Outcome::NotFlc);

  // A record that lacks only the pad byte its Size counts is shown, and the file ends after it.
  fw::FlcAnimation padded =
      fw::EncodeFlcAnimation(pictures, std::vector<fw::Palette256>(3, PaletteOf(0)), 4, 4, 10);
  padded.header.frame_count = 3;
  padded.frames.resize(2);
  padded.frames.back().stated_size =
      static_cast<uint32_t>(fw::EncodeFrame(padded.frames.back()).size() + 1);
  PlaybackRig padded_rig(65536);
  const std::string padded_file = padded_rig.Write(fw::EncodeFlcFile(padded), "padded.flc");
  std::vector<int> colours;
  std::vector<uint32_t> cut_at;
  padded_rig.pc.Run([&] {
    playback::FlcPlayer player;
    player.frame_observer = [&](uint32_t) {
      colours.push_back(padded_rig.pc.machine().Picture()->pixels[0]);
    };
    player.cut_short_observer = [&](uint32_t record) { cut_at.push_back(record); };
    player.Play(padded_file, false);
  });
  EXPECT_EQ(colours, (std::vector<int>{1, 2}));
  EXPECT_EQ(cut_at, std::vector<uint32_t>{3});
}

TEST(FlcPace, MillisecondsBecomeTimerUnitsWithoutDrift) {
  for (const uint32_t ms : {1u, 10u, 33u, 70u, 1000u}) {
    playback::MillisecondFrameTimes times(ms);
    int64_t total = 0;
    for (int i = 0; i < 10000; ++i) total += times.NextUnits();
    const double exact = 10000.0 * ms * 1193182.0 / 256000.0;
    EXPECT_LE(std::abs(static_cast<double>(total) - exact), 1.0) << ms;
  }
  playback::MillisecondFrameTimes month(0xFFFFFFFFu);
  EXPECT_EQ(month.NextUnits(), int32_t{0x1800B0} * 256);
}

// Over 300 frames the pace is the file's to within a unit: neither the wait's overshoot nor a slow
// turn of the host adds up. A turn slower than a frame is not made up for.
TEST(FlcPace, ManyFramesLastTheirTimeAndAStallIsCaughtUpWithinAFrame) {
  struct PaceCase {
    uint32_t ms;
    double stall_frames;  // a turn of the host this long once frame 100 is up
    double extra_frames;  // what the whole playback lasts longer for it
  };
  const PaceCase cases[] = {{10, 0, 0}, {33, 0, 0}, {70, 0, 0}, {33, 0.6, 0}, {33, 2.5, 2.5}};
  constexpr int kFrames = 300;
  std::vector<fw::Picture> pictures;
  for (int k = 0; k < kFrames; ++k) pictures.push_back(fw::Picture(4, static_cast<uint8_t>(k)));
  for (const PaceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + " ms, stall " + std::to_string(c.stall_frames));
    const fw::Bytes file = fw::EncodeFlcFile(fw::EncodeFlcAnimation(
        pictures, std::vector<fw::Palette256>(kFrames, PaletteOf(0)), 2, 2, c.ms));
    PlaybackRig rig(16);
    const double frame_clocks = c.ms * 1193182.0 / 1000.0;
    std::vector<uint64_t> shown_at;
    bool stalled = false;
    rig.pc.host().on_turn = [&](platform::Machine&, platform::TurnReason reason) {
      if (stalled || shown_at.size() != 100 || reason != platform::TurnReason::TimerRead) return;
      stalled = true;
      rig.pc.clock().Advance(static_cast<uint64_t>(c.stall_frames * frame_clocks));
    };
    const std::string name = rig.Write(file, "pace.flc");
    rig.pc.Run([&] {
      playback::FlcPlayer player;
      player.frame_observer = [&](uint32_t) { shown_at.push_back(rig.pc.machine().clock().Now()); };
      player.Play(name, false);
    });
    ASSERT_EQ(shown_at.size(), kFrames + 1u);
    // Frame 1 is up for its time, as every later frame; the ring frame falls due as the last
    // frame's time ends.
    const double lasted = static_cast<double>(shown_at.back() - shown_at[0]);
    const double want = (kFrames + c.extra_frames) * frame_clocks;
    EXPECT_LE(std::abs(lasted - want), 256.0) << lasted / frame_clocks << " frames";
    // Each frame time is whole units, and each wait ends within a unit of its deadline.
    for (size_t k = 102; k < shown_at.size(); ++k) {
      ASSERT_GE(static_cast<double>(shown_at[k] - shown_at[k - 1]), frame_clocks - 2 * 256.0)
          << "picture " << k + 1 << " came early";
    }
  }
}

}  // namespace
}  // namespace playback_test
