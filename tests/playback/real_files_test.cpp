// Animations made elsewhere, played where they lie (read-only, never copied into the repository):
// each plays to its ring frame, or, when it holds fewer records than its frame count promises,
// shows all it has and ends its playback at the first record it cannot read whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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
    size_t pictures = 0;
    std::vector<uint32_t> cut_at;
    const auto outcome = rig.pc.Run([&] {
      playback::FliPlayer player;
      ASSERT_TRUE(player.Init());
      player.frame_observer = [&](uint32_t) { ++pictures; };
      player.cut_short_observer = [&](uint32_t record) { cut_at.push_back(record); };
      player.Play(entry.path().string());
      player.Done();
    });
    EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
    EXPECT_EQ(rig.pc.machine().VideoMode(), platform::kModeText80x25);
    const size_t records_read = facts.frame_count + 1u;
    if (facts.whole_records >= records_read) {
      EXPECT_EQ(pictures, records_read);
      EXPECT_TRUE(cut_at.empty());
    } else {
      EXPECT_EQ(pictures, facts.whole_records);
      EXPECT_EQ(cut_at, std::vector<uint32_t>{static_cast<uint32_t>(facts.whole_records + 1)});
    }
  }
  if (files == 0) GTEST_SKIP() << "no .fli files in " << folder;
}

}  // namespace
}  // namespace playback_test
