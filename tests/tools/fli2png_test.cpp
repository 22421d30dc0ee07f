// fli2png as a program: one PNG per frame record with the DAC's colours as the VGA shows them,
// and how it ends on files it cannot show whole or at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/vga_bios_palettes.h"
#include "tests/tools/tool_runs.h"
#include "tools/fli2png/indexed_png_writer.h"
#include "tools/fli_writer/fli_writer.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;

// Frame 1: the top half colour 1, the bottom half colour 2, pixel 0 colour 3, with colours whose
// components run from 0 to above 63. Frame 2: row 10 becomes colour 3 and entry 1 changes. Frame 3:
// a record without data. Then the ring frame.
struct Fixture {
  std::vector<fw::Picture> pictures;
  fw::Animation animation;
};

Fixture ThreeFrames() {
  fw::Picture first(fw::kPixels, 1);
  std::fill(first.begin() + fw::kPixels / 2, first.end(), 2);
  first[0] = 3;
  fw::Picture second = first;
  std::fill(second.begin() + 10 * 320, second.begin() + 11 * 320, 3);

  fw::Palette before{};
  before[1] = {0, 1, 62};
  before[2] = {63, 69, 127};  // the VGA shows the low 6 bits: 63, 5, 63
  before[3] = {255, 32, 31};
  fw::Palette after = before;
  after[1] = {10, 20, 30};

  Fixture fixture;
  fixture.pictures = {first, second, second, first};
  fixture.animation.header.speed = 3;
  fixture.animation.frames = {fw::EncodeFirstFrame(first, before),
                              fw::EncodeChange(first, before, second, after), fw::Frame{},
                              fw::EncodeChange(second, after, first, before)};
  return fixture;
}

class Fli2Png : public ::testing::Test {
 protected:
  fs::path WriteAnimation(const fw::Bytes& bytes) {
    const fs::path path = folder_.path() / "anim.fli";
    fw::WriteFile(path, bytes);
    return path;
  }
  CommandResult Run(const fs::path& file, const std::string& out_dir) {
    return RunCommand({FLI2PNG_PATH, file.string(), out_dir});
  }
  fs::path OutDir() const { return folder_.path() / "out"; }

  TempFolder folder_;
};

TEST_F(Fli2Png, WritesEveryRecordsPictureWithTheColoursTheVgaShows) {
  const Fixture fixture = ThreeFrames();
  const CommandResult run =
      Run(WriteAnimation(fw::EncodeFile(fixture.animation)), OutDir().string());
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");

  const std::vector<fs::path> pngs = NumberedPngs(OutDir());
  ASSERT_EQ(pngs.size(), 4u);  // frames 1 to 3 and the ring frame
  for (size_t k = 0; k < pngs.size(); ++k) {
    SCOPED_TRACE(pngs[k].filename());
    const IndexedPicture picture = ReadIndexedPng(pngs[k]);
    EXPECT_TRUE(picture.pixels == fixture.pictures[k]);
    // ((v AND 63) x 255 + 31) / 63
    EXPECT_EQ(picture.palette[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(picture.palette[1], (k == 1 || k == 2 ? Rgb{40, 81, 121} : Rgb{0, 4, 251}));
    EXPECT_EQ(picture.palette[2], (Rgb{255, 20, 255}));
    EXPECT_EQ(picture.palette[3], (Rgb{255, 130, 125}));
  }
}

// The mode set loads the VGA BIOS's palette: what frame 1 does not set shows its colours (ffmpeg
// starts from black there; ffmpeg_agreement_test.cpp says so too).
TEST_F(Fli2Png, ColoursTheFileLeavesAloneAreTheVgaDefaults) {
  fw::Picture every_index(fw::kPixels);
  for (size_t i = 0; i < every_index.size(); ++i) every_index[i] = static_cast<uint8_t>(i);
  std::vector<fw::Rgb> sixteen(16, fw::Rgb{1, 2, 3});
  const fw::Chunk copy = fw::CopyChunk(every_index);
  struct Case {
    const char* name;
    std::vector<fw::Chunk> first_frame;
    size_t set_entries;
  };
  for (const Case& c : {Case{"no palette", {copy}, 0},
                        Case{"entries 0-15", {fw::PaletteChunk({{0, sixteen}}), copy}, 16}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(OutDir());
    fw::Animation animation;
    animation.frames = {fw::FrameOf(c.first_frame), fw::Frame{}};
    const CommandResult run = Run(WriteAnimation(fw::EncodeFile(animation)), OutDir().string());
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const IndexedPicture picture = ReadIndexedPng(OutDir() / "0001.png");
    for (size_t i = 0; i < 256; ++i) {
      const auto& vga = platform::VgaDefaultPalette()[i];
      const Rgb expected = i < c.set_entries
                               ? Rgb{fli2png::ShownComponent(1), fli2png::ShownComponent(2),
                                     fli2png::ShownComponent(3)}
                               : Rgb{fli2png::ShownComponent(vga[0]),
                                     fli2png::ShownComponent(vga[1]),
                                     fli2png::ShownComponent(vga[2])};
      ASSERT_EQ(picture.palette[i], expected) << "entry " << i;
    }
  }
}

TEST_F(Fli2Png, DashWritesNothing) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  const CommandResult run = Run(file, "-");
  fs::current_path(before);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
}

TEST_F(Fli2Png, AFileItCannotShowAtAllGivesAMessageAndNoPicture) {
  fw::Animation wrong_magic = ThreeFrames().animation;
  wrong_magic.header.magic = 0xAF13;  // neither FLI (AF11h) nor FLC (AF12h)
  const fs::path refused = WriteAnimation(fw::EncodeFile(wrong_magic));
  // What is no regular file must not hold it up: a FIFO without a writer, an endless device.
  const fs::path fifo = folder_.path() / "fifo.fli";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path zero = folder_.path() / "zero.fli";
  fs::create_symlink("/dev/zero", zero);
  for (const fs::path& file :
       {folder_.path() / "missing.fli", refused, folder_.path(), fifo, zero}) {
    SCOPED_TRACE(file);
    const CommandResult run = RunCommand({"timeout", "5", FLI2PNG_PATH, file, OutDir()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find(file.string()), std::string::npos) << run.standard_error;
    EXPECT_FALSE(fs::exists(OutDir())) << "a folder made for no picture";
  }
}

TEST_F(Fli2Png, AnOutdirThatCannotBeAFolderIsNamed) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  const fs::path a_file = folder_.path() / "afile";
  fw::WriteFile(a_file, {'x'});
  struct Case {
    std::string out_dir;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {a_file.string(), "it is a file"},
      {(a_file / "sub").string(), "Not a directory"},
      {"", "No such file or directory"},
      {"/dev/null", "it is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out_dir);
    const CommandResult run = Run(file, c.out_dir);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error, "fli2png: cannot create " + c.out_dir + ": " + c.reason + "\n");
  }
  // Folders above OUTDIR are made as needed.
  EXPECT_EQ(Run(file, (OutDir() / "deeper").string()).exit_code, 0);
  EXPECT_EQ(NumberedPngs(OutDir() / "deeper").size(), 4u);
}

// Numbered pictures this export does not write over are named, never removed; other files are
// not pictures of an export.
TEST_F(Fli2Png, OlderPicturesInTheOutdirAreNamedAndKept) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  struct Case {
    std::vector<std::string> there;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {{"0002.png", "notes.txt", "cover.png"}, ""},
      {{"0500.png"}, "1 older picture (0500.png)"},
      {{"9999.png", "0005.png"}, "2 older pictures (0005.png, 9999.png)"},
      {{"9999.png", "00002.png", "0500.png", "0003.png"},
       "3 older pictures (00002.png ... 9999.png)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    fs::remove_all(OutDir());
    fs::create_directories(OutDir());
    for (const std::string& name : c.there) fw::WriteFile(OutDir() / name, {'o', 'l', 'd'});
    const CommandResult run = Run(file, OutDir().string());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(
        run.standard_error,
        c.notice.empty() ? "" : "fli2png: " + OutDir().string() + " also holds " + c.notice + "\n");
    for (const std::string& name : c.there) EXPECT_TRUE(fs::exists(OutDir() / name)) << name;
  }
}

// 60,001 records (60,000 frames and the ring frame) of a tiny FLC: 5 digits, listed in frame
// order by ls.
TEST_F(Fli2Png, PictureNamesListInFrameOrderForAnyFrameCount) {
  fw::Palette256 palette{};
  palette[1] = {200, 10, 10};
  fw::FlcAnimation animation;
  animation.header.width = 4;
  animation.header.height = 2;
  animation.frames.push_back(fw::EncodeFlcFirstFrame(fw::Picture(8, 1), palette, 4, 2));
  animation.frames.resize(60001);
  const CommandResult run = Run(WriteAnimation(fw::EncodeFlcFile(animation)), OutDir().string());
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  const CommandResult listed = RunCommand({"ls", OutDir().string()});
  std::string expected;
  for (int record = 1; record <= 60001; ++record) {
    char name[16] = {};
    std::snprintf(name, sizeof name, "%05d.png\n", record);
    expected += name;
  }
  EXPECT_TRUE(listed.standard_output == expected) << listed.standard_output.substr(0, 200);
}

// A file cut short gives the pictures of the records read whole, then says where it ends; one
// that ends inside its ring frame has shown every frame and is whole, as the player counts it.
TEST_F(Fli2Png, AFileCutShortGivesThePicturesSoFarAndSaysWhereItEnds) {
  const fw::Bytes whole = fw::EncodeFile(ThreeFrames().animation);
  const size_t frame1_end = 128 + fw::EncodeFrame(ThreeFrames().animation.frames[0]).size();
  struct Case {
    size_t keep_bytes;
    size_t pictures;
    int frame;  // 0: whole
  };
  for (const Case& c : {Case{whole.size() - 5, 3, 0}, Case{frame1_end + 20, 1, 2},
                        Case{frame1_end, 1, 2}, Case{140, 0, 1}}) {
    SCOPED_TRACE(c.keep_bytes);
    fs::remove_all(OutDir());
    const fs::path file = WriteAnimation(fw::Bytes(whole.begin(), whole.begin() + c.keep_bytes));
    const CommandResult run = Run(file, OutDir().string());
    EXPECT_EQ(run.exit_code, c.frame == 0 ? 0 : 1);
    EXPECT_EQ(run.standard_error, c.frame == 0 ? ""
                                               : "fli2png: " + file.string() +
                                                     ": the file ends inside frame " +
                                                     std::to_string(c.frame) + "\n");
    EXPECT_EQ(NumberedPngs(OutDir()).size(), c.pictures);
  }
}

// A record whose Size counts a pad byte its writer never wrote, at the end of the file (as
// Pillow's hopper.fli has it): shown as a whole frame. A file of frames 1 to N without the ring
// frame after them is whole, for fli2png as for fli2gif, and --frame finds no frame past N.
TEST_F(Fli2Png, AFrameShortOnlyOfItsPaddingIsShown) {
  for (const size_t records : {size_t{1}, size_t{2}, size_t{4}}) {
    SCOPED_TRACE(records);
    fs::remove_all(OutDir());
    fw::Animation animation = ThreeFrames().animation;
    // Frames 1 to N and no ring frame, or all three and the ring frame.
    animation.header.frame_count = static_cast<uint16_t>(std::min<size_t>(records, 3));
    animation.frames.resize(records);
    fw::Frame& last = animation.frames.back();
    last.stated_size = static_cast<uint32_t>(fw::EncodeFrame(last).size() + 1);
    const fs::path file = WriteAnimation(fw::EncodeFile(animation));
    const CommandResult run = Run(file, OutDir().string());
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
    const std::vector<fs::path> pngs = NumberedPngs(OutDir());
    ASSERT_EQ(pngs.size(), records);
    EXPECT_TRUE(ReadIndexedPng(pngs.back()).pixels == ThreeFrames().pictures[records - 1]);

    const CommandResult gif =
        RunCommand({FLI2GIF_PATH, file.string(), (folder_.path() / "out.gif").string()});
    EXPECT_EQ(gif.exit_code, 0) << gif.standard_error;
    const std::string past = std::to_string(records + 1);
    const CommandResult still = RunCommand({FLI2PNG_PATH, "--frame", past, file.string(),
                                            (folder_.path() / "still.png").string()});
    EXPECT_EQ(still.exit_code, 1);
    EXPECT_EQ(still.standard_error, "fli2png: " + file.string() + " has " +
                                        std::to_string(records) +
                                        " frame records; there is no frame " + past + "\n");
  }
}

// Real files that lack only their ring frame (shooter-intro.fli) are whole, as the player and
// fli2gif count them: every real file is.
TEST_F(Fli2Png, RealFilesWithoutTheirRingFrameAreWhole) {
  const fs::path shooter = fs::path(PELVANO_REAL_FLI_DIR) / "shooter-intro.fli";
  if (!fs::exists(shooter)) GTEST_SKIP() << shooter << " is not there";
  for (const auto& entry : fs::directory_iterator(PELVANO_REAL_FLI_DIR)) {
    if (entry.path().extension() != ".fli") continue;
    SCOPED_TRACE(entry.path().filename().string());
    fs::remove_all(OutDir());
    const CommandResult run = Run(entry.path(), OutDir().string());
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(run.standard_error, "");
  }
  EXPECT_EQ(NumberedPngs(OutDir()).size() > 0, true);
  fs::remove_all(OutDir());
  ASSERT_EQ(Run(shooter, OutDir().string()).exit_code, 0);
  EXPECT_EQ(NumberedPngs(OutDir()).size(), 51u);
}

// What a user gets wrong: a picture's name as OUTDIR, and a name whose ending is not the format
// written, which is written all the same after one line of warning (not for streams).
TEST_F(Fli2Png, NamesThatSayAnotherKindOfFile) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  for (const std::string name : {"preview.png", "preview.GIF"}) {
    const CommandResult run = Run(file, (folder_.path() / name).string());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.standard_error.find("give --frame N (that frame) or --size S"), std::string::npos)
        << run.standard_error;
    EXPECT_NE(run.standard_error.find("Try 'fli2png --help'"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_.path() / name));
  }
  // An existing folder of that name is a folder.
  fs::create_directory(folder_.path() / "shots.png");
  EXPECT_EQ(Run(file, (folder_.path() / "shots.png").string()).exit_code, 0);
  EXPECT_EQ(NumberedPngs(folder_.path() / "shots.png").size(), 4u);

  struct Case {
    std::vector<std::string> command;
    std::string out;
    std::string warning;  // empty: none
  };
  const std::string gif = (folder_.path() / "out.png").string();
  const std::string png = (folder_.path() / "out.gif").string();
  const std::vector<Case> cases = {
      {{FLI2GIF_PATH, file.string()}, gif,
       "fli2gif: warning: " + gif + " does not end in .gif; the animation written there is a GIF\n"},
      {{FLI2PNG_PATH, "--frame", "2", file.string()}, png,
       "fli2png: warning: " + png + " does not end in .png; the picture written there is a PNG\n"},
      {{FLI2GIF_PATH, file.string()}, "/dev/null", ""},
      {{FLI2PNG_PATH, "--size", "32", file.string()}, "/dev/null", ""},
      {{FLI2GIF_PATH, file.string()}, (folder_.path() / "OUT.GIF").string(), ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = c.command;
    command.push_back(c.out);
    const CommandResult run = RunCommand(command);
    EXPECT_EQ(run.exit_code, 0) << c.out << ": " << run.standard_error;
    EXPECT_EQ(run.standard_error, c.warning);
  }
  EXPECT_EQ(fs::file_size(gif) > 0 && fs::file_size(png) > 0, true);
  const CommandResult to_pipe =
      RunCommand({"sh", "-c", "\"$0\" \"$1\" - | cat > /dev/null", FLI2GIF_PATH, file.string()});
  EXPECT_EQ(to_pipe.standard_error, "");
}

// Pictures are encoded side by side; none after the one that failed is left, as in an export
// made one picture after another. What is in the way is left as it was; a FIFO does not hold the
// export up.
TEST_F(Fli2Png, APictureThatCannotBeWrittenEndsTheExportWithItsName) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  const fs::path second = OutDir() / "0002.png";
  struct Case {
    const char* in_the_way;
    std::string reason;
  };
  for (const Case& c :
       {Case{"a folder", "Is a directory"}, Case{"a FIFO", "No such device or address"}}) {
    SCOPED_TRACE(c.in_the_way);
    fs::remove_all(OutDir());
    fs::create_directories(OutDir());
    if (c.in_the_way == std::string("a folder")) {
      fs::create_directory(second);
    } else {
      ASSERT_EQ(::mkfifo(second.c_str(), 0666), 0);
    }
    const CommandResult run = RunCommand({"timeout", "10", FLI2PNG_PATH, file, OutDir()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error,
              "fli2png: cannot write " + second.string() + ": " + c.reason + "\n");
    EXPECT_TRUE(ReadIndexedPng(OutDir() / "0001.png").pixels == ThreeFrames().pictures[0]);
    EXPECT_EQ(std::distance(fs::directory_iterator(OutDir()), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::exists(fs::symlink_status(second)));
  }
}

// A disk that fills up (here: a file size limit of 1 KB, below a picture's size) leaves no
// picture cut short behind, in a folder export as for one frame.
TEST_F(Fli2Png, APictureTheDiskCannotHoldIsNotLeftCutShort) {
  const fs::path file = WriteAnimation(fw::EncodeFile(ThreeFrames().animation));
  const std::string one_frame = (folder_.path() / "one.png").string();
  const std::vector<std::vector<std::string>> cases = {
      {file.string(), OutDir().string()},
      {"--frame", "2", file.string(), one_frame},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    fs::create_directories(OutDir());
    // SIGXFSZ ignored: a write past the limit fails with EFBIG, as one on a full disk does.
    std::vector<std::string> command = {"bash", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$@\"",
                                        "bash", FLI2PNG_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const CommandResult run = RunCommand(command);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("File too large"), std::string::npos) << run.standard_error;
    EXPECT_TRUE(fs::is_empty(OutDir())) << "pictures left in the folder";
    EXPECT_FALSE(fs::exists(one_frame));
  }
}

// Played where it lies: read-only, and under a name the player's DOS names cannot say.
TEST_F(Fli2Png, PlaysAReadOnlyFileInPlace) {
  const fw::Bytes bytes = fw::EncodeFile(ThreeFrames().animation);
  const std::vector<std::string> names = {"anim.fli", "back\\slash.fli",
                                          std::string(250, 'n') + ".fli"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::remove_all(OutDir());
    const fs::path file = folder_.path() / name;
    fw::WriteFile(file, bytes);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const CommandResult run = Run(file, OutDir().string());
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    EXPECT_EQ(NumberedPngs(OutDir()).size(), 4u);
  }
}

}  // namespace
}  // namespace tools_test
