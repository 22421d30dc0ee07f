// Which intro a DOS flow plays: the current folder's, else the one installed beside the program.
#include "platform/installed_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class IntroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "pelvano-installed-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::create_directories(folder_ / "here");
    fs::current_path(folder_ / "here");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  // A tree as the package lays it out under `root`: ROOT/bin/pelvano and, with `intro`,
  // ROOT/share/pelvano/OXTA.DAT. Returns the program's file.
  std::string Tree(const std::string& root, bool intro) {
    const fs::path tree = folder_ / root;
    fs::create_directories(tree / "bin");
    std::ofstream(tree / "bin" / "pelvano") << "program";
    if (intro) {
      fs::create_directories(tree / "share" / "pelvano");
      std::ofstream(tree / "share" / "pelvano" / "OXTA.DAT") << "intro";
    }
    return (tree / "bin" / "pelvano").string();
  }
  fs::path folder_;

 private:
  fs::path previous_;
};

TEST_F(IntroFileTest, TheCurrentFoldersIntroComesFirstInAnyCase) {
  std::ofstream("oxta.dat") << "own";
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", Tree("usr", true)), "OXTA.DAT");
}

TEST_F(IntroFileTest, WithoutOneTheInstalledIntroBesideTheProgramPlays) {
  const std::string program = Tree("opt/my games", true);
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", program),
            (folder_ / "opt/my games/share/pelvano/OXTA.DAT").string());
}

TEST_F(IntroFileTest, WithNeitherTheNameStandsAndIsPassedOverAsBefore) {
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", Tree("usr", false)), "OXTA.DAT");
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", ""), "OXTA.DAT");
  // A folder in the intro's place, and a tree whose path a DOS name cannot hold.
  const std::string program = Tree("folder", false);
  fs::create_directories(folder_ / "folder/share/pelvano/OXTA.DAT");
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", program), "OXTA.DAT");
  EXPECT_EQ(platform::IntroFile("OXTA.DAT", Tree("back\\slash", true)), "OXTA.DAT");
}

}  // namespace
