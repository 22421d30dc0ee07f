// The run-time error line and the exit code, as a real process ends with them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the probe program through the shell for each scenario and compares its exit code and
// standard output with what is expected. RunProbe gathers both in an Ended, whose exit code stays
// -1 if the pipe cannot be opened or the shell does not exit normally. The probe's current folder
// is a temporary one made by the test, so its relative file names are looked up there.
struct Ended {
  int exit_code = -1;
  std::string out;
};

Ended RunProbe(const std::string& scenario, const fs::path& folder) {
  // Input from /dev/null keeps the probe from waiting on a terminal, and dropping standard error
  // leaves only its standard output to compare.
  const std::string command = "cd '" + folder.string() + "' && '" PROGRAM_ENDING_PROBE "' " +
                              scenario + " </dev/null 2>/dev/null";
  Ended ended;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ended;
  char chunk[256];
  for (size_t got = 0; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) ended.out.append(chunk, got);
  const int status = pclose(pipe);
  ended.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ended;
}

TEST(ProgramEndingTest, ExitCodeAndLastWordsOfARealProcess) {
  std::string pattern = (fs::temp_directory_path() / "pelvano-ending-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  // The probe asks for a 128-byte header, so 100 bytes make the read fall short.
  std::ofstream(folder / "short.fli", std::ios::binary) << std::string(100, 'x');

  struct Case {
    const char* scenario;
    int exit_code;
    const char* out_pattern;
  };
  const Case cases[] = {
      {"normal", 0, "probe\n\n"},
      {"missing-file", 2, "probe\n\nRuntime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"},
      {"short-read", 100, "probe\n\nRuntime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"},
      {"break", 255, "probe\n\\^C\n\n"},
  };
  for (const Case& c : cases) {
    const Ended ended = RunProbe(c.scenario, folder);
    EXPECT_EQ(ended.exit_code, c.exit_code) << c.scenario;
    EXPECT_TRUE(std::regex_match(ended.out, std::regex(c.out_pattern)))
        << c.scenario << ": " << ended.out;
  }
  // The same failure at the same place names the same location every time.
  EXPECT_EQ(RunProbe("missing-file", folder).out, RunProbe("missing-file", folder).out);
  fs::remove_all(folder);
}

}  // namespace
