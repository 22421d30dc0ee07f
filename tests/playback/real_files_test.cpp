// Animations made elsewhere, taken from where they lie (never into the repository): each plays to
// its ring frame without error, or, when it holds fewer records than its frame count promises,
// shows all it has and ends with error 100.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "playback/fli_player.h"
#include "playback_fixtures.h"

namespace playback_test {
namespace {

struct FileFacts {
  uint16_t frame_count = 0;
  size_t whole_records = 0;
};

FileFacts ReadFacts(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const fw::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  FileFacts facts;
  facts.frame_count = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
  for (size_t at = 128; at + 16 <= bytes.size();) {
    const uint32_t size = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                          (static_cast<uint32_t>(bytes[at + 3]) << 24);
    if (size < 16 || at + size > bytes.size()) break;
    ++facts.whole_records;
    at += size;
  }
  return facts;
}

TEST(RealFiles, PlayToTheEnd) {
  const std::filesystem::path folder = PELVANO_REAL_FLI_DIR;
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".fli") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    const FileFacts facts = ReadFacts(entry.path());
    PlaybackRig rig(256);
    // The shared copies are read-only, and the player opens for reading and writing.
    const std::filesystem::path file = rig.folder.path() / entry.path().filename();
    std::filesystem::copy_file(entry.path(), file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    size_t pictures = 0;
    const auto outcome = rig.pc.Run([&] {
      playback::FliPlayer player;
      ASSERT_TRUE(player.Init());
      player.frame_observer = [&](uint32_t) { ++pictures; };
      player.Play(file.string());
      player.Done();
    });
    const size_t records_read = facts.frame_count + 1u;
    if (facts.whole_records >= records_read) {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
      EXPECT_EQ(pictures, records_read);
      EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
    } else {
      EXPECT_EQ(outcome.exit_code, 100);
      EXPECT_EQ(pictures, facts.whole_records);
    }
  }
  if (files == 0) GTEST_SKIP() << "no .fli files in " << folder;
}

}  // namespace
}  // namespace playback_test
