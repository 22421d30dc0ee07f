// DOS file services on the host's file system: names, errors, what is no file to open, text
// lines and their safe replacement, block reads.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/run_error.h"

namespace {

namespace fs = std::filesystem;
using dos::IoCheck;
using dos::IOResult;
using dos::TextFile;
using dos::UntypedFile;

// Each test runs in a fresh current folder, as the programs run in the user's.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "pelvano-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    fs::current_path(folder_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }
  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The error number a checked operation ends the program with (0 when it does not).
  static int CheckedError(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const platform::ProgramEnd& end) {
      EXPECT_TRUE(end.run_time_error);
      return end.exit_code;
    }
    return 0;
  }

  platform::HeadlessPc pc_;
  fs::path previous_;
  fs::path folder_;
};

TEST_F(FilesTest, OpenErrorsMapToDosNumbers) {
  Put("PLAIN.TXT", "x");
  fs::create_directory("Sub");
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"nofile.cfg", 2},
      {"sub/nofile.fli", 2},
      {"nodir/x.fli", 3},
      {"nodir\\x.fli", 3},
      {"plain.txt/x.fli", 3},  // a file where a folder should be
      {"sub", 2},              // a folder is no file
      {"", 2},
  };
  for (const Case& c : cases) {
    TextFile text;
    text.Assign(c.name);
    text.Reset(IoCheck::Off);
    EXPECT_EQ(IOResult(), c.error) << "text " << c.name;
    EXPECT_FALSE(text.is_open());
    UntypedFile untyped;
    untyped.Assign(c.name);
    untyped.Reset(IoCheck::Off);
    EXPECT_EQ(IOResult(), c.error) << "untyped " << c.name;
    EXPECT_FALSE(untyped.is_open());
  }
}

TEST_F(FilesTest, CheckedFailureEndsTheProgramWithTheRunTimeErrorLine) {
  const platform::HeadlessPc::Outcome outcome = pc_.Run([] {
    UntypedFile file;
    file.Assign("MISSING.FLI");
    file.Reset();
    ADD_FAILURE() << "the program went on after a failed checked open";
  });
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_TRUE(outcome.run_time_error);
  EXPECT_TRUE(std::regex_match(outcome.error_output,
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << outcome.error_output;
}

// Nothing is ever written to an untyped file, so one marked read-only (no owner write permission,
// which counts for root too) opens for reading; it still may not be replaced as text.
TEST_F(FilesTest, AFileMarkedReadOnlyOpensForReadingButIsNotReplaced) {
  Put("INTRO.FLI", "0123456789");
  fs::permissions("INTRO.FLI", fs::perms::owner_read | fs::perms::group_read);
  UntypedFile file;
  file.Assign("intro.fli");
  file.Reset();
  EXPECT_TRUE(file.is_open()) << "running as uid " << geteuid();
  char buffer[10] = {};
  file.BlockRead(buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  file.Close();

  TextFile text;
  text.Assign("intro.fli");
  text.Reset();
  EXPECT_EQ(text.ReadLine(), "0123456789");
  text.Close();
  text.Rewrite(IoCheck::Off);
  EXPECT_EQ(IOResult(), 5);
  EXPECT_EQ(text.host_error(), EACCES);
  EXPECT_EQ(Contents("INTRO.FLI"), "0123456789");
  EXPECT_EQ(fs::status("INTRO.FLI").permissions(), fs::perms::owner_read | fs::perms::group_read);
}

// A FIFO, a device, a socket or a folder behind a name is no file to read: each is refused as a
// missing file is, at once (a FIFO without a writer would block an open or a read for ever, a
// device like /dev/zero would never end), and none is replaced by Rewrite.
TEST_F(FilesTest, AnythingButARegularFileIsRefusedAsMissingWithoutWaiting) {
  ASSERT_EQ(mkfifo("PIPE.FLI", 0666), 0);
  fs::create_symlink("/dev/zero", "ZERO.FLI");
  fs::create_symlink("/dev/null", "NULL.CFG");
  fs::create_directory("FOLDER.FLI");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "SOCKET.FLI");
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  for (const char* name : {"pipe.fli", "zero.fli", "null.cfg", "folder.fli", "socket.fli"}) {
    SCOPED_TRACE(name);
    UntypedFile untyped;
    untyped.Assign(name);
    untyped.Reset(IoCheck::Off);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_FALSE(untyped.is_open());
    EXPECT_EQ(CheckedError([&] { untyped.Reset(); }), 2);

    TextFile text;
    text.Assign(name);
    text.Reset(IoCheck::Off);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_FALSE(text.is_open());
    text.Rewrite(IoCheck::Off);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_FALSE(text.is_open());
  }
  close(listener);
  EXPECT_TRUE(fs::is_fifo("PIPE.FLI"));
  EXPECT_TRUE(fs::is_character_file("NULL.CFG"));
  EXPECT_TRUE(fs::is_socket("SOCKET.FLI"));
}

// On a read-only file system the read-write open is refused; the file is read all the same.
TEST_F(FilesTest, AFileOnAReadOnlyFileSystemOpensForReading) {
  fs::create_directory("ro");
  if (mount("tmpfs", "ro", "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  Put("ro/ANIM.FLI", "abc");
  ASSERT_EQ(mount("tmpfs", "ro", "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  UntypedFile file;
  file.Assign("ro\\anim.fli");
  file.Reset(IoCheck::Off);
  const int result = IOResult();
  char buffer[3] = {};
  if (result == 0) file.BlockRead(buffer, 3);
  file.Close(IoCheck::Off);
  umount2("ro", MNT_DETACH);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FilesTest, BlockReadsAndSeeks) {
  Put("a.fli", "0123456789");
  UntypedFile file;
  file.Assign("A.FLI");
  file.Reset();
  char buffer[16] = {};
  file.BlockRead(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");

  file.BlockRead(buffer, 0);  // nothing read, no error
  file.Seek(8);
  file.BlockRead(buffer, 2);
  EXPECT_EQ(std::string(buffer, 2), "89");

  file.Seek(6);
  std::fill(std::begin(buffer), std::end(buffer), '.');
  file.BlockRead(buffer, 10, IoCheck::Off);
  EXPECT_EQ(IOResult(), 100);
  EXPECT_EQ(std::string(buffer, 6), "6789..");  // the bytes that were there are stored
  EXPECT_EQ(CheckedError([&] { file.BlockRead(buffer, 1); }), 100);  // at the end
  file.BlockRead(buffer, 0, IoCheck::Off);
  EXPECT_EQ(IOResult(), 0);

  file.Seek(1000);  // beyond the end: allowed, the read comes short
  file.BlockRead(buffer, 1, IoCheck::Off);
  EXPECT_EQ(IOResult(), 100);
  file.Seek(-1, IoCheck::Off);
  EXPECT_EQ(IOResult(), 131);
  file.Close();
  EXPECT_FALSE(file.is_open());
}

// Reads are served from a read-ahead buffer; every step below stores what reading the file
// directly would, and leaves the position where it would: reads that end at, straddle or span the
// buffer's end, seeks back into bytes read before, a seek refused, a count of 0, the file's end.
TEST_F(FilesTest, BlockReadsOfALargeFileAcrossTheReadAheadAndSeeks) {
  std::string bytes(150000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7) ^ (i >> 8));
  Put("BIG.FLI", bytes);
  UntypedFile file;
  file.Assign("big.fli");
  file.Reset();
  struct Step {
    int32_t seek;  // -2: no seek before the read
    uint16_t count;
    size_t from;  // where the bytes read come from
    size_t stored;
    int error;  // of the read
  };
  constexpr int32_t kNoSeek = -2;
  const Step steps[] = {
      {kNoSeek, 128, 0, 128, 0},
      {kNoSeek, 65400, 128, 65400, 0},    // up to 8 bytes before 64 KiB
      {kNoSeek, 16, 65528, 16, 0},        // across 64 KiB
      {kNoSeek, 65535, 65544, 65535, 0},  // across 128 KiB as well
      {65530, 20, 65530, 20, 0},          // back into bytes read before
      {100, 16, 100, 16, 0},              // back to the first ones
      {-1, 4, 116, 4, 0},                 // refused: the reads go on where they were
      {5000, 0, 5000, 0, 0},              // nothing read ...
      {kNoSeek, 4, 5000, 4, 0},           // ... and the position kept
      {149990, 20, 149990, 10, 100},      // the end comes first
      {kNoSeek, 1, 150000, 0, 100},
      {200000, 1, 200000, 0, 100},
      {0, 4, 0, 4, 0},
  };
  std::vector<char> buffer(65536);
  for (const Step& step : steps) {
    const std::string where =
        "reading " + std::to_string(step.count) + " from " + std::to_string(step.from);
    if (step.seek != kNoSeek) {
      file.Seek(step.seek, IoCheck::Off);
      EXPECT_EQ(IOResult(), step.seek < 0 ? 131 : 0) << where;
    }
    std::fill(buffer.begin(), buffer.end(), '.');
    file.BlockRead(buffer.data(), step.count, IoCheck::Off);
    EXPECT_EQ(IOResult(), step.error) << where;
    const std::string expected = step.stored == 0 ? "" : bytes.substr(step.from, step.stored);
    EXPECT_EQ(std::string(buffer.data(), step.stored), expected) << where;
    EXPECT_EQ(buffer[step.stored], '.') << where;
  }
  file.Seek(70000);
  file.BlockRead(buffer.data(), 4);
  file.Reset();  // opened anew, it reads from the start
  file.BlockRead(buffer.data(), 4);
  EXPECT_EQ(std::string(buffer.data(), 4), bytes.substr(0, 4));
  file.Close();
  file.BlockRead(buffer.data(), 1, IoCheck::Off);
  EXPECT_EQ(IOResult(), 103);
}

TEST_F(FilesTest, OperationsOnFilesNotOpenOrOpenTheOtherWay) {
  Put("CFG", "1\r\n");
  char byte = 0;
  UntypedFile untyped;
  untyped.Assign("CFG");
  TextFile reading;
  reading.Assign("CFG");
  reading.Reset();
  TextFile writing;
  writing.Assign("OUT");
  writing.Rewrite();
  TextFile unopened;
  struct Case {
    const char* what;
    std::function<void(IoCheck)> operation;
    int error;
  };
  const Case cases[] = {
      {"block read, not open", [&](IoCheck c) { untyped.BlockRead(&byte, 1, c); }, 103},
      {"seek, not open", [&](IoCheck c) { untyped.Seek(0, c); }, 103},
      {"close, not open", [&](IoCheck c) { untyped.Close(c); }, 103},
      {"read line, not open", [&](IoCheck c) { unopened.ReadLine(255, c); }, 103},
      {"write line, not open", [&](IoCheck c) { unopened.WriteLine("x", c); }, 103},
      {"close text, not open", [&](IoCheck c) { unopened.Close(c); }, 103},
      {"read line from a file being written", [&](IoCheck c) { writing.ReadLine(255, c); }, 104},
      {"write line to a file being read", [&](IoCheck c) { reading.WriteLine("x", c); }, 105},
  };
  for (const Case& c : cases) {
    c.operation(IoCheck::Off);
    EXPECT_EQ(IOResult(), c.error) << c.what;
    EXPECT_EQ(CheckedError([&] { c.operation(IoCheck::On); }), c.error) << c.what;
  }
}

TEST_F(FilesTest, IOResultIsClearedByFetchingAndSetByEveryOperation) {
  Put("here.fli", "abc");
  UntypedFile file;
  file.Assign("gone.fli");
  file.Reset(IoCheck::Off);
  EXPECT_EQ(IOResult(), 2);
  EXPECT_EQ(IOResult(), 0);

  file.Reset(IoCheck::Off);  // left unfetched ...
  file.Assign("here.fli");
  file.Reset(IoCheck::Off);  // ... and not taken for the next open's result
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(file.is_open());
}

TEST_F(FilesTest, DosNamesMatchWhateverTheCaseAndTakeBackslashes) {
  fs::create_directories("Anims/Old");
  Put("Anims/Old/Intro.FLI", "x");
  Put("PELVANO.CFG", "1\r\n");
  struct Case {
    const char* dos_name;
    const char* host_path;
  };
  const Case cases[] = {
      {"pelvano.cfg", "PELVANO.CFG"},
      {"PELVANO.CFG", "PELVANO.CFG"},
      {"anims\\old\\intro.fli", "Anims/Old/Intro.FLI"},
      {"ANIMS/OLD/INTRO.FLI", "Anims/Old/Intro.FLI"},
      {".\\anims\\..\\Pelvano.Cfg", "./Anims/../PELVANO.CFG"},
      {"anims\\new\\intro.fli", "Anims/new/intro.fli"},  // missing parts as given
      {"new.cfg", "new.cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::HostPath(c.dos_name), c.host_path) << c.dos_name;
  EXPECT_EQ(dos::HostPath(folder_.string() + "/anims/OLD"), folder_.string() + "/Anims/Old");

  UntypedFile file;
  file.Assign("anims\\old\\intro.fli");
  file.Reset();
  EXPECT_TRUE(file.is_open());
}

TEST_F(FilesTest, RewriteReplacesTheFileOfThatNameInAnyCaseAndWritesCrLf) {
  Put("PELVANO.CFG", "1\r\nsomething longer\r\n");
  TextFile file;
  file.Assign("pelvano.cfg");
  file.Rewrite();
  file.WriteLine("2");
  file.Close();
  EXPECT_EQ(Contents("PELVANO.CFG"), "2\r\n");
  EXPECT_FALSE(fs::exists(folder_ / "pelvano.cfg"));

  file.Assign("NEW.CFG");
  file.Rewrite();
  file.WriteLine("");
  file.WriteLine("ab");
  file.Close();
  EXPECT_EQ(Contents("NEW.CFG"), "\r\nab\r\n");
}

// A write that fails (here: the process may write no byte, as on a full disk) is 101, and the
// file that was there stays as it was, with no temporary file left beside it.
TEST_F(FilesTest, AFailedWriteIs101AndKeepsTheOldFile) {
  Put("PELVANO.CFG", "1\r\n");
  struct FileSizeLimit {
    FileSizeLimit() {
      getrlimit(RLIMIT_FSIZE, &before);
      rlimit none = before;
      none.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &none);
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    }
    ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &before);
      signal(SIGXFSZ, SIG_DFL);
    }
    rlimit before{};
  };
  for (const IoCheck check : {IoCheck::Off, IoCheck::On}) {
    TextFile file;
    file.Assign("pelvano.cfg");
    int error = 0;
    {
      const FileSizeLimit no_bytes;
      file.Rewrite();
      error = CheckedError([&] { file.WriteLine("2", check); });
      if (check == IoCheck::Off) error = IOResult();
    }
    EXPECT_EQ(error, 101);
    EXPECT_EQ(file.host_error(), EFBIG);
    EXPECT_FALSE(file.is_open());
    file.Close(IoCheck::Off);
    EXPECT_EQ(IOResult(), 103);
    EXPECT_EQ(Contents("PELVANO.CFG"), "1\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
}

// The replacement keeps what the old file's name was: its permissions, and a link stays a link.
TEST_F(FilesTest, RewriteKeepsPermissionsAndLinks) {
  fs::create_directory("real");
  Put("real/PELVANO.CFG", "1\r\n");
  fs::permissions("real/PELVANO.CFG", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real/PELVANO.CFG", "PELVANO.CFG");
  TextFile file;
  file.Assign("PELVANO.CFG");
  file.Rewrite();
  file.WriteLine("2");
  file.Close();
  EXPECT_TRUE(fs::is_symlink("PELVANO.CFG"));
  EXPECT_EQ(Contents("real/PELVANO.CFG"), "2\r\n");
  EXPECT_EQ(fs::status("real/PELVANO.CFG").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1);
}

// A program that ends between Rewrite and Close (a run-time error, Ctrl-Break) leaves the old file.
TEST_F(FilesTest, AReplacementNeverClosedLeavesTheOldFile) {
  Put("PELVANO.CFG", "1\r\n");
  {
    TextFile file;
    file.Assign("PELVANO.CFG");
    file.Rewrite();
    file.WriteLine("2");
  }
  EXPECT_EQ(Contents("PELVANO.CFG"), "1\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, TextLinesEndAtCrLfLfOrCrAndAt1Ah) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t max_length;
    std::vector<std::string> lines;  // then the end: empty lines
  };
  const Case cases[] = {
      {"CR LF", "1\r\n2\r\n", 255, {"1", "2"}},
      {"LF", "1\n2\n", 255, {"1", "2"}},
      {"CR", "1\r2\r", 255, {"1", "2"}},
      {"no line end at the end", "1\r\n2", 255, {"1", "2"}},
      {"empty lines kept", "1\r\n\n\r2\r\n", 255, {"1", "", "", "2"}},
      {"end-of-file mark", "1\r\n2\x1a" "3\r\n", 255, {"1", "2"}},
      {"mark at the start", "\x1a" "1\r\n", 255, {}},
      {"empty file", "", 255, {}},
      {"long line cut, rest skipped", "abcdefghij\r\nxyz\r\n", 3, {"abc", "xyz"}},
      {"cut to one", "12\n3", 1, {"1", "3"}},
      {"cp437 bytes as they are", "\x84\xe1\r\n", 255, {"\x84\xe1"}},
  };
  for (const Case& c : cases) {
    Put("T.TXT", c.bytes);
    TextFile file;
    file.Assign("t.txt");
    file.Reset();
    for (const std::string& line : c.lines) EXPECT_EQ(file.ReadLine(c.max_length), line) << c.what;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(file.ReadLine(c.max_length, IoCheck::Off), "") << c.what;
      EXPECT_EQ(IOResult(), 0) << c.what;
    }
    file.Close();
  }
}

}  // namespace
