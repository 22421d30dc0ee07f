// pelvano FILE... on the headless machine: which files play, in what order and how long, what
// the keys do during a playback, and what is said about files that cannot be played.
#include "player/direct_play.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/vga_bios_palettes.h"
#include "player/animation_in_memory.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyPress;

constexpr KeyPress kEsc{0x1B, 0x01};
constexpr KeyPress kUp{0, 0x48};
constexpr KeyPress kPageDown{0, 0x51};
constexpr KeyPress kPageUp{0, 0x49};
constexpr KeyPress kHome{0, 0x47};
constexpr KeyPress kEnd{0, 0x4F};
constexpr KeyPress kRight{0, 0x4D};
constexpr KeyPress kLeft{0, 0x4B};
constexpr KeyPress kBackspace{0x08, 0x0E};
constexpr KeyPress Key(char c) { return KeyPress{static_cast<uint8_t>(c), 0}; }

// Each test animation shows one colour all over, its red component telling which file it is.
void WriteAnimation(const fs::path& path, uint8_t tag, uint16_t speed = 2, int frames = 3) {
  using namespace fli_writer;
  Animation animation;
  animation.header.speed = speed;
  const Bytes pixels(kPixels, 1);
  animation.frames.push_back(
      FrameOf({PaletteChunk({PalettePacket{1, {Rgb{tag, 0, 0}}}}), CopyChunk(pixels)}));
  for (int i = 1; i < frames; ++i) animation.frames.push_back(FrameOf({}));
  animation.frames.push_back(FrameOf({}));  // the ring frame
  WriteFile(path, EncodeFile(animation));
}

// Frame k sets colour 1 to (tag, k, 0): the green component tells the frame on the screen. The
// ring frame sets it back to frame 1's; without `ring`, the file ends after its last frame.
fli_writer::Bytes SteppedAnimation(uint8_t tag, int frames, uint16_t speed, bool ring = true) {
  using namespace fli_writer;
  Animation animation;
  animation.header.speed = speed;
  const Bytes pixels(kPixels, 1);
  const auto colour = [tag](int frame) {
    return PaletteChunk({PalettePacket{1, {Rgb{tag, static_cast<uint8_t>(frame), 0}}}});
  };
  animation.frames.push_back(FrameOf({colour(1), CopyChunk(pixels)}));
  for (int k = 2; k <= frames; ++k) animation.frames.push_back(FrameOf({colour(k)}));
  animation.frames.push_back(FrameOf({colour(1)}));
  Bytes bytes = EncodeFile(animation);
  if (!ring) bytes.resize(bytes.size() - EncodeFrame(animation.frames.back()).size());
  return bytes;
}

// The same as an FLC file of any size, `frames` pictures `speed_ms` apart.
fli_writer::Bytes FlcAnimation(uint8_t tag, int width, int height, uint32_t speed_ms = 30,
                               int frames = 3) {
  using namespace fli_writer;
  Palette256 palette{};
  palette[1] = Rgb{tag, 0, 0};
  const Picture picture(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
  return EncodeFlcFile(EncodeFlcAnimation(std::vector<Picture>(frames, picture),
                                          std::vector<Palette256>(frames, palette), width,
                                          height, speed_ms));
}

class DirectPlayTest : public ::testing::Test {
 protected:
  DirectPlayTest() {
    char pattern[] = "/tmp/direct-play-XXXXXX";
    folder_ = mkdtemp(pattern);
    pc_.host().on_turn = [this](platform::Machine& machine, platform::TurnReason) {
      if (!machine.Picture()) return;
      const uint8_t tag = machine.Dac()[1][0];
      if (tag == 0) return;  // frame 1 not yet decoded
      const uint8_t frame = machine.Dac()[1][1];
      if (frames_.empty() || frames_.back().second != frame) {
        frames_.emplace_back(machine.clock().Now(), frame);
      }
      if (played_.empty() || played_.back() != tag) {
        played_.push_back(tag);
        first_turn_at_.push_back(machine.clock().Now());
      }
      last_turn_at_ = machine.clock().Now();
      for (Press& press : presses_) {
        if (!press.done && tag == press.tag &&
            machine.clock().Now() >= first_turn_at_.back() + press.after) {
          machine.PushKey(press.key);
          press.done = true;
        }
      }
    };
  }
  ~DirectPlayTest() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Write(const std::string& name, const fli_writer::Bytes& bytes) {
    fli_writer::WriteFile(folder_ / name, bytes);
    return Path(name);
  }
  std::string Animation(const std::string& name, uint8_t tag, uint16_t speed = 2) {
    WriteAnimation(folder_ / name, tag, speed);
    return Path(name);
  }
  // `key` pressed while the file tagged `tag` plays, `after` clocks into its playback or later.
  void PressWhilePlaying(uint8_t tag, KeyPress key, uint64_t after = 0) {
    presses_.push_back(Press{tag, key, after, false});
  }
  // The frame (the green component of colour 1) on the screen at `clock`.
  int FrameAt(uint64_t clock) const {
    int frame = -1;
    for (const auto& [at, shown] : frames_) {
      if (at > clock) break;
      frame = shown;
    }
    return frame;
  }
  // The distinct frames shown from `from` to `to`.
  std::vector<int> FramesBetween(uint64_t from, uint64_t to) const {
    std::vector<int> shown;
    if (FrameAt(from) >= 0) shown.push_back(FrameAt(from));
    for (const auto& [at, frame] : frames_) {
      if (at > from && at <= to) shown.push_back(frame);
    }
    return shown;
  }
  void Restart() {
    frames_.clear();
    pc_.host().status_lines.clear();
    played_.clear();
    first_turn_at_.clear();
    presses_.clear();
  }

  platform::HeadlessPc::Outcome Play(const std::vector<std::string>& files,
                                     player::DirectPlayOptions options = {}) {
    const auto outcome = pc_.Run([&] { player::DirectPlay(files, options, messages_); });
    EXPECT_EQ(pc_.machine().VideoMode(), platform::kModeText80x25);
    return outcome;
  }

  fs::path folder_;
  platform::HeadlessPc pc_;
  std::vector<uint8_t> played_;  // the tags of the files shown, in order
  std::vector<std::pair<uint64_t, int>> frames_;  // when each frame came on the screen
  std::vector<uint64_t> first_turn_at_;
  uint64_t last_turn_at_ = 0;
  std::vector<std::string> messages_;
  struct Press {
    uint8_t tag;
    KeyPress key;
    uint64_t after;  // clocks after the file's first picture
    bool done;
  };
  std::vector<Press> presses_;
};

TEST_F(DirectPlayTest, PlaysEachFileOnceInOrderAndEndsWithNothingSaid) {
  const auto outcome = Play({Animation("one.fli", 10), Animation("TWO.FLI", 20)});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20}));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(outcome.transcript, "");
  EXPECT_EQ(outcome.error_output, "");
}

// Each file starts from the palette the mode set loads, not from the colours of the one before.
TEST_F(DirectPlayTest, AFileStartsFromTheVgaDefaultPaletteWhateverTheOneBeforeSet) {
  using namespace fli_writer;
  const Bytes pixels(kPixels, 1);
  fli_writer::Animation all_grey;
  all_grey.frames = {FrameOf({PaletteChunk({{0, std::vector<Rgb>(256, Rgb{9, 9, 9})}}),
                              CopyChunk(pixels)}),
                     FrameOf({})};
  fli_writer::Animation sixteen;
  sixteen.frames = {FrameOf({PaletteChunk({{0, std::vector<Rgb>(16, Rgb{20, 0, 0})}}),
                             CopyChunk(pixels)}),
                    FrameOf({})};
  std::optional<platform::DacPalette> second_shows;
  pc_.host().on_turn = [&](platform::Machine& machine, platform::TurnReason) {
    if (machine.Picture() && machine.Dac()[1][0] == 20 && !second_shows) {
      second_shows = machine.Dac();
    }
  };
  const auto outcome = Play({Write("grey.fli", EncodeFile(all_grey)),
                             Write("sixteen.fli", EncodeFile(sixteen))});
  EXPECT_EQ(outcome.exit_code, 0);
  ASSERT_TRUE(second_shows);
  for (size_t i = 16; i < 256; ++i) {
    ASSERT_EQ((*second_shows)[i], platform::VgaDefaultPalette()[i]) << "entry " << i;
  }
}

// A record that lacks only the pad byte its Size counts is shown, as the players show it, and
// the file ends at the next record: inside a frame, or where only the ring frame is missing,
// which is whole. One byte of a chunk missing as well: that record is not shown.
TEST_F(DirectPlayTest, AFrameShortOnlyOfItsPaddingIsShown) {
  using namespace fli_writer;
  const auto short_of_padding = [](uint8_t tag, size_t records, bool chunk_byte_missing) {
    fli_writer::Animation animation;
    animation.header.frame_count = 3;
    animation.frames.push_back(FrameOf({PaletteChunk({PalettePacket{1, {Rgb{tag, 0, 0}}}}),
                                        CopyChunk(Bytes(kPixels, 1))}));
    while (animation.frames.size() < records) {
      animation.frames.push_back(FrameOf({LineDeltaChunk(0, {{LineDeltaPacket::Fill(0, 9, 1)}})}));
    }
    Frame& last = animation.frames.back();
    last.stated_size = static_cast<uint32_t>(EncodeFrame(last).size() + 1);
    Bytes bytes = EncodeFile(animation);
    if (chunk_byte_missing) bytes.pop_back();
    return bytes;
  };
  const std::string first = Write("first.fli", short_of_padding(10, 1, false));
  const std::string second = Write("second.fli", short_of_padding(20, 2, false));
  const std::string last = Write("last.fli", short_of_padding(30, 3, false));
  const std::string ring = Write("ring.fli", short_of_padding(40, 4, false));
  const std::string broken = Write("broken.fli", short_of_padding(50, 2, true));
  const auto outcome = Play({first, second, last, ring, broken});
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(messages_, (std::vector<std::string>{first + ": the file ends inside frame 2",
                                                 second + ": the file ends inside frame 3",
                                                 broken + ": the file ends inside frame 2"}));
}

// In an FLC, by the FLC players' measure of its chunks.
TEST(AnimationInMemory, AnFlcFrameShortOnlyOfItsPaddingIsShown) {
  using namespace fli_writer;
  const std::vector<Picture> pictures = {Picture(16, 1), Picture(16, 2), Picture(16, 3)};
  fli_writer::FlcAnimation animation =
      EncodeFlcAnimation(pictures, std::vector<Palette256>(3, Palette256{}), 4, 4, 10);
  animation.header.frame_count = 3;
  animation.frames.resize(2);
  Frame& last = animation.frames.back();
  last.stated_size = static_cast<uint32_t>(EncodeFrame(last).size() + 1);
  Bytes bytes = EncodeFlcFile(animation);
  std::string problem;
  std::optional<player::AnimationInMemory> parsed = player::ParseAnimation(bytes, problem);
  ASSERT_TRUE(parsed) << problem;
  EXPECT_EQ(parsed->records.size(), 2u);
  EXPECT_EQ(parsed->cut_short_in_frame, 3u);
  bytes.pop_back();  // a byte of a chunk missing as well
  parsed = player::ParseAnimation(bytes, problem);
  ASSERT_TRUE(parsed) << problem;
  EXPECT_EQ(parsed->records.size(), 1u);
  EXPECT_EQ(parsed->cut_short_in_frame, 2u);
}

TEST_F(DirectPlayTest, TakesThePathAsGivenWithoutDosNameMapping) {
  // A backslash is a folder separator to DOS names and a plain character here; a name in other
  // letters' case is another file.
  const std::string odd = Animation("my anim\\one.FLI", 10);
  Animation("My Anim\\One.fli", 20);
  const auto outcome = Play({odd, Path("my anim\\one.fli")});
  EXPECT_EQ(played_, (std::vector<uint8_t>{10}));
  EXPECT_EQ(outcome.exit_code, player::kExitFileNotPlayed);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], Path("my anim\\one.fli") + ": No such file or directory");
}

TEST_F(DirectPlayTest, NamesEveryFileThatCannotBePlayedAndGoesOnWithTheNext) {
  fli_writer::WriteFile(folder_ / "text.fli", fli_writer::Bytes(300, 'x'));
  fs::create_directory(folder_ / "folder.fli");
  // The header and a frame 1 record that says it is longer than the file.
  fli_writer::Animation cut;
  cut.frames = {fli_writer::FrameOf({fli_writer::BlackChunk()}), fli_writer::FrameOf({})};
  fli_writer::Bytes cut_bytes = fli_writer::EncodeFile(cut);
  cut_bytes.resize(128 + 10);
  fli_writer::WriteFile(folder_ / "cut.fli", cut_bytes);
  ASSERT_EQ(mkfifo(Path("pipe.fli").c_str(), 0600), 0);

  const auto outcome =
      Play({Path("missing.fli"), Animation("good.fli", 10), Path("text.fli"), Path("folder.fli"),
            Path("cut.fli"), Path("pipe.fli"), Animation("last.fli", 20)});
  EXPECT_EQ(outcome.exit_code, player::kExitFileNotPlayed);
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           Path("missing.fli") + ": No such file or directory",
                           Path("text.fli") + ": not an FLI or FLC animation",
                           Path("folder.fli") + ": it is a folder",
                           Path("cut.fli") + ": the file ends inside frame 1",
                           Path("pipe.fli") + ": not a regular file",
                       }));
}

TEST_F(DirectPlayTest, NextFileKeysEndAPlaybackQOrEscEndTheProgramOtherKeysDoNothing) {
  struct Case {
    KeyPress key;
    std::vector<uint8_t> played;
    bool cut_short;  // the first file did not play to its end
  };
  const Case cases[] = {
      {Key('n'), {10, 20}, true},   {Key('N'), {10, 20}, true}, {Key('\r'), {10, 20}, true},
      {kPageDown, {10, 20}, true},  {Key('q'), {10}, true},     {Key('Q'), {10}, true},
      {kEsc, {10}, true},           {Key('x'), {10, 20}, false}, {kUp, {10, 20}, false},
  };
  // Speed 50: about two seconds a frame, so the key comes long before the playback's end.
  const std::string first = Animation("first.fli", 10, 50);
  const std::string second = Animation("second.fli", 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "key " << int{c.key.character} << "/" << int{c.key.scan_code});
    Restart();
    PressWhilePlaying(10, c.key);
    const auto outcome = Play({first, second});
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(played_, c.played);
    ASSERT_GE(first_turn_at_.size(), 1u);
    if (c.played.size() == 2) {
      const uint64_t first_lasted = first_turn_at_[1] - first_turn_at_[0];
      // Three frames of 50 jiffies after frame 1, or ended at the key.
      EXPECT_EQ(first_lasted < platform::kTimerInputHz, c.cut_short) << first_lasted;
    }
    EXPECT_FALSE(pc_.machine().KeyAvailable());
  }
}

constexpr uint64_t kSecond = platform::kTimerInputHz;

TEST_F(DirectPlayTest, SpaceHoldsThePictureAndTheStepKeysShowTheNextAndPreviousFrames) {
  // Ten frames of 10 jiffies (0.14 s) each, looping.
  const std::string file = Write("steps.fli", SteppedAnimation(10, 10, 10));
  platform::HeadlessHost& host = pc_.host();
  host.PressAt(kSecond / 2, Key(' '));
  host.PressAt(2 * kSecond, Key('.'));
  host.PressAt(5 * kSecond / 2, Key(','));
  host.PressAt(3 * kSecond, Key(','));
  host.PressAt(7 * kSecond / 2, kHome);
  host.PressAt(4 * kSecond, kEnd);
  host.PressAt(9 * kSecond / 2, Key('.'));  // from the last frame, looping: frame 1
  host.PressAt(5 * kSecond, Key(','));      // and back: the last frame
  host.PressAt(11 * kSecond / 2, Key(' '));
  host.PressAt(7 * kSecond, Key('q'));
  const auto outcome = Play({file}, {.loop = true, .speed_jiffies = std::nullopt});
  EXPECT_EQ(outcome.exit_code, 0);
  const int paused_at = FrameAt(kSecond / 2 + kSecond / 10);
  ASSERT_GE(paused_at, 2);
  ASSERT_LE(paused_at, 9);
  EXPECT_EQ(FramesBetween(kSecond / 2 + kSecond / 10, 2 * kSecond - 1), std::vector{paused_at});
  EXPECT_EQ(FrameAt(2 * kSecond + kSecond / 10), paused_at + 1);
  EXPECT_EQ(FrameAt(5 * kSecond / 2 + kSecond / 10), paused_at);
  EXPECT_EQ(FrameAt(3 * kSecond + kSecond / 10), paused_at - 1);
  EXPECT_EQ(FrameAt(7 * kSecond / 2 + kSecond / 10), 1);
  EXPECT_EQ(FrameAt(4 * kSecond + kSecond / 10), 10);
  EXPECT_EQ(FrameAt(9 * kSecond / 2 + kSecond / 10), 1);
  EXPECT_EQ(FrameAt(5 * kSecond + kSecond / 10), 10);
  // Going on from the last frame: frame 1 a frame time later, not a rush of frames.
  EXPECT_EQ(FrameAt(11 * kSecond / 2 + kSecond / 20), 10);
  EXPECT_EQ(FramesBetween(11 * kSecond / 2, 6 * kSecond).size(), 4u);
  // The status line came with the pause and says where the picture is.
  const auto& lines = host.status_lines;
  const std::string paused_line = "frame " + std::to_string(paused_at) + " / 10  ";
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& line) {
                           return line.find(paused_line) != std::string::npos &&
                                  line.find("paused  looping") != std::string::npos;
                         }),
            lines.end());
  EXPECT_EQ(lines.back(), "");
}

TEST_F(DirectPlayTest, SeekKeysMoveFiveSecondsClampedOrWrappedWithLoop) {
  // 100 frames of 7 jiffies (97.6 ms): 5 seconds are 51 frames.
  const std::string file = Write("long.fli", SteppedAnimation(10, 100, 7));
  struct Case {
    bool loop;
    std::vector<KeyPress> keys;  // after a pause on frame 1
    int frame;
  };
  const Case cases[] = {
      {false, {kRight}, 52},          {false, {kRight, kRight}, 100},
      {false, {kRight, kLeft}, 1},    {false, {kLeft}, 1},
      {true, {kRight, kRight}, 3},    {true, {kLeft}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", " << c.keys.size() << " keys");
    Restart();
    const uint64_t start = pc_.machine().clock().Now();
    pc_.host().PressAt(start, kHome);
    pc_.host().PressAt(start + 1, Key(' '));
    uint64_t at = start + kSecond;
    for (const KeyPress key : c.keys) pc_.host().PressAt(at += kSecond / 4, key);
    pc_.host().PressAt(at + kSecond, Key('q'));
    Play({file}, {.loop = c.loop, .speed_jiffies = std::nullopt});
    EXPECT_EQ(FrameAt(at + kSecond / 2), c.frame);
  }
}

TEST_F(DirectPlayTest, SpeedKeysChangeTheFrameRateTheStatusLineTells) {
  // 7 jiffies: 10.2 frames a second, and a frame time of 1820 timer units.
  const std::string file = Write("pace.fli", SteppedAnimation(10, 200, 7));
  platform::HeadlessHost& host = pc_.host();
  host.PressAt(kSecond / 10, Key('i'));
  host.PressAt(kSecond, Key(']'));
  host.PressAt(2 * kSecond, Key(']'));
  host.PressAt(3 * kSecond, Key('['));
  host.PressAt(4 * kSecond, Key('['));
  host.PressAt(5 * kSecond, Key('['));
  host.PressAt(6 * kSecond, kBackspace);
  host.PressAt(7 * kSecond, Key('l'));
  host.PressAt(8 * kSecond, Key('i'));
  host.PressAt(9 * kSecond, Key('q'));
  Play({file});
  std::vector<std::string> paces;  // the pace each status line tells, once each
  for (const std::string& line : host.status_lines) {
    const size_t fps = line.find(" fps");
    if (fps == std::string::npos) continue;
    std::string pace = line.substr(line.rfind("  ", fps) + 2);
    pace = pace.substr(0, pace.find("  "));
    if (line.find("looping") != std::string::npos) pace += " looping";
    if (paces.empty() || paces.back() != pace) paces.push_back(pace);
  }
  EXPECT_EQ(paces, (std::vector<std::string>{"10.2 fps", "12.8 fps (x1.25)", "16.0 fps (x1.56)",
                                              "12.8 fps (x1.25)", "10.2 fps", "8.2 fps (x0.80)",
                                              "10.2 fps", "10.2 fps looping"}));
  EXPECT_EQ(host.status_lines.back(), "");
  // The frames came at that pace: in the second at x1.56 about 16 of them.
  const size_t fast = FramesBetween(2 * kSecond + kSecond / 10, 3 * kSecond).size();
  EXPECT_GE(fast, 13u);
  EXPECT_LE(fast, 16u);
}

// Speed 0 plays at one frame a refresh (65 timer units, 13.95 ms), and is told, sped and seeked
// as such.
TEST_F(DirectPlayTest, SpeedZeroIsToldSpedAndSeekedAsTheRefreshAFrameItPlaysAt) {
  const std::string file = Write("zero.fli", SteppedAnimation(10, 200, 0));
  platform::HeadlessHost& host = pc_.host();
  host.PressAt(kSecond / 10, Key('i'));
  host.PressAt(kSecond / 5, Key(' '));
  host.PressAt(2 * kSecond / 5, kRight);
  host.PressAt(3 * kSecond / 5, Key(']'));
  host.PressAt(4 * kSecond / 5, Key('q'));
  Play({file}, {.loop = true, .speed_jiffies = std::nullopt});
  const int paused_at = FrameAt(3 * kSecond / 10);
  // A fifth of a second: 14 frames or so.
  EXPECT_GE(paused_at, 12);
  EXPECT_LE(paused_at, 16);
  // 5 s are 359 frames of 13.95 ms, round the loop of 200.
  EXPECT_EQ(FrameAt(kSecond / 2), (paused_at - 1 + 359) % 200 + 1);
  const std::string length = " / 0:02.8  ";  // 200 frames
  std::vector<std::string> paces;
  for (const std::string& line : host.status_lines) {
    EXPECT_EQ(line.find("no wait"), std::string::npos) << line;
    if (line.empty()) continue;
    EXPECT_NE(line.find(length), std::string::npos) << line;
    std::string pace = line.substr(line.find(length) + length.size());
    pace = pace.substr(0, pace.find("  "));
    if (paces.empty() || paces.back() != pace) paces.push_back(pace);
  }
  EXPECT_EQ(paces, (std::vector<std::string>{"71.7 fps", "89.6 fps (x1.25)"}));
  // The time told moved with the seek.
  const std::string after_seek = "frame " + std::to_string(FrameAt(kSecond / 2)) + " / 200  ";
  bool told = false;
  for (const std::string& line : host.status_lines) told |= line.find(after_seek) != std::string::npos;
  EXPECT_TRUE(told) << after_seek;
}

// A GIF of 30 frames a second made into an FLC: 400 frames of 10 ms last 4.0 s, not one refresh
// each.
TEST_F(DirectPlayTest, FramesShorterThanARefreshKeepTheirTime) {
  const std::string file = Write("fast.flc", FlcAnimation(30, 32, 20, 10, 400));
  Play({file});
  const double lasted = static_cast<double>(last_turn_at_ - first_turn_at_.at(0));
  EXPECT_NEAR(lasted, 4.0 * kSecond, 65 * 256) << lasted / kSecond << " s";
}

TEST_F(DirectPlayTest, AFileWithoutItsRingFrameIsWholeAndLoopsFromFrameOne) {
  const std::string file = Write("no-ring.fli", SteppedAnimation(10, 5, 2, false));
  pc_.host().PressAt(kSecond, Key('q'));
  const auto outcome = Play({file}, {.loop = true, .speed_jiffies = std::nullopt});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(messages_.empty()) << messages_.front();
  // Five frames of 2 jiffies a pass: about seven passes in the second, each from frame 1.
  const std::vector<int> shown = FramesBetween(0, kSecond);
  ASSERT_GE(shown.size(), 20u);
  for (size_t i = 1; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i], shown[i - 1] == 5 ? 1 : shown[i - 1] + 1) << i;
  }
  // Once: the five frames, and the end.
  Restart();
  EXPECT_EQ(Play({file}).exit_code, 0);
  EXPECT_EQ(FramesBetween(0, 10 * kSecond), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(DirectPlayTest, PreviousAndNextFilesTheListAgainAndADroppedFile) {
  const std::string one = Animation("one.fli", 10, 50);
  const std::string two = Animation("two.fli", 20, 50);
  const std::string dropped = Animation("dropped.fli", 30, 50);
  PressWhilePlaying(10, Key('n'));
  PressWhilePlaying(20, Key('p'));
  presses_.push_back(Press{10, Key('n'), kSecond, false});
  presses_.push_back(Press{20, kPageUp, kSecond, false});
  presses_.push_back(Press{10, Key('q'), 2 * kSecond, false});
  Play({one, two}, {.loop = false, .speed_jiffies = std::nullopt, .loop_list = true});
  // n, p, n after a second, PgUp after a second, q two seconds into the third playing of one.
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20, 10, 20, 10}));

  Restart();
  pc_.host().dropped_files.push_back(dropped);
  PressWhilePlaying(30, Key('p'));
  PressWhilePlaying(10, Key('q'), kSecond);
  const auto outcome = Play({one, two});
  EXPECT_EQ(outcome.exit_code, 0);
  // Dropped during the first file: played at once, then p goes back to the one before it.
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 30, 10}));
}

TEST_F(DirectPlayTest, LoopKeepsPlayingUntilAKeyThenGoesOnOrEnds) {
  const std::string first = Animation("first.fli", 10);
  const std::string second = Animation("second.fli", 20);
  const std::string third = Animation("third.fli", 30);
  const player::DirectPlayOptions loop{.loop = true, .speed_jiffies = std::nullopt};
  // Three frames of 2 jiffies are one pass of about 0.1 s; the key comes after about ten.
  const uint64_t later = platform::kTimerInputHz;
  PressWhilePlaying(10, Key('n'), later);
  PressWhilePlaying(20, kEsc, later);
  auto outcome = Play({first, second, third}, loop);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20}));
  ASSERT_EQ(first_turn_at_.size(), 2u);
  EXPECT_GE(first_turn_at_[1] - first_turn_at_[0], later);
  EXPECT_FALSE(pc_.machine().KeyAvailable());
}

TEST_F(DirectPlayTest, SpeedReplacesTheFilesOwnFrameTime) {
  const std::string file = Animation("slow.fli", 10, 20);
  auto duration = [&](player::DirectPlayOptions options) {
    Restart();
    Play({file}, options);
    return last_turn_at_ - first_turn_at_.at(0);
  };
  // Three frame times after frame 1, each jiffies x 65 timer units of 256 input clocks.
  const auto expected = [](uint64_t jiffies) { return 3 * jiffies * 65 * 256; };
  const uint64_t own = duration({});
  const uint64_t given = duration({.loop = false, .speed_jiffies = 4});
  EXPECT_NEAR(static_cast<double>(own), static_cast<double>(expected(20)), 0.05 * expected(20));
  EXPECT_NEAR(static_cast<double>(given), static_cast<double>(expected(4)), 0.05 * expected(4));
}

TEST_F(DirectPlayTest, PlaysFlcFilesOfAnySizeBesideFliFiles) {
  const std::string small = Write("small.flc", FlcAnimation(30, 64, 48));
  const std::string vga = Write("vga.flc", FlcAnimation(40, 320, 200));
  const std::string wide = Write("wide.flc", FlcAnimation(50, 801, 600));
  const auto outcome = Play({small, Animation("one.fli", 10), vga, wide});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(played_, (std::vector<uint8_t>{30, 10, 40, 50}));
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

TEST_F(DirectPlayTest, FlcFilesTakeTheKeysSpeedAndLoopAsFliFilesDo) {
  // Frames a second apart: a key ends the once-playback long before its end.
  const std::string slow = Write("slow.flc", FlcAnimation(30, 100, 80, 1000));
  const std::string next = Write("next.flc", FlcAnimation(40, 100, 80));
  PressWhilePlaying(30, Key('n'));
  Play({slow, next});
  EXPECT_EQ(played_, (std::vector<uint8_t>{30, 40}));
  ASSERT_EQ(first_turn_at_.size(), 2u);
  EXPECT_LT(first_turn_at_[1] - first_turn_at_[0], platform::kTimerInputHz / 2);

  // --speed 4 instead of the file's second: three frame times of 4 x 65 timer units.
  Restart();
  Play({slow}, {.loop = false, .speed_jiffies = 4});
  const double expected = 3.0 * 4 * 65 * 256;
  EXPECT_NEAR(static_cast<double>(last_turn_at_ - first_turn_at_.at(0)), expected, 0.05 * expected);

  Restart();
  PressWhilePlaying(40, kEsc, platform::kTimerInputHz);
  const auto outcome = Play({next, slow}, {.loop = true, .speed_jiffies = std::nullopt});
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(played_, (std::vector<uint8_t>{40}));
  EXPECT_GE(last_turn_at_ - first_turn_at_.at(0), platform::kTimerInputHz);
  EXPECT_FALSE(pc_.machine().KeyAvailable());
}

TEST_F(DirectPlayTest, NamesFlcFilesItCannotShowOrThatEndEarly) {
  fli_writer::FlcAnimation deep = fli_writer::EncodeFlcAnimation(
      {fli_writer::Picture(16, 1)}, {fli_writer::Palette256{}}, 4, 4, 30);
  deep.header.depth = 16;
  fli_writer::Bytes cut = FlcAnimation(30, 64, 48);
  // The unchanged pictures are empty 16-byte records: this cuts off the ring frame and the end of
  // frame 3.
  cut.resize(cut.size() - 20);
  fli_writer::Bytes cut_in_first = FlcAnimation(40, 64, 48);
  cut_in_first.resize(128 + 100);
  const auto outcome = Play({Write("deep.flc", fli_writer::EncodeFlcFile(deep)),
                             Write("cut.flc", cut), Write("first.flc", cut_in_first),
                             Animation("last.fli", 10)});
  EXPECT_EQ(outcome.exit_code, player::kExitFileNotPlayed);
  EXPECT_EQ(played_, (std::vector<uint8_t>{30, 10}));
  EXPECT_EQ(messages_, (std::vector<std::string>{
                           Path("deep.flc") + ": its pixels are 16 bits deep; 8 are shown",
                           Path("cut.flc") + ": the file ends inside frame 3",
                           Path("first.flc") + ": the file ends inside frame 1",
                       }));
}

}  // namespace
