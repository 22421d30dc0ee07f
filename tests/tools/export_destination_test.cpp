// What fli2gif and fli2png --size do at the path they write to, run as root and as another user
// (nobody, when the suite runs as root): a device, a FIFO or standard output is written in place
// and stays what it was; a link's target is written and the link kept; an existing file keeps its
// mode and owner, or is left as it was when it may not be replaced (the animation being read
// among them); a full disk, a failed write or
// a signal leave the old file and no temporary file; a name of 255 bytes is written; a signal
// during fli2png's export to a folder leaves only whole pictures.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/tool_runs.h"
#include "tools/fli_writer/fli_writer.h"

extern char** environ;

namespace tools_test {
namespace {

namespace fs = std::filesystem;
namespace fw = fli_writer;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in `folder`, to show that no temporary file is left.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The two programs as they write one file: a GIF, and a file manager's preview.
struct Exporter {
  const char* name;
  std::vector<std::string> before_file;  // the program and its options
};

fw::Bytes Bars() {
  std::vector<fw::Picture> pictures;
  fw::Palette palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2),
                                       20};
  }
  for (int k = 0; k < 4; ++k) {
    fw::Picture picture(fw::kPixels, 1);
    for (int y = 30 * k; y < 30 * k + 40; ++y) {
      for (int x = 0; x < 320; ++x)
        picture[static_cast<size_t>(y * 320 + x)] = static_cast<uint8_t>(x);
    }
    pictures.push_back(picture);
  }
  return fw::EncodeFile(fw::EncodeAnimation(pictures, std::vector<fw::Palette>(4, palette), 3));
}

// Each test runs as the suite's user and, when that is root, again as nobody, in a folder that
// user owns.
class ExportDestination : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    as_nobody_ = GetParam();
    if (as_nobody_ && ::geteuid() != 0) GTEST_SKIP() << "only root can run the programs as nobody";
    if (as_nobody_ && RunCommand({"setpriv", "--reuid=" + std::to_string(kNobody),
                                  "--regid=" + std::to_string(kNoGroup), "--clear-groups", "true"})
                              .exit_code != 0) {
      GTEST_SKIP() << "setpriv cannot become nobody here";
    }
    fs::permissions(folder_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    work_ = folder_.path() / "work";
    fs::create_directory(work_);
    if (as_nobody_) Own(work_);
    animation_ = work_ / "bars.fli";
    fw::WriteFile(animation_, Bars());
    Own(animation_);
    fli2gif_ = FLI2GIF_PATH;
    fli2png_ = FLI2PNG_PATH;
    img2fli_ = IMG2FLI_PATH;
    if (as_nobody_) {
      // The build tree may lie in a folder only its owner can enter (a private CI folder, a
      // home): nobody runs copies beside its work folder, which it can reach.
      const fs::path programs = folder_.path() / "programs";
      fs::create_directory(programs);
      fs::permissions(programs, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
      for (fs::path* program : {&fli2gif_, &fli2png_, &img2fli_}) {
        const fs::path copy = programs / program->filename();
        fs::copy_file(*program, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
        *program = copy;
      }
      const CommandResult reach = Shell({"fli2gif", {"test", "-x", fli2gif_.string(), "-a", "-x",
                                                    fli2png_.string(), "-a", "-x",
                                                    img2fli_.string(), "-a", "-r"}},
                                        "\"${P[@]}\" && test -w .");
      if (reach.exit_code != 0) {
        GTEST_SKIP() << "nobody cannot reach " << folder_.path()
                     << " (a temporary folder inside a private one?)";
      }
    }
    exporters_ = {{"fli2gif", {fli2gif_.string()}},
                  {"fli2png --size", {fli2png_.string(), "--size", "48"}}};
  }
  const std::vector<Exporter>& Exporters() const { return exporters_; }
  void Own(const fs::path& path) {
    if (as_nobody_) {
      ASSERT_EQ(::lchown(path.c_str(), kNobody, kNoGroup), 0) << path;
    }
  }
  // The command run through bash as the test's user: "$1" is the program with its options and
  // the animation, as an array "${P[@]}".
  CommandResult Shell(const Exporter& exporter, const std::string& script) {
    std::vector<std::string> command;
    if (as_nobody_) {
      command = {"setpriv", "--reuid=" + std::to_string(kNobody),
                 "--regid=" + std::to_string(kNoGroup), "--clear-groups"};
    }
    command.insert(command.end(),
                   {"bash", "-c", "P=(\"${@:1}\"); cd \"$W\" || exit 9; " + script, "bash"});
    command.insert(command.end(), exporter.before_file.begin(), exporter.before_file.end());
    command.push_back(animation_.string());
    command.insert(command.begin(), {"env", "W=" + work_.string()});
    return RunCommand(command);
  }
  // The program started as the test's user, with the signals as a terminal's user sends them,
  // whatever this test was started with; its process id, or -1.
  pid_t Spawn(std::vector<std::string> arguments) {
    if (as_nobody_) {
      arguments.insert(arguments.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(kNobody),
                                           "--regid=" + std::to_string(kNoGroup), "--clear-groups"});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? pid : -1;
  }
  CommandResult Export(const Exporter& exporter, const std::string& out) {
    return Shell(exporter, "exec \"${P[@]}\" '" + out + "'");
  }
  // What the program writes to a regular file of a new name.
  std::string Expected(const Exporter& exporter) {
    const CommandResult run = Export(exporter, "expected");
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    std::string bytes = FileText(work_ / "expected");
    fs::remove(work_ / "expected");
    return bytes;
  }

  bool as_nobody_ = false;
  fs::path fli2gif_;  // the programs as the test's user runs them
  fs::path fli2png_;
  fs::path img2fli_;
  std::vector<Exporter> exporters_;
  TempFolder folder_;
  fs::path work_;
  fs::path animation_;
};

INSTANTIATE_TEST_SUITE_P(AsUser, ExportDestination, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Nobody" : "TheSuitesUser"; });

TEST_P(ExportDestination, DevicesFifosAndStandardOutputAreWrittenInPlace) {
  struct stat null_before {};
  ASSERT_EQ(::stat("/dev/null", &null_before), 0);
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.name);
    const std::string expected = Expected(exporter);
    ASSERT_GT(expected.size(), 100u);

    const CommandResult to_null = Export(exporter, "/dev/null");
    EXPECT_EQ(to_null.exit_code, 0) << to_null.standard_error;
    struct stat null_after {};
    ASSERT_EQ(::stat("/dev/null", &null_after), 0);
    EXPECT_TRUE(S_ISCHR(null_after.st_mode));
    EXPECT_EQ(null_after.st_rdev, null_before.st_rdev);
    EXPECT_EQ(null_after.st_mode, null_before.st_mode);

    // The reader of a FIFO gets every byte; the FIFO stays one.
    struct Case {
      const char* name;
      std::string script;
    };
    const std::vector<Case> cases = {
        {"a FIFO read by cat",
         "mkfifo fifo && { cat fifo > got & \"${P[@]}\" fifo; s=$?; wait; exit $s; }"},
        {"- into a pipe", "\"${P[@]}\" - | cat > got; exit ${PIPESTATUS[0]}"},
        {"/dev/stdout redirected to a file", "\"${P[@]}\" /dev/stdout > got"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const CommandResult run = Shell(exporter, c.script);
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_EQ(run.standard_error, "");
      EXPECT_TRUE(FileText(work_ / "got") == expected);
      fs::remove(work_ / "got");
    }
    EXPECT_TRUE(fs::is_fifo(work_ / "fifo"));
    fs::remove(work_ / "fifo");

    const CommandResult full = Export(exporter, "/dev/full");
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_NE(full.standard_error.find("cannot write /dev/full: No space left on device"),
              std::string::npos)
        << full.standard_error;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

TEST_P(ExportDestination, ALinksTargetIsWrittenAndTheLinkKept) {
  fs::create_directory(work_ / "sub");
  Own(work_ / "sub");
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.name);
    const std::string expected = Expected(exporter);
    WriteText(work_ / "sub" / "target", "old");
    Own(work_ / "sub" / "target");
    // A link to a link to the file, one relative to its own folder; and a link to a new name.
    fs::create_symlink("sub/target", work_ / "first");
    fs::create_symlink(work_ / "first", work_ / "second");
    fs::create_symlink("sub/new", work_ / "dangling");
    for (const char* link : {"first", "second", "dangling"}) Own(work_ / link);
    for (const char* link : {"second", "dangling"}) {
      SCOPED_TRACE(link);
      const CommandResult run = Export(exporter, link);
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_TRUE(fs::is_symlink(work_ / link));
    }
    EXPECT_EQ(fs::read_symlink(work_ / "first"), "sub/target");
    EXPECT_TRUE(FileText(work_ / "sub" / "target") == expected);
    EXPECT_TRUE(FileText(work_ / "sub" / "new") == expected);
    EXPECT_EQ(Names(work_ / "sub"), (std::vector<std::string>{"new", "target"}));
    for (const char* name : {"first", "second", "dangling", "sub/new"}) fs::remove(work_ / name);
  }
}

TEST_P(ExportDestination, AnExistingFileKeepsItsModeAndOwner) {
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.name);
    const std::string expected = Expected(exporter);
    for (const mode_t mode : {0640, 0600, 0664}) {
      SCOPED_TRACE(mode);
      const fs::path out = work_ / "private";
      WriteText(out, "old");
      ::chmod(out.c_str(), mode);
      // The owner as root: another user's file; as nobody: its own.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(out.c_str(), kNobody, kNoGroup), 0);
      }
      const CommandResult run = Export(exporter, "private");
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      struct stat st {};
      ASSERT_EQ(::stat(out.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      if (::geteuid() == 0) {
        EXPECT_EQ(st.st_uid, kNobody);
        EXPECT_EQ(st.st_gid, kNoGroup);
      }
      EXPECT_TRUE(FileText(out) == expected);
      fs::remove(out);
    }
  }
}

// A name of the 255 bytes a folder holds leaves no room for the temporary file's added letters.
TEST_P(ExportDestination, TheLongestNameIsWrittenAndReplaced) {
  const std::string longest = std::string(251, 'n') + ".out";
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.name);
    const std::string expected = Expected(exporter);
    for (const char* what : {"new", "replaced"}) {
      SCOPED_TRACE(what);
      const CommandResult run = Export(exporter, longest);
      EXPECT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_TRUE(FileText(work_ / longest) == expected);
      EXPECT_EQ(Names(work_), (std::vector<std::string>{"bars.fli", longest}));
    }
    fs::remove(work_ / longest);
  }
}

TEST_P(ExportDestination, AFileThatMayNotBeReplacedIsReportedAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::string out;
    std::string reason;
  };
  const fs::path locked = work_ / "locked";
  fs::create_directory(locked);
  Own(locked);
  WriteText(locked / "old", "old");
  WriteText(work_ / "readonly", "old");
  Own(work_ / "readonly");
  Own(locked / "old");
  ::chmod((work_ / "readonly").c_str(), 0444);
  ::chmod(locked.c_str(), 0555);
  fs::create_symlink("none/out", work_ / "lost");
  Own(work_ / "lost");
  std::vector<Case> cases = {
      {"a folder", "locked", "it is a folder"},
      {"a name in a folder that is not there", "none/out", "there is no folder none"},
      {"a folder that is not there", "newd/", "there is no folder newd/"},
      {"a link into a folder that is not there", "lost", "there is no folder none"},
      {"the animation itself", "bars.fli", "it is the animation being read"},
  };
  // Root writes into read-only files and folders; an immutable file it may not replace.
  if (as_nobody_ || ::geteuid() != 0) {
    cases.push_back({"a read-only file", "readonly", "Permission denied"});
    // The file may be written; its folder, where the new one is made first, may not.
    cases.push_back({"a file in a read-only folder", "locked/old",
                     "Permission denied to make a file in the folder locked (the new file is made "
                     "there first, then takes the old one's place)"});
  }
  WriteText(work_ / "frozen", "old");
  Own(work_ / "frozen");
  const bool immutable =
      ::geteuid() == 0 && RunCommand({"chattr", "+i", (work_ / "frozen").string()}).exit_code == 0;
  if (immutable) {
    cases.push_back({"an immutable file", "frozen", "Operation not permitted"});
  } else {
    std::cout << "[ SKIPPED  ] an immutable file: chattr +i is refused here\n";
  }
  for (const Exporter& exporter : Exporters()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(exporter.name) + ", " + c.name);
      const CommandResult run = Export(exporter, c.out);
      EXPECT_EQ(run.exit_code, 1);
      const std::string program = exporter.name == std::string("fli2gif") ? "fli2gif" : "fli2png";
      EXPECT_EQ(run.standard_error, program + ": cannot write " + c.out + ": " + c.reason + "\n");
    }
    for (const fs::path& old : {work_ / "readonly", locked / "old", work_ / "frozen"}) {
      EXPECT_EQ(FileText(old), "old") << old;
    }
    const fw::Bytes animation = Bars();
    EXPECT_TRUE(FileText(animation_) == std::string(animation.begin(), animation.end()));
  }
  if (as_nobody_ || ::geteuid() != 0) {
    const CommandResult run = Export({"img2fli", {img2fli_.string(), "--format", "flc"}}, "locked/old");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_error,
              "img2fli: cannot write locked/old: Permission denied to make a file in the folder "
              "locked (the new file is made there first, then takes the old one's place)\n");
    EXPECT_EQ(FileText(locked / "old"), "old");
  }
  if (immutable) RunCommand({"chattr", "-i", (work_ / "frozen").string()});
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(Names(locked), (std::vector<std::string>{"old"}));
  EXPECT_EQ(Names(work_),
            (std::vector<std::string>{"bars.fli", "frozen", "locked", "lost", "readonly"}));
}

// A small tmpfs, filled to the last byte. Skipped where mounting is refused.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& at) : at_(at) {
    fs::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k,mode=0777") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  bool mounted() const { return mounted_; }
  void Fill() {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_P(ExportDestination, AFullDiskKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  FullDisk disk(work_ / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is refused here";
  for (const Exporter& exporter : Exporters()) {
    SCOPED_TRACE(exporter.name);
    WriteText(work_ / "disk" / "old", "old picture");
    Own(work_ / "disk" / "old");
    disk.Fill();
    const CommandResult run = Export(exporter, "disk/old");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.standard_error.find("cannot write disk/old: No space left on device"),
              std::string::npos)
        << run.standard_error;
    EXPECT_EQ(FileText(work_ / "disk" / "old"), "old picture");
    EXPECT_EQ(Names(work_ / "disk"), (std::vector<std::string>{"filler", "old"}));
    fs::remove(work_ / "disk" / "filler");
  }
}

// An animation of 4096 x 4096 noise that takes a while to export: frame 1, then frames without
// data.
fw::Bytes LargeNoise() {
  constexpr int kSide = 4096;
  fw::Picture noise(static_cast<size_t>(kSide) * kSide);
  uint32_t state = 7;
  for (uint8_t& p : noise) {
    state = state * 1103515245 + 12345;
    p = static_cast<uint8_t>((state >> 24) % 200);  // fewer than 256 colours: no early end
  }
  fw::Palette256 palette{};
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9};
  }
  fw::FlcAnimation animation;
  animation.header.width = kSide;
  animation.header.height = kSide;
  animation.frames.push_back(fw::EncodeFlcFirstFrame(noise, palette, kSide, kSide));
  animation.frames.resize(2000);
  return fw::EncodeFlcFile(animation);
}

// Sends `signal_number` to `pid` once `begun` holds (20 s at the most) and `moment` more; the
// program ends by that signal.
void Interrupt(pid_t pid, int signal_number, const std::function<bool()>& begun,
               std::chrono::milliseconds moment) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!begun() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(begun()) << "the export had not begun within 20 s";
  std::this_thread::sleep_for(moment);
  ::kill(pid, signal_number);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
      << "ended with status " << status;
}

// SIGINT, SIGTERM and SIGHUP a moment into a long export: the program ends by the signal, and
// the file it was replacing and its folder are as they were.
TEST_P(ExportDestination, ASignalLeavesNoTemporaryFile) {
  fw::WriteFile(animation_, LargeNoise());
  WriteText(work_ / "out", "old");
  Own(work_ / "out");
  for (const Exporter& exporter : Exporters()) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(exporter.name) + ", signal " + std::to_string(signal_number));
      std::vector<std::string> arguments = exporter.before_file;
      arguments.push_back(animation_.string());
      arguments.push_back((work_ / "out").string());
      const pid_t pid = Spawn(arguments);
      ASSERT_GT(pid, 0);
      // Once its temporary file is there, and a moment more.
      Interrupt(pid, signal_number, [&] { return Names(work_).size() == 3; },
                std::chrono::milliseconds(100));
      EXPECT_EQ(Names(work_), (std::vector<std::string>{"bars.fli", "out"}));
      EXPECT_EQ(FileText(work_ / "out"), "old");
    }
  }
}

// A signal a moment into an export to a folder, while pictures of 4096 x 4096 noise are being
// written: each picture left is whole.
TEST_P(ExportDestination, ASignalDuringAFolderExportLeavesOnlyWholePictures) {
  fw::WriteFile(animation_, LargeNoise());
  const fs::path out_dir = work_ / "frames";
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    const pid_t pid = Spawn({fli2png_.string(), animation_.string(), out_dir.string()});
    ASSERT_GT(pid, 0);
    // Once the first pictures are on their way, and a moment more.
    Interrupt(pid, signal_number,
              [&] { return fs::is_directory(out_dir) && !fs::is_empty(out_dir); },
              std::chrono::milliseconds(20));
    for (const std::string& name : Names(out_dir)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(ReadIndexedPng(out_dir / name).width, 4096);
    }
    fs::remove_all(out_dir);
  }
}

}  // namespace
}  // namespace tools_test
