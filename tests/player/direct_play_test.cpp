// pelvano FILE... on the headless machine: which files play, in what order and how long, what
// the keys do during a playback, and what is said about files that cannot be played.
#include "player/direct_play.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "platform/vga_bios_palettes.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyPress;

constexpr KeyPress kEsc{0x1B, 0x01};
constexpr KeyPress kUp{0, 0x48};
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
  void Restart() {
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

// A record that lacks only the pad byte its Size counts is shown, as the players show it: the
// check before playing agrees on where the file ends.
TEST_F(DirectPlayTest, AFrameShortOnlyOfItsPaddingIsShown) {
  using namespace fli_writer;
  const auto short_of_padding = [](uint8_t tag, size_t records) {
    fli_writer::Animation animation;
    animation.header.frame_count = 3;
    animation.frames.push_back(FrameOf({PaletteChunk({PalettePacket{1, {Rgb{tag, 0, 0}}}}),
                                        CopyChunk(Bytes(kPixels, 1))}));
    while (animation.frames.size() < records) {
      animation.frames.push_back(FrameOf({LineDeltaChunk(0, {{LineDeltaPacket::Fill(0, 9, 1)}})}));
    }
    Frame& last = animation.frames.back();
    last.stated_size = static_cast<uint32_t>(EncodeFrame(last).size() + 1);
    return EncodeFile(animation);
  };
  const std::string first = Write("first.fli", short_of_padding(10, 1));
  const std::string second = Write("second.fli", short_of_padding(20, 2));
  const auto outcome = Play({first, second});
  EXPECT_EQ(played_, (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(messages_, (std::vector<std::string>{first + ": the file ends inside frame 2",
                                                 second + ": the file ends inside frame 3"}));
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

TEST_F(DirectPlayTest, AKeyDuringAOncePlaybackEndsItAndQOrEscEndsTheProgram) {
  struct Case {
    KeyPress key;
    std::vector<uint8_t> played;
  };
  const Case cases[] = {
      {Key('x'), {10, 20}}, {kUp, {10, 20}},  {Key(' '), {10, 20}},
      {Key('q'), {10}},     {Key('Q'), {10}}, {kEsc, {10}},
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
    // Ended at the key, not after the first file's three frames of two seconds.
    ASSERT_GE(first_turn_at_.size(), 1u);
    if (c.played.size() == 2) {
      EXPECT_LT(first_turn_at_[1] - first_turn_at_[0], platform::kTimerInputHz);
    }
    EXPECT_FALSE(pc_.machine().KeyAvailable());
  }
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
