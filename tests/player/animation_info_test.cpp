// pelvano --info [--json]: the facts of FLI and FLC files, whole, without their ring frame and
// cut short, made here and made elsewhere.
#include "player/animation_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;

// Writes the value low byte first, the order ReadU32At reads back: 8 becomes 08 00 00 00. The four
// bytes from `at` must already exist, since the vector is not grown.
void PutU32At(fli_writer::Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
// Puts the four bytes together low byte first, so 1D 00 00 00 reads as 29. The top byte is made
// unsigned before its shift, because shifted as a plain int a byte of 0x80 or more would reach the
// sign bit.
uint32_t ReadU32At(const fli_writer::Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Gives each test a scratch folder named after the process id, so test processes running side by
// side do not write over each other. Within one process a test's folder is removed before the next
// test makes it again.
class AnimationInfoTest : public ::testing::Test {
 protected:
  AnimationInfoTest() : folder_(fs::temp_directory_path() / ("info-" + std::to_string(getpid()))) {
    fs::create_directories(folder_);
  }
  ~AnimationInfoTest() override { fs::remove_all(folder_); }

  // The name may lead into a subfolder, as "list/10.fli" does; the folder test makes that
  // subfolder first. The path comes back as a string because the tests both hand it to the player
  // and look for it, character for character, in the JSON.
  std::string Write(const std::string& name, const fli_writer::Bytes& bytes) {
    fli_writer::WriteFile(folder_ / name, bytes);
    return (folder_ / name).string();
  }
  // The file's JSON object, and whether every file was told.
  static std::string Json(const std::vector<std::string>& files, bool* all_told = nullptr) {
    std::ostringstream out;
    const bool told = player::WriteAnimationInfo(files, player::InfoStyle::Json, out);
    // The result is optional: tests that look only at the text leave the pointer null.
    if (all_told != nullptr) *all_told = told;
    return out.str();
  }

  fs::path folder_;
};

// Five frames of 3 jiffies: a picture, then changes of a line and of the palette.
fli_writer::Bytes FiveFrames() {
  using namespace fli_writer;
  Animation animation;
  // A jiffy is taken as 65 * 256 ticks of the 1193182 Hz timer, 13.946 ms, so 3 of them make the
  // 41.8 ms a frame that the tests expect.
  animation.header.speed = 3;
  // This record takes 64035 bytes: 16 of record header, 13 of palette chunk (6 + 2 + 2 + 3) and
  // 64006 of copy chunk. The tests cut files at offsets worked out from these sizes, so a change
  // here moves those cuts.
  animation.frames.push_back(
      FrameOf({PaletteChunk({PalettePacket{0, {Rgb{1, 2, 3}}}}), CopyChunk(Bytes(kPixels, 1))}));
  const LineDeltaLine line = {LineDeltaPacket::Fill(0, 10, 2)};
  animation.frames.push_back(FrameOf({LineDeltaChunk(0, {line})}));
  animation.frames.push_back(FrameOf({PaletteChunk({PalettePacket{4, {Rgb{9, 9, 9}}}})}));
  animation.frames.push_back(FrameOf({LineDeltaChunk(5, {line})}));
  // A frame without chunks changes nothing on the screen but still takes its time and counts as a
  // frame.
  animation.frames.push_back(FrameOf({}));
  // The sixth record is the ring frame, which leads back to frame 1 by setting its colour again.
  // It is not among the 5 frames counted, yet its palette chunk is among the palette changes. It
  // must stay a single one-colour palette chunk, 29 bytes long, for the tests that cut it off by
  // size.
  animation.frames.push_back(FrameOf({PaletteChunk({PalettePacket{0, {Rgb{1, 2, 3}}}})}));
  return EncodeFile(animation);
}

TEST_F(AnimationInfoTest, FliWholeWithoutItsRingFrameAndCutShort) {
  const fli_writer::Bytes whole = FiveFrames();
  fli_writer::Bytes no_ring = whole;
  no_ring.resize(whole.size() - (16 + 6 + 2 + 2 + 3));  // the ring frame's palette record
  fli_writer::Bytes cut = whole;
  // Frame 2 starts at 128 + 64035 = 64163, so the file keeps its 16-byte record header and 4 bytes
  // more. One whole frame is left, hence frames_found 1 and cut_short_in_frame 2.
  cut.resize(128 + 16 + 6 + 2 + 2 + 3 + 6 + 64000 + 20);  // into frame 2
  fli_writer::Bytes ring_cut = whole;
  // Ten bytes are fewer than a record header. All 5 frames are still found, and the cut is told as
  // being in record 6, where no_ring, ending cleanly after frame 5, has no cut to tell.
  ring_cut.resize(no_ring.size() + 10);  // part of the ring frame
  struct Case {
    std::string name;
    fli_writer::Bytes bytes;
    std::string facts;
  };
  // The length is 5 * 41.84 = 209.2 ms and the nominal length counts a jiffy as 1/70 second: 15 /
  // 70 s = 214.3 ms. Both go by the header's 5 frames, so they stay the same in the cut file where
  // only one frame is found.
  const Case cases[] = {
      {"whole.fli", whole,
       "\"frames_found\": 5, \"speed_jiffies\": 3, \"speed_ms\": null, \"frame_time_ms\": 41.8, "
       "\"length_ms\": 209.2, \"nominal_length_ms\": 214.3, \"ring_frame\": true, "
       "\"cut_short_in_frame\": null, \"broken_record_in_frame\": null, \"palette_changes\": 3"},
      {"no-ring.fli", no_ring,
       "\"frames_found\": 5, \"speed_jiffies\": 3, \"speed_ms\": null, \"frame_time_ms\": 41.8, "
       "\"length_ms\": 209.2, \"nominal_length_ms\": 214.3, \"ring_frame\": false, "
       "\"cut_short_in_frame\": null, \"broken_record_in_frame\": null, \"palette_changes\": 2"},
      {"cut.fli", cut,
       "\"frames_found\": 1, \"speed_jiffies\": 3, \"speed_ms\": null, \"frame_time_ms\": 41.8, "
       "\"length_ms\": 209.2, \"nominal_length_ms\": 214.3, \"ring_frame\": false, "
       "\"cut_short_in_frame\": 2, \"broken_record_in_frame\": null, \"palette_changes\": 1"},
      {"ring-cut.fli", ring_cut,
       "\"frames_found\": 5, \"speed_jiffies\": 3, \"speed_ms\": null, \"frame_time_ms\": 41.8, "
       "\"length_ms\": 209.2, \"nominal_length_ms\": 214.3, \"ring_frame\": false, "
       "\"cut_short_in_frame\": 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    // Starts as false, so that only the call can make it true. A file that is cut short still
    // counts as told.
    bool all_told = false;
    const std::string json = Json({path}, &all_told);
    EXPECT_TRUE(all_told);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the JSON begins with these facts.
    EXPECT_EQ(json.rfind("[\n  {\"file\": \"" + path +
                             "\", \"format\": \"FLI\", \"width\": 320, "
                             "\"height\": 200, \"frames\": 5, ",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find(c.facts), std::string::npos) << json;
  }
  std::ostringstream text;
  // Reads whole.fli again from the scratch folder, where the loop above left it.
  EXPECT_TRUE(player::WriteAnimationInfo({(folder_ / "whole.fli").string()},
                                         player::InfoStyle::Text, text));
  // Only what applies, the frames found and the nominal length among it.
  EXPECT_NE(text.str().find("\nframes: 5\nframes_found: 5\nspeed_jiffies: 3\nframe_time_ms: 41.8\n"
                            "length_ms: 209.2\nnominal_length_ms: 214.3\n"
                            "ring_frame: true\ncut_short_in_frame: none\npalette_changes: 3\n"
                            "chunks: copy 1, line_delta 2, palette_64 3\n"),
            std::string::npos)
      << text.str();
  EXPECT_EQ(text.str().find("null"), std::string::npos) << text.str();
}

TEST_F(AnimationInfoTest, FlcWithItsCreationFieldsAndFilesThatAreNoAnimation) {
  using namespace fli_writer;
  // Three equal pictures of 64 by 40 with a delay of 70 ms. FLC speeds are in milliseconds, so
  // speed_jiffies is null, and the length and the nominal length are both 3 * 70 = 210 ms.
  fli_writer::Bytes flc =
      EncodeFlcFile(EncodeFlcAnimation(std::vector<Picture>(3, Picture(64 * 40, 2)),
                                       std::vector<Palette256>(3, Palette256{}), 64, 40, 70));
  PutU32At(flc, 26, 0x464C4942);  // creator
  const std::string path = Write("made.flc", flc);
  // 200 bytes are more than the 128 of a header, so it is the content that makes this no
  // animation, whatever its extension says.
  const std::string text_file = Write("notes.flc", fli_writer::Bytes(200, 'x'));
  // Starts as true, so the call has to clear it. The two bad files do that without keeping the
  // good one from being told.
  bool all_told = true;
  const std::string json = Json({path, text_file, (folder_ / "missing.fli").string()}, &all_told);
  EXPECT_FALSE(all_told);
  EXPECT_NE(json.find("{\"file\": \"" + path +
                      "\", \"format\": \"FLC\", \"width\": 64, "
                      "\"height\": 40, \"frames\": 3, \"frames_found\": 3, \"speed_jiffies\": null, "
                      "\"speed_ms\": 70, \"frame_time_ms\": 70.0, \"length_ms\": 210.0, "
                      "\"nominal_length_ms\": 210.0, \"ring_frame\": true, "
                      "\"cut_short_in_frame\": null"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"created\": null, \"creator\": \"0x464C4942\", \"updated\": null"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"file\": \"" + text_file + "\", \"format\": null, "), std::string::npos);
  EXPECT_NE(json.find("\"error\": \"not an FLI or FLC animation\"}"), std::string::npos);
  // The closing bracket right after this object shows that the missing file is told last, in the
  // order the files were given.
  EXPECT_NE(json.find("\"error\": \"No such file or directory\"}\n]\n"), std::string::npos) << json;
}

TEST_F(AnimationInfoTest, RealFilesWholeWithoutTheirRingFrameAndCutShort) {
  const fs::path folder = PELVANO_REAL_FLI_DIR;
  // The real files may not be there, so the test is skipped unless both are found.
  if (!fs::exists(folder / "shooter-intro.fli") || !fs::exists(folder / "a.fli")) {
    GTEST_SKIP() << "no real files in " << folder;
  }
  const std::string shooter = (folder / "shooter-intro.fli").string();
  const std::string a = (folder / "a.fli").string();
  const std::string json = Json({a, shooter});
  // The JSON holds both files' objects, so this search and the next may each match in either of
  // them.
  EXPECT_NE(json.find("\"format\": \"FLI\", \"width\": 320, \"height\": 200, \"frames\": 384, "
                      "\"frames_found\": 384, \"speed_jiffies\": 5"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"frames\": 51, \"frames_found\": 51, \"speed_jiffies\": 2, \"speed_ms\": null, "
                      "\"frame_time_ms\": 27.9, \"length_ms\": 1422.5, \"nominal_length_ms\": 1457.1, "
                      "\"ring_frame\": false, \"cut_short_in_frame\": null"),
            std::string::npos)
      << json;
  // A copy cut short in its record 101: the file ends 10 bytes into it.
  std::ifstream in(a, std::ios::binary);
  // The parentheses around the first iterator keep the line from being read as the declaration of
  // a function.
  fli_writer::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = 128;
  // Each record begins with its own size in bytes, so adding it leads to the next record. After
  // 100 additions, starting behind the 128-byte header, `at` is where record 101 begins.
  for (int record = 1; record < 101; ++record) at += ReadU32At(bytes, at);
  bytes.resize(at + 10);
  const std::string cut = Write("a-cut.fli", bytes);
  EXPECT_NE(Json({cut}).find("\"ring_frame\": false, \"cut_short_in_frame\": 101"),
            std::string::npos);
  // Speed 0, as it plays: one refresh of 13.95 ms a frame.
  const fs::path cylinder = folder / "cylindrx.fli";
  if (fs::exists(cylinder)) {
    // 1687.5 ms is 121 frames of 13.946 ms. The nominal length is 0 because it multiplies by the
    // stated speed and not by the refresh.
    EXPECT_NE(Json({cylinder.string()})
                  .find("\"speed_jiffies\": 0, \"speed_ms\": null, \"frame_time_ms\": 13.9, "
                        "\"length_ms\": 1687.5, \"nominal_length_ms\": 0.0"),
              std::string::npos);
  }
}

// The keys of each object of a JSON array, in order: a string at depth 2 followed by a colon.
std::vector<std::vector<std::string>> KeysOfEachObject(const std::string& json) {
  // Walks the text once, counting brackets: the array is depth 1, its objects depth 2, and
  // whatever is nested in them deeper, so nested keys are left out. The JSON must be well formed,
  // since a string without its closing quote would be read past the end.
  std::vector<std::vector<std::string>> objects;
  int depth = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      std::string text;
      for (++i; json[i] != '"'; ++i) {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string.
        if (json[i] == '\\') ++i;
        text += json[i];
      }
      // `i` stands on the closing quote here. A string that is a value is followed by a comma or a
      // bracket and so is not taken for a key.
      if (depth == 2 && json.compare(i + 1, 2, ": ") == 0) objects.back().push_back(text);
    } else if (c == '[' || c == '{') {
      if (++depth == 2) objects.emplace_back();
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return objects;
}

TEST_F(AnimationInfoTest, EveryFileHasTheSameKeysNullWhereAFactDoesNotApply) {
  using namespace fli_writer;
  const fli_writer::Bytes whole = FiveFrames();
  fli_writer::Bytes speed_zero = whole;
  // The speed is stored low byte first and is 3, so its high byte is 0 already and clearing this
  // one byte makes it 0.
  speed_zero[16] = 0;  // the header's speed
  fli_writer::Bytes no_ring = whole;
  no_ring.resize(whole.size() - (16 + 6 + 2 + 2 + 3));
  fli_writer::Bytes cut = whole;
  cut.resize(400);  // inside frame 1, which the header counts among 5
  fli_writer::Bytes broken = whole;
  // Frame 1's size leads to frame 2's record, whose first four bytes are its size. 8 is less than
  // the 16 bytes of the record header itself, so no such record can exist.
  PutU32At(broken, 128 + ReadU32At(whole, 128), 8);  // frame 2's record states 8 bytes
  const fli_writer::Bytes flc = EncodeFlcFile(EncodeFlcAnimation(
      std::vector<Picture>(3, Picture(64 * 40, 2)), std::vector<Palette256>(3, Palette256{}), 64,
      40, 10));
  std::vector<std::string> files = {
      Write("whole.fli", whole),   Write("zero.fli", speed_zero), Write("no-ring.fli", no_ring),
      Write("cut.fli", cut),       Write("broken.fli", broken),   Write("made.flc", flc),
      Write("notes.txt", fli_writer::Bytes(300, 'x')), (folder_ / "missing.fli").string()};
  const std::string json = Json(files);
  const std::vector<std::vector<std::string>> keys = KeysOfEachObject(json);
  // Stops the test on a mismatch, as the loop below uses the same index for both lists.
  ASSERT_EQ(keys.size(), files.size()) << json;
  const std::vector<std::string> expected = {
      "file", "format", "width", "height", "frames", "frames_found", "speed_jiffies", "speed_ms",
      "frame_time_ms", "length_ms", "nominal_length_ms", "ring_frame", "cut_short_in_frame",
      "broken_record_in_frame", "palette_changes", "chunks", "created", "creator", "updated",
      "updater", "aspect", "error"};
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(keys[i], expected) << files[i];
  // What differs between them, where it applies.
  for (const char* fact :
       {"\"frames\": 5, \"frames_found\": 0, ", "\"broken_record_in_frame\": 2, ",
        "\"speed_jiffies\": 0, \"speed_ms\": null, \"frame_time_ms\": 13.9, \"length_ms\": 69.7, "
        "\"nominal_length_ms\": 0.0, ",
        "\"speed_jiffies\": null, \"speed_ms\": 10, \"frame_time_ms\": 10.0, \"length_ms\": 30.0, "
        "\"nominal_length_ms\": 30.0, ",
        "\"aspect\": null, \"error\": null}", "\"error\": \"No such file or directory\"}"}) {
    // Looks through the whole array, so a fact may come from any of the files: "frames_found" 0 is
    // the one cut at 400 bytes, and 69.7 ms is 5 frames of 13.946 ms at speed 0.
    EXPECT_NE(json.find(fact), std::string::npos) << fact << "\n" << json;
  }
}

TEST_F(AnimationInfoTest, AFolderIsToldAsItsAnimationsInTheOrderDirectPlayListsThem) {
  fs::create_directories(folder_ / "list");
  fs::create_directories(folder_ / "empty");
  Write("list/10.fli", FiveFrames());
  // The names are chosen so that plain text order would put "10" before "2", while the list goes
  // by number. The capital extension must be accepted too.
  Write("list/2.FLI", FiveFrames());
  Write("list/notes.txt", fli_writer::Bytes(10, 'x'));
  bool all_told = false;
  const std::string json =
      Json({(folder_ / "list").string(), (folder_ / "empty").string()}, &all_told);
  EXPECT_FALSE(all_told);  // the empty folder
  const size_t two = json.find("\"file\": \"" + (folder_ / "list" / "2.FLI").string() + "\"");
  const size_t ten = json.find("\"file\": \"" + (folder_ / "list" / "10.fli").string() + "\"");
  // Both must be found before they are compared: npos is the largest size_t, so a missing "10.fli"
  // would pass as coming later.
  ASSERT_NE(two, std::string::npos) << json;
  ASSERT_NE(ten, std::string::npos) << json;
  EXPECT_LT(two, ten);
  EXPECT_EQ(json.find("notes.txt"), std::string::npos) << json;
  EXPECT_NE(json.find("\"file\": \"" + (folder_ / "empty").string() + "\", \"format\": null"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"error\": \"no FLI or FLC files in it\"}\n]\n"), std::string::npos) << json;
  // The stream is made on the heap and dereferenced because a temporary cannot be bound to a
  // non-const reference; it lives until the end of the statement. Without the empty folder the
  // call returns true.
  EXPECT_TRUE(player::WriteAnimationInfo({(folder_ / "list").string()}, player::InfoStyle::Text,
                                         *std::make_unique<std::ostringstream>()));
}

}  // namespace
