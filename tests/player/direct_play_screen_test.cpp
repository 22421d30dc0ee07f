// What direct play hands the host to show beside the picture (the status line across files and
// widths, the messages, the keys help), the keys that act on what is shown (Esc, s) and the
// end the person asks for through the host (a closed window), on the headless machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "player/direct_play.h"
#include "player/frame_snapshot.h"
#include "player/status_line.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyPress;

// A key press is its character and its scan code. Keys without a character, such as the right
// arrow, have 0 for the first, and Key() leaves the scan code 0.
constexpr KeyPress kEsc{0x1B, 0x01};
constexpr KeyPress kRight{0, 0x4D};
constexpr KeyPress kBackspace{0x08, 0x0E};
constexpr KeyPress Key(char c) { return KeyPress{static_cast<uint8_t>(c), 0}; }
// Times are in ticks of the timer input, so this is one second on the machine's clock.
constexpr uint64_t kSecond = platform::kTimerInputHz;

// Frame k sets colour 1's green to k: the frame on the screen.
fli_writer::Bytes Stepped(int frames, uint16_t speed) {
  using namespace fli_writer;
  Animation animation;
  animation.header.speed = speed;
  const Bytes pixels(kPixels, 1);
  // Only the green part carries the frame number, and the tests read it back as Dac()[1][1]. At
  // the default speed they read it in the first second, when about 11 frames at most have been
  // shown.
  const auto colour = [](int frame) {
    return PaletteChunk({PalettePacket{1, {Rgb{9, static_cast<uint8_t>(frame), 0}}}});
  };
  // Frame 1 fills the picture with index 1. The later frames change only that colour, so each
  // stays small.
  animation.frames.push_back(FrameOf({colour(1), CopyChunk(pixels)}));
  for (int k = 2; k <= frames; ++k) animation.frames.push_back(FrameOf({colour(k)}));
  animation.frames.push_back(FrameOf({colour(1)}));
  return EncodeFile(animation);
}

// The number of lines the keys help must have; a line added to the help or taken from it needs a
// change here too.
size_t KeysHelpLines() { return 13; }

class DirectPlayScreenTest : public ::testing::Test {
 protected:
  DirectPlayScreenTest() {
    // mkdtemp writes the chosen name over the X's, so this has to be an array that can be changed.
    char pattern[] = "/tmp/direct-play-screen-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  ~DirectPlayScreenTest() override { fs::remove_all(folder_); }

  // The default 7 jiffies are 97.6 ms a frame, 10.2 a second. 200 frames last about 19.5 seconds,
  // longer than any of the key presses below are spread.
  std::string Write(const std::string& name, int frames = 200, uint16_t speed = 7) {
    fli_writer::WriteFile(folder_ / name, Stepped(frames, speed));
    return (folder_ / name).string();
  }
  platform::HeadlessPc::Outcome Play(const std::vector<std::string>& files,
                                     player::DirectPlayOptions options = {}) {
    // Runs direct play to its end on the test's machine. Keys and the turn hook must be set on the
    // host before this call, since it returns only when the playing is over.
    return pc_.Run([&] { player::DirectPlay(files, options, messages_); });
  }
  platform::HeadlessHost& host() { return pc_.host(); }

  fs::path folder_;
  platform::HeadlessPc pc_;
  std::vector<std::string> messages_;
};

TEST(StatusLineTest, FitsTheColumnsNameFirstThenTheLesserParts) {
  // Frame 42 starts after 41 frames of 100 ms, at 0:04.1 of 0:40.0. The 80 ms it really takes give
  // 1000 / 80 = 12.5 fps and a speed of 100 / 80 = x1.25.
  const player::StatusFacts facts{.name = "a-very-long-name-of-an-animation-file.fli",
                                  .frame = 42, .frames = 400, .file_frame_ms = 100,
                                  .frame_ms = 80, .paused = true, .looping = true};
  struct Case {
    size_t columns;
    std::string line;
  };
  // 0 columns mean no limit. As room shrinks the name is shortened first, then the speed factor
  // goes, the times, the rate and at last the name, and what remains is cut off. The widths lie on
  // the edges: the line for 80 is exactly 80 long, so 79 loses the factor, and the one for 45 is
  // exactly 45.
  const Case cases[] = {
      {0, "a-very-long-name-of-an-animation-file.fli  frame 42 / 400  0:04.1 / 0:40.0  "
          "12.5 fps (x1.25)  paused  looping"},
      {100, "a-very-long-na...mation-file.fli  frame 42 / 400  0:04.1 / 0:40.0  12.5 fps "
            "(x1.25)  paused  looping"},
      {80, "a-ve...e.fli  frame 42 / 400  0:04.1 / 0:40.0  12.5 fps (x1.25)  paused  looping"},
      {79, "a-ve...e.fli  frame 42 / 400  0:04.1 / 0:40.0  12.5 fps  paused  looping"},
      {60, "a-ve...e.fli  frame 42 / 400  12.5 fps  paused  looping"},
      {45, "a-ve...e.fli  frame 42 / 400  paused  looping"},
      {44, "frame 42 / 400  paused  looping"},
      {10, "frame 42 /"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string line = player::StatusLine(facts, c.columns);
    EXPECT_EQ(line, c.line);
    if (c.columns > 0) {
      EXPECT_LE(line.size(), c.columns);
    }
    EXPECT_TRUE(c.columns <= 10 || line.find("paused  looping") != std::string::npos) << line;
  }
  // Of 9 columns the dots take 3, which leaves 3 for each end of the name. The next name is
  // exactly 9 long and stays whole.
  EXPECT_EQ(player::ShortenedName("abcdefghij.fli", 9), "abc...fli");
  EXPECT_EQ(player::ShortenedName("short.fli", 9), "short.fli");
}

TEST_F(DirectPlayScreenTest, TheStatusLineFollowsTheNextFileWhilePausedAndFitsTheHost) {
  const std::string first = Write("first-of-two-with-a-long-name-that-will-not-fit.fli");
  const std::string second = Write("second.fli");
  // The first name alone has 51 characters, so it cannot fit without being shortened.
  host().status_columns = 48;
  // Pauses the first file, goes to the next, pauses that one and ends. The second space pauses and
  // does not resume, because the next file starts out playing.
  host().PressAt(kSecond / 2, Key(' '));
  host().PressAt(kSecond, Key('n'));
  host().PressAt(2 * kSecond, Key(' '));
  host().PressAt(3 * kSecond, Key('q'));
  EXPECT_EQ(Play({first, second}).exit_code, 0);
  const std::vector<std::string>& lines = host().status_lines;
  const auto paused_first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("firs") && l.find("paused") != std::string::npos;
  });
  ASSERT_NE(paused_first, lines.end()) << testing::PrintToString(lines);
  // The next file's playing takes the old line away, and its pause names it.
  ASSERT_NE(paused_first + 1, lines.end());
  // An empty line is how the host is told to take the status line away.
  EXPECT_EQ(*(paused_first + 1), "");
  EXPECT_TRUE(std::any_of(paused_first + 1, lines.end(), [](const std::string& l) {
    return l.starts_with("second.fli  frame") && l.find("paused") != std::string::npos;
  }));
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 48u) << line;
    if (line.starts_with("firs")) {
      EXPECT_NE(line.find("..."), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(host().direct_play_begun);
}

TEST_F(DirectPlayScreenTest, EveryKeyIsActedOnHoweverManyComeAtOnce) {
  const std::string file = Write("steps.fli");
  // A hundred steps in one turn, far more than the BIOS buffer's 15.
  host().PressAt(kSecond / 2, Key(' '));
  // All hundred presses carry the same time, so they are due together. The pause before them keeps
  // the frame still, and only the steps move it.
  for (int i = 0; i < 100; ++i) host().PressAt(kSecond, Key('.'));
  host().PressAt(2 * kSecond, Key('i'));
  host().PressAt(3 * kSecond, Key('q'));
  uint32_t frame_before = 0;
  host().on_turn = [&](platform::Machine& machine, platform::TurnReason) {
    // Keeps the last frame seen before the steps are due. Paused at frame 6, for example, the
    // status line must later tell frame 106.
    if (machine.clock().Now() < kSecond && machine.Picture()) frame_before = machine.Dac()[1][1];
  };
  Play({file});
  ASSERT_GT(frame_before, 0u);
  const std::string wanted = "frame " + std::to_string(frame_before + 100) + " / 200";
  const std::vector<std::string>& lines = host().status_lines;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(wanted) != std::string::npos;
  }))
      << "no line tells " << wanted << "; the last: " << host().status_lines.back();
}

TEST_F(DirectPlayScreenTest, KeysTellWhatTheyDidWhereTheStatusLineDoesNot) {
  const std::string file = Write("told.fli");
  host().PressAt(kSecond / 2, kRight);
  // One step up is x1.25, from 10.24 to 12.8 fps, and Backspace goes back to the file's own 10.2.
  host().PressAt(kSecond, Key(']'));
  host().PressAt(kSecond + 10, kBackspace);
  host().PressAt(kSecond + 20, Key('l'));
  host().PressAt(kSecond + 30, Key('i'));  // the status line tells from now on
  host().PressAt(kSecond + 40, Key(']'));
  host().PressAt(kSecond + 50, Key('l'));
  host().PressAt(2 * kSecond, Key('q'));
  Play({file});
  // Six keys act before the q, and the first four leave a message. The i brings up the status
  // line, which then tells the speed and the looping, so the last two add none.
  ASSERT_EQ(host().messages.size(), 4u);
  EXPECT_TRUE(host().messages[0].starts_with("frame ")) << host().messages[0];
  EXPECT_EQ(host().messages[1], "speed x1.25  12.8 fps");
  EXPECT_EQ(host().messages[2], "the file's speed  10.2 fps");
  EXPECT_EQ(host().messages[3], "looping");
}

TEST_F(DirectPlayScreenTest, HelpAndFullScreenGoBeforeEscEnds) {
  const std::string file = Write("esc.fli");
  std::vector<size_t> help_lines;
  std::vector<bool> full_screen;
  host().on_turn = [&](platform::Machine&, platform::TurnReason) {
    // Notes a value only when it differs from the last one, so however many turns pass, the lists
    // hold just the changes in their order.
    if (help_lines.empty() || help_lines.back() != host().help.size()) {
      help_lines.push_back(host().help.size());
    }
    if (full_screen.empty() || full_screen.back() != host().full_screen) {
      full_screen.push_back(host().full_screen);
    }
  };
  host().PressAt(kSecond / 2, Key('?'));
  host().PressAt(kSecond, Key('h'));
  host().PressAt(kSecond + kSecond / 2, Key('h'));
  // One key does three things in turn: each Esc takes away the topmost thing still shown, and only
  // when neither help nor full screen is left does it end the playing.
  host().PressAt(2 * kSecond, kEsc);  // the help goes
  host().PressAt(3 * kSecond, kEsc);  // full screen goes
  host().PressAt(4 * kSecond, kEsc);  // the end
  host().PressAt(5 * kSecond, Key('q'));
  player::DirectPlayOptions options;
  options.loop = true;
  options.full_screen = true;
  const auto outcome = Play({file}, options);
  EXPECT_EQ(outcome.exit_code, 0);
  // Shown by ?, gone by h, shown by h, gone by Esc.
  const size_t shown = KeysHelpLines();
  EXPECT_EQ(help_lines, (std::vector<size_t>{0, shown, 0, shown, 0}));
  // The q waits at 5 seconds only to stop the run if Esc did not; an end before it shows that the
  // third Esc was enough.
  EXPECT_EQ(full_screen, (std::vector<bool>{true, false}));
  // Ended at the third Esc, before the q.
  EXPECT_LT(pc_.machine().clock().Now(), 5 * kSecond);
}

TEST_F(DirectPlayScreenTest, AnEndAskedThroughTheHostEndsAsQDoesWithItsExitCode) {
  // A closed window asks so; the list would go on for ever.
  const std::string file = Write("closed.fli");
  host().on_turn = [&](platform::Machine& machine, platform::TurnReason) {
    // The request is made only in a turn within 1000 ticks after the first second, less than a
    // millisecond, so a turn has to fall there.
    if (machine.clock().Now() >= kSecond && machine.clock().Now() < kSecond + 1000) {
      host().end_requested = true;
    }
  };
  player::DirectPlayOptions options;
  // With the file and the list both looping there is no other end to the playing, and no key is
  // pressed.
  options.loop = true;
  options.loop_list = true;
  const auto outcome = Play({file, file}, options);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_LT(pc_.machine().clock().Now(), 2 * kSecond);
}

TEST_F(DirectPlayScreenTest, SSavesTheFrameOnTheScreenBesideTheOthersNeverOverAny) {
  const std::string file = Write("movie.fli");
  const fs::path before = fs::current_path();
  // Pictures are saved under a bare name into the current folder, so the test moves into its
  // scratch folder and goes back before the checks, which may leave the test early.
  fs::current_path(folder_);
  // The pause keeps both saves on the same frame, so their names would be the same but for the
  // count.
  host().PressAt(kSecond / 2, Key(' '));
  host().PressAt(kSecond, Key('s'));
  host().PressAt(kSecond + 10, Key('s'));
  host().PressAt(2 * kSecond, Key('q'));
  int frame = 0;
  host().on_turn = [&](platform::Machine& machine, platform::TurnReason) {
    if (machine.clock().Now() < kSecond && machine.Picture()) frame = machine.Dac()[1][1];
  };
  player::DirectPlayOptions options;
  // Saving is handed in as a function, so direct play itself does not depend on how a picture is
  // written.
  options.save_picture = player::SaveShownPicture;
  Play({file}, options);
  fs::current_path(before);
  // The last argument is the count that keeps names apart: the second save finds the first name
  // taken and uses 2.
  const std::string first = player::SnapshotName(file, static_cast<uint32_t>(frame), 1);
  const std::string second = player::SnapshotName(file, static_cast<uint32_t>(frame), 2);
  ASSERT_EQ(host().messages, (std::vector<std::string>{"saved " + first, "saved " + second}));
  EXPECT_EQ(first.substr(0, 6), "movie-");
  for (const std::string& name : {first, second}) {
    EXPECT_GT(fs::file_size(folder_ / name), 100u) << name;
  }
}

}  // namespace
