// The setup program's whole flow on the headless machine, in a folder of its own: the intro, the
// prompt screen, and the configuration file it writes.
#include "setup/setup_main.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

const std::string kPromptScreen =
    "Pelvano v1.20 Setup Program - (C) 1994 Orrinvale Software\n"
    "\n"
    "Play Type: 1 - Keep Playing Till Key-Pressed\n"
    "           2 - Play Once, then quit\n";

// Runs setup in a fresh current folder, restored afterwards.
class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelvano-setup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Types `keys` and runs the program; `saw_graphics` tells whether the screen was ever in mode
  // 13h before the program first waited for a key.
  platform::HeadlessPc::Outcome Run(const std::string& keys, bool* saw_graphics = nullptr) {
    platform::HeadlessPc pc;
    pc.host().Type(keys);
    bool graphics_before_prompt = false;
    bool prompted = false;
    pc.host().on_turn = [&](platform::Machine& machine, platform::TurnReason reason) {
      if (reason == platform::TurnReason::KeyWait) prompted = true;
      if (!prompted && machine.VideoMode() == platform::kModeGraphics320x200) {
        graphics_before_prompt = true;
      }
    };
    auto outcome = pc.Run(setup::SetupMain);
    if (saw_graphics != nullptr) *saw_graphics = graphics_before_prompt;
    return outcome;
  }

  static std::string ConfigBytes() {
    std::ifstream file("PELVANO.CFG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  fs::path folder_;
  fs::path previous_;
};

TEST_F(SetupRun, WritesTheFirstCharacterTypedAsTheOneLine) {
  struct Case {
    std::string keys;
    std::string file;
  };
  for (const Case& c :
       {Case{"1\r", "1\r\n"}, Case{"12\r", "1\r\n"}, Case{"\r", "\r\n"}, Case{"x\r", "x\r\n"}}) {
    SCOPED_TRACE(c.keys);
    const auto outcome = Run(c.keys);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_FALSE(outcome.run_time_error);
    EXPECT_EQ(ConfigBytes(), c.file);
  }
}

TEST_F(SetupRun, ASecondRunReplacesTheFile) {
  std::ofstream("PELVANO.CFG", std::ios::binary) << "a much longer first line\r\nand a second\r\n";
  Run("1\r");
  Run("2\r");
  EXPECT_EQ(ConfigBytes(), "2\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(SetupRun, ShowsThePromptAndEchoesTheAnswer) {
  const auto outcome = Run("2\r");
  // Everything the screen holds after the program, down to the cursor's row.
  EXPECT_EQ(outcome.transcript, kPromptScreen + ":2\n\n");
}

TEST_F(SetupRun, PlaysTheIntroBeforeThePromptWhenItIsThere) {
  fs::copy_file(fs::path(PELVANO_ANIMATIONS_DIR) / "OXTA.DAT", "OXTA.DAT");
  bool saw_graphics = false;
  const auto outcome = Run("1\r", &saw_graphics);
  EXPECT_TRUE(saw_graphics);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.transcript, kPromptScreen + ":1\n\n");
  EXPECT_EQ(ConfigBytes(), "1\r\n");
}

TEST_F(SetupRun, GoesStraightToThePromptWithoutTheIntro) {
  bool saw_graphics = true;
  const auto outcome = Run("1\r", &saw_graphics);
  EXPECT_FALSE(saw_graphics);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.transcript, kPromptScreen + ":1\n\n");
}

TEST_F(SetupRun, PromptsAfterAnIntroCutShort) {
  const fs::path intro = fs::path(PELVANO_ANIMATIONS_DIR) / "OXTA.DAT";
  fs::copy_file(intro, "OXTA.DAT");
  fs::resize_file("OXTA.DAT", fs::file_size(intro) - 7);
  bool saw_graphics = false;
  const auto outcome = Run("1\r", &saw_graphics);
  EXPECT_TRUE(saw_graphics);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.error_output, "");
  EXPECT_EQ(outcome.transcript, kPromptScreen + ":1\n\n");
  EXPECT_EQ(ConfigBytes(), "1\r\n");
}

// A configuration that cannot be written ends the program with the run-time error of the step
// that failed and the cause in plain words; the file that was there stays as it was, and nothing
// else is left in the folder.
TEST_F(SetupRun, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  std::ofstream("PELVANO.CFG", std::ios::binary) << "2\r\n";
  platform::HeadlessPc::Outcome outcome;
  {
    // No byte may be written, as on a full disk; the write fails instead of ending the process.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit none = before;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    signal(SIGXFSZ, SIG_IGN);
    outcome = Run("1\r");
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, SIG_DFL);
  }
  EXPECT_TRUE(outcome.run_time_error);
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_TRUE(
      std::regex_match(outcome.error_output,
                       std::regex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
                                  "pelvano-setup: cannot write PELVANO.CFG: File too large\n")))
      << outcome.error_output;
  EXPECT_EQ(ConfigBytes(), "2\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// A folder, a FIFO or a link to a device in PELVANO.CFG's place is never replaced.
TEST_F(SetupRun, ANameThatIsNoFileEndsWithTheRunTimeErrorAndSaysWhatItIs) {
  const std::pair<const char*, const char*> cases[] = {
      {"a folder", "Is a directory"},
      {"a FIFO", "it is not a regular file"},
      {"a link to /dev/null", "it is not a regular file"},
  };
  for (const auto& [kind, why] : cases) {
    SCOPED_TRACE(kind);
    fs::remove_all("PELVANO.CFG");
    const std::string what = kind;
    if (what == "a folder") fs::create_directory("PELVANO.CFG");
    if (what == "a FIFO") mkfifo("PELVANO.CFG", 0666);
    if (what == "a link to /dev/null") fs::create_symlink("/dev/null", "PELVANO.CFG");
    const fs::file_status before = fs::symlink_status("PELVANO.CFG");
    const auto outcome = Run("1\r");
    EXPECT_TRUE(outcome.run_time_error);
    EXPECT_EQ(outcome.exit_code, 5);  // access denied
    EXPECT_TRUE(std::regex_match(outcome.error_output,
                                 std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"
                                            "pelvano-setup: cannot write PELVANO.CFG: " +
                                            std::string(why) + "\n")))
        << outcome.error_output;
    EXPECT_EQ(fs::symlink_status("PELVANO.CFG").type(), before.type());
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

}  // namespace
