// pelvano's main flow from the outside: configuration, intro, menu, file prompt, playback in both
// modes, information screen, exit, as a person meets them.
#include "player/player_main.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/player/player_journey.h"

namespace {

using platform::KeyPress;
using player_journey::Journey;
using player_journey::Snapshot;

constexpr KeyPress kEsc{0x1B, 0x01};
constexpr KeyPress kEnter{0x0D, 0x1C};
constexpr KeyPress Key(char c) { return KeyPress{static_cast<uint8_t>(c), 0}; }

const std::string kCredits = "Pelvano v1.20 By: Iska Tarrow [(C) 1994 Orrinvale Software]";

struct ColouredText {
  std::string text;
  std::optional<uint8_t> attribute;  // none: a blank, whose colour does not show
};

void ExpectColouredRow(const Snapshot& shot, int row, int column,
                       const std::vector<ColouredText>& pieces) {
  for (const ColouredText& piece : pieces) {
    EXPECT_EQ(shot.Text(row, column, static_cast<int>(piece.text.size())), piece.text);
    for (size_t i = 0; i < piece.text.size() && piece.attribute; ++i) {
      EXPECT_EQ(shot.Attr(row, column + static_cast<int>(i)), *piece.attribute)
          << "\"" << piece.text << "\" character " << i;
    }
    column += static_cast<int>(piece.text.size());
  }
}

// The menu screen with the bar on `bar`, waiting for a key.
void ExpectMenu(const Snapshot& shot, int bar) {
  EXPECT_EQ(shot.video_mode, 0x03);
  EXPECT_EQ(shot.Text(0, 0, 3), "\xDC\xDC\xDC");
  EXPECT_EQ(shot.Text(1, 2, 14), "Pelvano v1.20 ");
  const char* items[] = {"1 - Play FLi File ", "2 - Pelvano Info ", "X - Exit Pelvano v1.20 "};
  for (int n = 1; n <= 3; ++n) {
    const std::string item = items[n - 1];
    EXPECT_EQ(shot.Text(8 + n, 24, static_cast<int>(item.size())), item);
    for (size_t i = 0; i < item.size(); ++i) {
      ASSERT_EQ(shot.Attr(8 + n, 24 + static_cast<int>(i)), n == bar ? 0x0F : 0x08)
          << "item " << n << " of the menu with the bar on " << bar;
    }
  }
  EXPECT_EQ(shot.cursor_x, 25);
  EXPECT_EQ(shot.cursor_y, 9 + bar);
  // Cleared after the collapse and before the paint: blanks where the menu screen paints nothing.
  EXPECT_EQ(shot.Text(24, 0, 80), std::string(80, ' '));
}

// The file name prompt, with `typed` echoed behind it.
void ExpectPrompt(const Snapshot& shot, const std::string& typed = "") {
  EXPECT_EQ(shot.video_mode, 0x03);
  ExpectColouredRow(shot, 0, 0,
                    {{"E", 0x0F}, {"n", 0x07}, {"ter The FileName [No .FLI] :", 0x08}, {" ", {}},
                     {typed, 0x08}});
  EXPECT_EQ(shot.Text(1, 0, 10), std::string(10, ' '));  // the screen was cleared
  EXPECT_EQ(shot.cursor_x, 32 + static_cast<int>(typed.size()));
  EXPECT_EQ(shot.cursor_y, 1);
}

void ExpectInformation(const Snapshot& shot) {
  EXPECT_EQ(shot.Text(0, 25, 14), "Pelvano v1.20 ");
  EXPECT_EQ(shot.Text(4, 23, 34), "Pelvano is a Simple but Useful FLI");
  ExpectColouredRow(shot, 23, 34,
                    {{"H", 0x0F}, {"i", 0x07}, {"t", 0x08}, {" ", {}}, {"A", 0x0F}, {"n", 0x07},
                     {"y", 0x08}, {" ", {}}, {"K", 0x0F}, {"e", 0x07}, {"y", 0x08}});
  EXPECT_EQ(shot.cursor_x, 46);
  EXPECT_EQ(shot.cursor_y, 24);
}

void ExpectCreditsAndExit(Journey& journey, const platform::HeadlessPc::Outcome& outcome) {
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(outcome.run_time_error);
  EXPECT_EQ(outcome.transcript, kCredits + "\n\n");
  EXPECT_EQ(outcome.error_output, "");
  Snapshot end;
  for (int i = 0; i < 2000; ++i) end.cells.push_back(journey.machine().TextCell(true, i));
  ExpectColouredRow(end, 0, 0,
                    {{"Pel", 0x0F}, {"vano", 0x07}, {" ", {}}, {"v", 0x0F}, {"1", 0x07},
                     {".", 0x08}, {"20", 0x07}, {" ", {}}, {"By", 0x0F}, {":", 0x07}, {" ", {}},
                     {"Iska Tarrow", 0x0F}, {" ", {}}, {"[(C) 1994 Orrinvale Software]", 0x08}});
  EXPECT_EQ(journey.machine().cursor_row, 1);
  EXPECT_EQ(journey.machine().cursor_column, 0);
}

void TypeKeys(Journey& journey, const std::vector<KeyPress>& keys) {
  for (const KeyPress& key : keys) journey.host().Type(key);
}

class PlayerRunTest : public ::testing::TestWithParam<bool> {};  // continuous or once

TEST_P(PlayerRunTest, WholeRun) {
  const bool continuous = GetParam();
  Journey journey;
  journey.WriteFile("PELVANO.CFG", continuous ? "1\r\n" : "2\r\n");
  journey.WriteAnimation("OXTA.DAT");
  journey.WriteAnimation("ANIM.FLI");
  journey.host().Type("1anim\r");
  // Playing once ends by itself and Esc is typed at the menu; a continuous playback is ended by
  // the Esc, which the menu then reads as its first key.
  if (continuous) {
    journey.PressDuringPlayback(6, kEsc);
  } else {
    journey.host().TypeExtended(0x50);  // Down, so that Esc has a bar to put back
    journey.host().Type(kEsc);
  }
  journey.host().Type("2");
  journey.host().TypeExtended(0x48);  // Up: the information screen takes its 0, the menu its "H"
  journey.host().Type("x");

  const auto outcome = journey.Run();
  const auto& shots = journey.snapshots();
  ASSERT_EQ(shots.size(), continuous ? 9u : 11u);
  EXPECT_GT(shots[0].graphics_turns, 0) << "the intro";
  ExpectMenu(shots[0], 1);
  ExpectPrompt(shots[1]);
  ExpectPrompt(shots[5], "anim");
  EXPECT_GT(shots[6].graphics_turns, 0) << "the typed file";
  size_t next = 6;
  if (!continuous) {
    ExpectMenu(shots[6], 1);
    ExpectMenu(shots[7], 2);  // waiting for the Esc
    next = 8;
    EXPECT_EQ(shots[8].graphics_turns, 0);
  }
  ExpectMenu(shots[next], 1);  // Esc redrew the menu with the bar on item 1
  ExpectInformation(shots[next + 1]);
  // The menu came back on item 2, and the scan code "H" matched no item: the bar is on item 1.
  ExpectMenu(shots[next + 2], 1);
  ExpectCreditsAndExit(journey, outcome);

  // Every change of screen folded the one that was showing: the text screen a playback leaves
  // (blank), the menu (its top row of half blocks) or the information screen (its title).
  constexpr uint8_t kBlank = ' ', kMenu = 0xDC, kInfo = 'P';
  const std::vector<uint8_t> folded =
      continuous ? std::vector<uint8_t>{kBlank, kMenu, kBlank, kMenu, kInfo, kMenu}
                 : std::vector<uint8_t>{kBlank, kMenu, kBlank, kMenu, kMenu, kInfo, kMenu};
  EXPECT_EQ(journey.collapses(), folded);
}

INSTANTIATE_TEST_SUITE_P(PlayModes, PlayerRunTest, ::testing::Values(true, false),
                         [](const auto& mode) { return mode.param ? "Continuous" : "Once"; });

TEST(PlayerConfigTest, MissingOrRefusedConfigurationEndsWithCodeTwo) {
  const std::string missing = "Invalid Config File, Please Run Setup.Exe";
  const std::string refused = "Invalid Config File, Please Run Setup.exe";
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, missing}, {"", refused},       {"3\r\n", refused},    {" 1\r\n", refused},
      {"2 \r\n", refused},     {"12\r\n", refused}, {"\r\n1\r\n", refused},
  };
  // A byte a terminal would act on is written as \xNN.
  {
    Journey journey;
    journey.WriteFile("PELVANO.CFG", "\x1b[2J1\r\n");
    journey.WriteAnimation("OXTA.DAT");
    EXPECT_EQ(journey.Run().error_output,
              "pelvano: PELVANO.CFG in this folder holds '\\x1B[2J1', not 1 or 2: run "
              "pelvano-setup here to write it anew\n");
  }
  for (const auto& [config, message] : cases) {
    SCOPED_TRACE(config ? "\"" + *config + "\"" : "no file");
    Journey journey;
    if (config) journey.WriteFile("PELVANO.CFG", *config);
    journey.WriteAnimation("OXTA.DAT");
    const auto outcome = journey.Run();
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_FALSE(outcome.run_time_error);
    EXPECT_EQ(outcome.transcript, message + "\n\n");
    // Standard error tells the ways on, and what a refused file holds.
    const std::string first_line = config ? config->substr(0, config->find_first_of("\r\n")) : "";
    const std::string refusal =
        first_line.empty() ? "starts with an empty line" : "holds '" + first_line + "'";
    EXPECT_EQ(outcome.error_output,
              config ? "pelvano: PELVANO.CFG in this folder " + refusal +
                           ", not 1 or 2: run pelvano-setup here to write it anew\n"
                     : "pelvano: no PELVANO.CFG in this folder: run pelvano-setup here first, or "
                       "play a file directly with pelvano FILE\n");
    EXPECT_EQ(journey.total_graphics_turns(), 0) << "no intro";
  }
}

// A PELVANO.CFG that is there but cannot be read gets the screen's message of a missing one, and
// standard error says what is wrong with it instead of "no PELVANO.CFG".
TEST(PlayerConfigTest, AConfigurationThatCannotBeReadIsNamedForWhatItIs) {
  const std::string ways_on = ": remove it and run pelvano-setup here, or play a file directly "
                              "with pelvano FILE\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a folder", "pelvano: PELVANO.CFG in this folder is a folder" + ways_on},
      {"a FIFO", "pelvano: PELVANO.CFG in this folder is not a regular file" + ways_on},
      {"unreadable", "pelvano: cannot read PELVANO.CFG: Permission denied\n"},
  };
  for (const auto& [kind, hint] : cases) {
    SCOPED_TRACE(kind);
    Journey journey;
    journey.WriteAnimation("OXTA.DAT");
    if (kind == "a folder") {
      ASSERT_EQ(mkdir("PELVANO.CFG", 0755), 0);
    }
    if (kind == "a FIFO") {
      ASSERT_EQ(mkfifo("PELVANO.CFG", 0666), 0);
    }
    if (kind == "unreadable") {
      if (geteuid() == 0) {
        std::cout << "skipped an unreadable PELVANO.CFG: root reads every file\n";
        continue;
      }
      journey.WriteFile("PELVANO.CFG", "1\r\n");
      ASSERT_EQ(chmod("PELVANO.CFG", 0), 0);
    }
    const auto outcome = journey.Run();
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.transcript, "Invalid Config File, Please Run Setup.Exe\n\n");
    EXPECT_EQ(outcome.error_output, hint);
  }
}

// What the file prompt makes of a typed name: cut to 8 characters, ".fli" appended, DOS names.
TEST(PlayerPromptTest, TypedNameBecomesTheFileToPlay) {
  struct Case {
    std::string typed;
    std::string file_on_disk;
    bool plays;
  };
  const Case cases[] = {
      {"abcdefghij", "abcdefgh.fli", true},
      {"abcdefghij", "abcdefghij.fli", false},
      {"anim", "ANIM.FLI", true},
      {"anim.fli", "anim.fli", false},  // "anim.fli.fli"
      {"", "anim.fli", false},          // ".fli"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    Journey journey;
    journey.WriteFile("PELVANO.CFG", "2\r\n");
    journey.WriteAnimation(c.file_on_disk);
    journey.host().Type("1" + c.typed + "\r");
    journey.host().Type("x");
    const auto outcome = journey.Run();
    const auto& shots = journey.snapshots();
    ASSERT_EQ(shots.size(), c.typed.size() + 3);
    ExpectPrompt(shots[c.typed.size() + 1], c.typed);
    EXPECT_EQ(shots.back().graphics_turns > 0, c.plays);
    ExpectMenu(shots.back(), 1);
    ExpectCreditsAndExit(journey, outcome);
  }
}

TEST(PlayerPromptTest, FileThatCannotBePlayedReturnsQuietlyToTheMenu) {
  for (const char* kind : {"missing", "no FLI", "a FIFO"}) {
    SCOPED_TRACE(kind);
    Journey journey;
    journey.WriteFile("PELVANO.CFG", "1\r\n");
    const std::string name = "anim.fli";
    if (std::string(kind) == "no FLI") journey.WriteFile(name, std::string(4000, 'x'));
    if (std::string(kind) == "a FIFO") {
      ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
    }
    journey.host().Type("1anim\rx");
    const auto outcome = journey.Run();
    const auto& shots = journey.snapshots();
    ASSERT_EQ(shots.size(), 7u);
    EXPECT_EQ(shots.back().graphics_turns, 0);
    ExpectMenu(shots.back(), 1);
    ExpectCreditsAndExit(journey, outcome);
  }
}

// A read-only animation plays; one cut short shows what it holds and the menu comes back, the
// continuous playback ending by itself. An intro cut short is followed by the menu.
TEST(PlayerPromptTest, ReadOnlyAndCutShortAnimationsPlayAndTheMenuComesBack) {
  struct Case {
    const char* what;
    const char* config;
    const char* file;
    size_t cut_bytes;  // 0: read-only instead
  };
  const Case cases[] = {
      {"read-only", "2\r\n", "anim.fli", 0},
      {"inside the ring frame, once", "2\r\n", "anim.fli", 5},
      {"inside the ring frame, continuous", "1\r\n", "anim.fli", 5},
      {"without a ring frame, continuous", "1\r\n", "anim.fli", Journey::kRingRecordBytes},
      {"the intro without a ring frame", "1\r\n", "OXTA.DAT", Journey::kRingRecordBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journey journey;
    journey.WriteFile("PELVANO.CFG", c.config);
    journey.WriteAnimation(c.file);
    if (c.cut_bytes == 0) {
      journey.MakeReadOnly(c.file);
    } else {
      journey.CutShort(c.file, c.cut_bytes);
    }
    const bool intro = std::string(c.file) == "OXTA.DAT";
    journey.host().Type(intro ? "x" : "1anim\rx");
    const auto outcome = journey.Run();
    const auto& shots = journey.snapshots();
    ASSERT_EQ(shots.size(), intro ? 1u : 7u);
    EXPECT_GT(shots.back().graphics_turns, 0);
    EXPECT_EQ(shots.back().video_mode, platform::kModeText80x25);
    ExpectMenu(shots.back(), 1);
    ExpectCreditsAndExit(journey, outcome);
  }
}

// The key that ends a continuous playback stays in the keyboard buffer for the menu.
TEST(PlayerContinuousTest, KeyThatEndsPlaybackIsTheMenusFirstKey) {
  enum class Next { Menu, Prompt, Information, Exit };
  struct Case {
    const char* name;
    KeyPress key;
    Next next;
    std::vector<KeyPress> then;  // typed afterwards, to the end of the run
  };
  const std::vector<Case> cases = {
      {"Esc", kEsc, Next::Menu, {Key('x')}},
      {"Enter", kEnter, Next::Prompt, {kEnter, Key('x')}},
      {"x", Key('x'), Next::Exit, {}},
      {"X", Key('X'), Next::Exit, {}},
      {"2", Key('2'), Next::Information, {Key(' '), Key('x')}},
      {"1", Key('1'), Next::Prompt, {kEnter, Key('x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Journey journey;
    journey.WriteFile("PELVANO.CFG", "1\r\n");
    journey.WriteAnimation("anim.fli");
    journey.host().Type("1anim\r");
    journey.PressDuringPlayback(6, c.key);
    TypeKeys(journey, c.then);
    const auto outcome = journey.Run();
    const auto& shots = journey.snapshots();
    ASSERT_EQ(shots.size(), 6 + c.then.size());
    if (c.next == Next::Exit) {
      EXPECT_GT(journey.graphics_turns_since_last_key(), 0);
    } else {
      const Snapshot& after = shots[6];
      EXPECT_GT(after.graphics_turns, 0);
      if (c.next == Next::Menu) ExpectMenu(after, 1);
      if (c.next == Next::Prompt) ExpectPrompt(after);
      if (c.next == Next::Information) ExpectInformation(after);
    }
    ExpectCreditsAndExit(journey, outcome);
  }
}

}  // namespace
