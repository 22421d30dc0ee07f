// pelvano FOLDER: the animations in it, in name order with numbers as numbers.
#include "player/play_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(PlayList, NamesInNameOrderWithNumbersAsNumbers) {
  std::vector<std::string> names = {"10.fli",       "b.fli",      "2.fli", "A.flc",
                                    "frame010.fli", "frame9.fli", "1.fli", "02.fli",
                                    "a2.fli",       "a10.fli",    "a.fli"};
  std::sort(names.begin(), names.end(), player::NameOrderLess);
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.fli", "02.fli", "2.fli", "10.fli", "A.flc", "a.fli",
                                      "a2.fli", "a10.fli", "b.fli", "frame9.fli", "frame010.fli"}));
}

TEST(PlayList, AFolderGivesItsAnimationsAndSaysWhenItHasNone) {
  const fs::path folder = fs::temp_directory_path() / ("play-list-" + std::to_string(getpid()));
  // A folder whose name ends in .fli, which must not be listed as an animation.
  fs::create_directories(folder / "films" / "inner.fli");
  fs::create_directories(folder / "empty");
  // 10.FLI shows that an extension in capitals counts; "fli" has no extension and 3.fli.bak ends
  // in another one.
  for (const char* name : {"10.FLI", "2.flc", "notes.txt", "fli", "3.fli.bak"}) {
    std::ofstream(folder / "films" / name) << "x";
  }
  std::vector<std::string> messages;
  const std::string films = (folder / "films").string();
  const std::string empty = (folder / "empty").string();
  // Arguments that are not folders, even a missing file, keep their place, while the empty folder
  // adds a message and no entry.
  const auto files = player::ExpandFolders({"-", films, empty, "missing.fli"}, messages);
  EXPECT_EQ(files,
            (std::vector<std::string>{"-", films + "/2.flc", films + "/10.FLI", "missing.fli"}));
  EXPECT_EQ(messages, std::vector<std::string>{empty + ": no FLI or FLC files in it"});
  fs::remove_all(folder);
}

}  // namespace
