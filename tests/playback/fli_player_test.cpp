// The two players on the headless PC: the order of records, the frame time to the timer unit,
// keys, the failures that are quiet and those that end the program, and files outside the limits.
#include "playback/fli_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/run_error.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

using Pixels = std::vector<uint8_t>;

constexpr platform::KeyPress kSpace{' ', 0x39};

template <typename Player>
void PlayWith(PlaybackRig& rig, const std::string& file, int16_t* delay_after = nullptr) {
  Player player;
  ASSERT_TRUE(player.Init());
  player.frame_observer = rig.Recorder();
  player.Play(file);
  if (delay_after != nullptr) *delay_after = player.Delay;
  player.Done();
}

TEST(FliPlayerTest, InitTakesTheBufferAndDoneGivesItBack) {
  platform::HeadlessPc pc;
  pc.machine().SetHeapFree(65528);
  playback::FliPlayer player;
  ASSERT_TRUE(player.Init());
  EXPECT_NE(player.Buffer, nullptr);
  EXPECT_EQ(player.Delay, -1);
  EXPECT_EQ(pc.machine().HeapFree(), 0);
  player.SetSpeed(3);
  EXPECT_EQ(player.Delay, 195);
  player.UseFileSpeed();
  EXPECT_EQ(player.Delay, -1);
  player.Done();
  EXPECT_EQ(pc.machine().HeapFree(), 65528);
  EXPECT_EQ(pc.machine().blocks_taken(), 0);

  pc.machine().SetHeapFree(65527);
  playback::FliLoopPlayer short_of_heap;
  EXPECT_FALSE(short_of_heap.Init());
  EXPECT_EQ(pc.machine().blocks_taken(), 0);
}

TEST(FliPlayerTest, OncePlaysFrame1ToTheRingFrameInMode13hThenReturnsToText) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(4, 2));
  int16_t delay = 0;
  PlayWith<playback::FliPlayer>(rig, file, &delay);

  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2, 3, 4, 1}));
  for (size_t k = 0; k < rig.shown.size(); ++k) {
    EXPECT_EQ(rig.shown[k].record, k + 1);
    EXPECT_EQ(rig.shown[k].video_mode, platform::kModeGraphics320x200);
  }
  EXPECT_EQ(delay, 130);
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  EXPECT_EQ(rig.pc.machine().timer_mode(), 2);
  // The text mode set loads the text colours, as the BIOS does.
  EXPECT_EQ(rig.pc.machine().Dac()[0], (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST(FliPlayerTest, FrameCountZeroPlaysTwoRecords) {
  PlaybackRig rig;
  fw::Animation animation = CountingAnimation(3, 1);
  animation.header.frame_count = 0;
  PlayWith<playback::FliPlayer>(rig, rig.Write(animation));
  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2}));
}

TEST(FliPlayerTest, EachFrameTimeCountsFromTheStartOfItsOwnPass) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(5, 10));  // 650 units a frame
  playback::FliPlayer player;
  ASSERT_TRUE(player.Init());
  auto record = rig.Recorder();
  player.frame_observer = [&](uint32_t n) {
    record(n);
    if (n == 3) rig.pc.clock().Advance(2000 * 256);  // record 3 takes long to read and decode
  };
  const uint64_t started = rig.pc.clock().Now();
  player.Play(file);
  const uint64_t ended = rig.pc.clock().Now();
  player.Done();

  ASSERT_EQ(rig.shown.size(), 6u);
  EXPECT_LT(static_cast<double>(rig.shown[0].clock - started) / 256, 2);
  // Frame 1 stays only while frame 2 is read; every later picture for one frame time.
  EXPECT_LT(rig.UnitsBetween(0), 2);
  for (size_t k : {1u, 3u, 4u}) {
    EXPECT_GE(rig.UnitsBetween(k), 650) << k;
    EXPECT_LE(rig.UnitsBetween(k), 652) << k;
  }
  // The late record's wait ends at once, and the next one is not cut short to make up for it.
  EXPECT_GE(rig.UnitsBetween(2), 2000);
  EXPECT_LE(rig.UnitsBetween(2), 2002);
  // The ring frame's picture stays for one frame time before the switch to text mode.
  EXPECT_GE(static_cast<double>(ended - rig.shown[5].clock) / 256, 649);
  EXPECT_LE(static_cast<double>(ended - rig.shown[5].clock) / 256, 652);
}

struct SpeedCase {
  uint16_t speed;
  int16_t delay;
  double min_units;  // between two pictures
  double max_units;
  friend void PrintTo(const SpeedCase& c, std::ostream* os) { *os << "speed " << c.speed; }
};

class SpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedTest, DelayIsThe16BitProductAndTheWaitFollowsIt) {
  PlaybackRig rig;
  int16_t delay = 0;
  PlayWith<playback::FliPlayer>(rig, rig.Write(CountingAnimation(2, GetParam().speed)), &delay);
  EXPECT_EQ(delay, GetParam().delay);
  ASSERT_EQ(rig.shown.size(), 3u);
  EXPECT_GE(rig.UnitsBetween(1), GetParam().min_units);
  EXPECT_LE(rig.UnitsBetween(1), GetParam().max_units);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedTest,
                         ::testing::Values(SpeedCase{0, 0, 0.4, 2},
                                           SpeedCase{504, 32760, 32760, 32762},
                                           SpeedCase{505, -32711, 0, 1.1},
                                           SpeedCase{1009, 49, 49, 51}));

TEST(FliPlayerTest, AnEmptyRecordInTheLoopIsNotDecodedButItsFrameTimeIsWaited) {
  PlaybackRig rig;
  fw::Animation animation = CountingAnimation(3, 5);
  animation.frames[1] = fw::FrameOf({});  // frame 2: a 16-byte record
  animation.frames[1].chunk_count = 1;    // a count that decoding would trip over
  PlayWith<playback::FliPlayer>(rig, rig.Write(animation));
  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 1, 3, 1}));
  EXPECT_GE(rig.UnitsBetween(1), 325);
}

TEST(FliLoopPlayerTest, PlaysFrames2ToTheRingAgainUntilAKeyWaitsAndLeavesTheKey) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(3, 4));
  playback::FliLoopPlayer player;
  ASSERT_TRUE(player.Init());
  auto record = rig.Recorder();
  player.frame_observer = [&](uint32_t n) {
    record(n);
    if (n == 6) rig.pc.machine().PushKey(kSpace);  // pressed while record 6 is on the screen
  };
  player.Play(file);
  const uint64_t ended = rig.pc.clock().Now();
  player.Done();

  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(rig.shown.back().record, 6u);
  EXPECT_GE(static_cast<double>(ended - rig.shown.back().clock) / 256, 259);  // its frame time
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  ASSERT_TRUE(rig.pc.machine().KeyAvailable());
  EXPECT_EQ(rig.pc.machine().PeekKey(), kSpace);
}

TEST(FliLoopPlayerTest, AKeyWaitingAtTheStartShowsFrames1And2) {
  PlaybackRig rig;
  rig.pc.machine().PushKey(kSpace);
  PlayWith<playback::FliLoopPlayer>(rig, rig.Write(CountingAnimation(3, 4)));
  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2}));
  EXPECT_TRUE(rig.pc.machine().KeyAvailable());
}

TEST(FliPlayerTest, OncePlaybackLeavesTypedKeysWaiting) {
  PlaybackRig rig;
  rig.pc.machine().PushKey(kSpace);
  PlayWith<playback::FliPlayer>(rig, rig.Write(CountingAnimation(3, 1)));
  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2, 3, 1}));
  EXPECT_TRUE(rig.pc.machine().KeyAvailable());
}

// Files that cannot be played are passed over with the screen as it was: a missing one, one
// whose magic is wrong, one shorter than its header, and a FIFO (which must not block the open).
TEST(FliPlayerTest, MissingRefusedOrNonRegularFilesAreQuiet) {
  PlaybackRig rig;
  fw::Animation wrong_magic = CountingAnimation(2, 1);
  wrong_magic.header.magic = 0xAF12;
  const std::string refused = rig.Write(wrong_magic, "refused.fli");
  fw::Bytes header_only = fw::EncodeFile(CountingAnimation(2, 1));
  header_only.resize(127);
  const std::string too_short = rig.Write(header_only, "short.fli");
  const std::string fifo = (rig.folder.path() / "fifo.fli").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);

  platform::Machine& machine = rig.pc.machine();
  machine.SetTextCell(true, 0, 0x1F41);
  const auto text_before = std::vector<uint8_t>(machine.ColourText(), machine.ColourText() + 4000);
  for (const std::string& file :
       {rig.folder.path().string() + "/missing.fli", refused, too_short, fifo}) {
    PlayWith<playback::FliPlayer>(rig, file);
    PlayWith<playback::FliLoopPlayer>(rig, file);
    EXPECT_TRUE(rig.shown.empty()) << file;
    EXPECT_EQ(machine.VideoMode(), platform::kModeText80x25);
    EXPECT_EQ(machine.timer_mode(), 3) << "the timer is untouched";
    EXPECT_EQ(machine.dac_writes(), 0u);
    EXPECT_TRUE(std::equal(text_before.begin(), text_before.end(), machine.ColourText()));
    EXPECT_EQ(dos::IOResult(), 0);
  }
}

TEST(FliPlayerTest, AReadOnlyFilePlays) {
  PlaybackRig rig;
  const std::string file = rig.Write(CountingAnimation(2, 1));
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  PlayWith<playback::FliPlayer>(rig, file);
  EXPECT_EQ(rig.Pixel0s(), (Pixels{1, 2, 1}));
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
}

// A file that ends inside a record, or where a record should start, shows the records read whole
// and ends its playback there as after the ring frame: text mode again, the program going on, and
// a continuous playback not starting another pass.
struct CutShortCase {
  const char* name;
  size_t keep_bytes;  // of the counting animation's file; 0: all but the last 3
  bool ring_frame_written;  // else the file ends where the ring frame should start
  std::vector<uint8_t> pixel0s;
  uint32_t cut_at_record;
  friend void PrintTo(const CutShortCase& c, std::ostream* os) { *os << c.name; }
};

class CutShortTest : public ::testing::TestWithParam<CutShortCase> {};

TEST_P(CutShortTest, ShowsTheWholeRecordsAndEndsThePlayback) {
  const CutShortCase& c = GetParam();
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "continuous" : "once");
    PlaybackRig rig;
    fw::Animation animation = CountingAnimation(3, 1);
    if (!c.ring_frame_written) animation.frames.pop_back();
    animation.header.frame_count = 3;
    fw::Bytes bytes = fw::EncodeFile(animation);
    if (c.ring_frame_written) bytes.resize(c.keep_bytes != 0 ? c.keep_bytes : bytes.size() - 3);
    const std::string file = rig.Write(bytes);
    std::vector<uint32_t> cut_at;
    const auto outcome = rig.pc.Run([&] {
      auto play = [&](auto& player) {
        ASSERT_TRUE(player.Init());
        player.frame_observer = rig.Recorder();
        player.cut_short_observer = [&](uint32_t record) { cut_at.push_back(record); };
        player.Play(file);
        EXPECT_FALSE(player.AnimFile.is_open());
        player.Done();
      };
      playback::FliPlayer once;
      playback::FliLoopPlayer continuous;
      loop ? play(continuous) : play(once);
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(outcome.run_time_error);
    EXPECT_EQ(outcome.error_output, "");
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
    EXPECT_EQ(rig.Pixel0s(), c.pixel0s);
    EXPECT_EQ(cut_at, std::vector<uint32_t>{c.cut_at_record});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutShortTest,
    ::testing::Values(CutShortCase{"Frame1HeaderCutOff", 128 + 8, true, {}, 1},
                      CutShortCase{"Frame1DataCutOff", 128 + 16 + 3, true, {}, 1},
                      CutShortCase{"RingFrameCutOff", 0, true, {1, 2, 3}, 4},
                      CutShortCase{"NoRingFrame", 0, false, {1, 2, 3}, 4}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A record whose Size counts one byte more than the file holds (a pad byte its writer never
// wrote), its chunks all there: shown as a whole record, and the file ends at the next one; as the
// ring frame, nothing is missing. One byte of a chunk missing as well: that record is not shown.
TEST(FliPlayerTest, ARecordShortOnlyOfItsPaddingIsShown) {
  struct Case {
    size_t record;  // the last one in the file
    bool chunk_byte_missing;
    std::vector<uint8_t> pixel0s;
    std::vector<uint32_t> cut_at;
  };
  for (const Case& c : {Case{1, false, {1}, {2}}, Case{3, false, {1, 2, 3}, {4}},
                        Case{4, false, {1, 2, 3, 1}, {}}, Case{2, true, {1}, {2}}}) {
    SCOPED_TRACE(c.record);
    PlaybackRig rig;
    fw::Animation animation = CountingAnimation(3, 1);
    animation.frames.resize(c.record);
    fw::Frame& last = animation.frames.back();
    last.stated_size = static_cast<uint32_t>(fw::EncodeFrame(last).size() + 1);
    animation.header.frame_count = 3;
    fw::Bytes bytes = fw::EncodeFile(animation);
    if (c.chunk_byte_missing) bytes.pop_back();
    const std::string file = rig.Write(bytes);
    std::vector<uint32_t> cut_at;
    rig.pc.Run([&] {
      playback::FliPlayer player;
      ASSERT_TRUE(player.Init());
      player.frame_observer = rig.Recorder();
      player.cut_short_observer = [&](uint32_t record) { cut_at.push_back(record); };
      player.Play(file);
      player.Done();
    });
    EXPECT_EQ(rig.Pixel0s(), c.pixel0s);
    EXPECT_EQ(cut_at, c.cut_at);
  }
}

// Records whose data the buffer cannot hold (or whose Size is below 16) end the playback there,
// as if the ring frame had been reached; records that fit are played.
struct RecordSizeCase {
  const char* name;
  uint32_t stated_size;  // of frame 2's record; its bytes are 16 + data_bytes
  uint32_t data_bytes;
  bool played_through;
  friend void PrintTo(const RecordSizeCase& c, std::ostream* os) { *os << c.name; }
};

class RecordSizeTest : public ::testing::TestWithParam<RecordSizeCase> {};

TEST_P(RecordSizeTest, FitsTheBufferOrEndsThePlayback) {
  PlaybackRig rig;
  fw::Animation animation = CountingAnimation(3, 1);
  fw::Frame& frame2 = animation.frames[1];
  const size_t chunk_bytes = fw::EncodeFrame(frame2).size() - 16;
  frame2.trailing.resize(GetParam().data_bytes - chunk_bytes, 0);
  frame2.stated_size = GetParam().stated_size;
  const auto outcome =
      rig.pc.Run([&] { PlayWith<playback::FliPlayer>(rig, rig.Write(animation)); });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
  EXPECT_EQ(rig.Pixel0s(), GetParam().played_through ? (Pixels{1, 2, 3, 1}) : (Pixels{1}));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RecordSizeTest,
    ::testing::Values(RecordSizeCase{"DataFillsTheBuffer", 16 + 65528, 65528, true},
                      RecordSizeCase{"DataOneByteOverTheBuffer", 16 + 65529, 65529, false},
                      RecordSizeCase{"DataOver64KiB", 16 + 65536 + 20, 65556, false},
                      RecordSizeCase{"SizeBelow16", 15, 100, false},
                      RecordSizeCase{"SizeZero", 0, 100, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Frame 1's Size feeds the loop position too; the largest stated sizes must wrap, not overflow.
TEST(FliPlayerTest, AFirstRecordTooLargeForTheBufferEndsThePlaybackQuietly) {
  for (const uint32_t stated_size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    PlaybackRig rig;
    fw::Animation animation = CountingAnimation(2, 1);
    animation.frames[0].stated_size = stated_size;
    const auto outcome =
        rig.pc.Run([&] { PlayWith<playback::FliPlayer>(rig, rig.Write(animation)); });
    EXPECT_EQ(outcome.exit_code, 0) << stated_size;
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25) << stated_size;
    EXPECT_TRUE(rig.Pixel0s().empty()) << stated_size;
  }
}

TEST(FliPlayerTest, FrameCount65535EndsAfterItsRingFrame) {
  PlaybackRig rig(8);
  fw::Animation animation;
  animation.header.speed = 0;
  animation.frames.assign(65536, fw::FrameOf({}));
  animation.frames.push_back(fw::FrameOf({}));  // one more record that must not be read
  animation.header.frame_count = 65535;
  const std::string file = rig.Write(animation);
  size_t records = 0;
  const auto outcome = rig.pc.Run([&] {
    playback::FliPlayer player;
    ASSERT_TRUE(player.Init());
    player.frame_observer = [&](uint32_t) { ++records; };
    player.Play(file);
    player.Done();
  });
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(records, 65536u);
}

}  // namespace
}  // namespace playback_test
