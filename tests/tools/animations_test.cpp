// The intro and the demo animations that the build draws: each one's ring frame really returns to
// frame 1, each changes its palette after frame 1, and between them they use every chunk kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tools/fli2png/frame_render.h"
#include "tools/fli_writer/fli_records.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAnimations = {"OXTA.DAT", "WAVES.FLI", "PLASMA.FLI", "BOUNCE.FLI",
                                              "SPIRAL.FLI"};

fs::path AnimationPath(const std::string& name) { return fs::path(PELVANO_ANIMATIONS_DIR) / name; }

// A file that cannot be opened gives an empty vector and no error, so the tests that read the
// header check for 128 bytes first.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Low byte first: 0x40, 0x01 reads as 0x0140, or 320. There is no range check, so the caller must
// know that both bytes exist.
uint16_t U16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at) {
  return U16(bytes, at) | (static_cast<uint32_t>(U16(bytes, at + 2)) << 16);
}

// The chunk types of every frame record, walked by the sizes the file states.
std::set<uint16_t> ChunkTypes(const std::vector<uint8_t>& file) {
  std::set<uint16_t> types;
  // Records follow the 128-byte file header. Each size includes the record's own 16-byte header,
  // so adding it lands on the next record, and the walk takes in the ring frame after the counted
  // ones.
  for (size_t record = 128; record + 16 <= file.size(); record += U32(file, record)) {
    size_t chunk = record + 16;
    // The chunk count stands at offset 6 of the record. Each step adds the size of the chunk just
    // handled; a record with no chunks adds no type.
    for (uint16_t n = U16(file, record + 6); n != 0; --n, chunk += U32(file, chunk)) {
      types.insert(U16(file, chunk + 4));
    }
  }
  return types;
}

// Holds its own copy of the pixels and colours, so frame 1 can still be compared once the later
// frames have been shown.
struct Shown {
  std::vector<uint8_t> pixels;
  platform::DacPalette dac{};
  bool operator==(const Shown&) const = default;
};

TEST(ProjectAnimations, EachRingFrameReturnsToFrameOneAfterPaletteChanges) {
  for (const std::string& name : kAnimations) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = FileBytes(AnimationPath(name));
    ASSERT_GE(file.size(), 128u);
    const uint16_t frame_count = U16(file, 6);

    std::vector<Shown> shown;
    const fli2png::RenderOutcome outcome =
        fli2png::RenderFrames(AnimationPath(name).string(), [&](const fli2png::ShownFrame& frame) {
          shown.push_back(
              {std::vector<uint8_t>(frame.pixels.begin(), frame.pixels.end()), *frame.colours});
          return true;
        });
    ASSERT_EQ(outcome.result, fli2png::RenderResult::Played) << outcome.error_output;
    // The header's count leaves out the ring frame: with a count of 50, shown[0] is frame 1,
    // shown[49] is frame 50 and shown[50] is the ring frame.
    ASSERT_EQ(shown.size(), frame_count + 1u);
    EXPECT_TRUE(shown.back() == shown.front()) << "the ring frame does not return to frame 1";

    bool palette_changes = false;
    // Index 2 is frame 3, compared with frame 2. Changes from frame 1 to 2 and into the ring frame
    // are left out.
    for (size_t k = 2; k < frame_count; ++k) palette_changes |= shown[k].dac != shown[k - 1].dac;
    EXPECT_TRUE(palette_changes) << "no palette change between frames 2 and " << frame_count;
  }
}

TEST(ProjectAnimations, TheDemosUseEveryChunkKind) {
  std::set<uint16_t> types;
  for (const std::string& name : kAnimations) {
    const std::set<uint16_t> of_file = ChunkTypes(FileBytes(AnimationPath(name)));
    types.insert(of_file.begin(), of_file.end());
  }
  // The sets must be equal, so a chunk type outside these five fails as well as a missing one.
  EXPECT_EQ(types, (std::set<uint16_t>{fli_writer::kChunkPalette, fli_writer::kChunkLineDelta,
                                       fli_writer::kChunkBlack, fli_writer::kChunkByteRun,
                                       fli_writer::kChunkCopy}));
}

TEST(ProjectAnimations, TheIntroLastsAFewSeconds) {
  const std::vector<uint8_t> file = FileBytes(AnimationPath("OXTA.DAT"));
  ASSERT_GE(file.size(), 128u);
  // Frame times of Speed x 65 timer units of 256 input clocks.
  const double seconds = U16(file, 6) * U16(file, 16) * 65.0 * 256.0 / 1193182.0;
  // One unit of Speed is 65 x 256 / 1193182 s, about 13.9 ms, so 60 frames at Speed 5 would last
  // about 4.2 s.
  EXPECT_GE(seconds, 2.0);
  EXPECT_LE(seconds, 6.0);
}

}  // namespace
}  // namespace tools_test
