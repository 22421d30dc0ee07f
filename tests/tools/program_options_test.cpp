// The options every program shares, run as a user runs them: --help and --version on standard
// output with exit 0, and any misuse as one line naming the program and a hint at --help on
// standard error with exit 2, before any screen is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_runs.h"

namespace tools_test {
namespace {

struct Program {
  const char* name;
  const char* path;
};

// The order is part of the tests: the Wayland test takes entries 0 and 1, and the table of own
// options names its programs by index, so a new program belongs at the end.
const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {{"pelvano", PELVANO_PATH},
                                                {"pelvano-setup", PELVANO_SETUP_PATH},
                                                {"fli2png", FLI2PNG_PATH},
                                                {"fli2gif", FLI2GIF_PATH},
                                                {"img2fli", IMG2FLI_PATH}};
  return programs;
}

// Taken by value because the program's path is put in front, which leaves the caller's case table
// unchanged.
CommandResult RunProgram(const Program& program, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), program.path);
  return RunCommand(arguments);
}

std::string Hint(const std::string& name) {
  return "Try '" + name + " --help' for more information.\n";
}

TEST(ProgramOptions, HelpAndVersionOnStandardOutput) {
  for (const Program& program : Programs()) {
    const std::string name = program.name;
    const CommandResult help = RunProgram(program, {"--help"});
    EXPECT_EQ(help.exit_code, 0) << name;
    // rfind with position 0 can match only at the very start, so it gives 0 for the prefix and
    // npos otherwise. The blank after the name keeps "Usage: pelvano-setup" from passing for
    // pelvano.
    EXPECT_EQ(help.standard_output.rfind("Usage: " + name + " ", 0), 0u) << help.standard_output;
    EXPECT_EQ(help.standard_error, "") << name;
    const CommandResult version = RunProgram(program, {"--version"});
    EXPECT_EQ(version.exit_code, 0) << name;
    EXPECT_EQ(version.standard_output, name + " 1.20\n");
  }
}

// As coreutils do: what cannot be written is no success.
TEST(ProgramOptions, HelpAndVersionIntoAFullDiskFail) {
  for (const Program& program : Programs()) {
    for (const char* option : {"--help", "--version"}) {
      const std::string name = program.name;
      // Bash binds the path to $0 and the option to $1, so neither is parsed again as script text.
      // The inner redirection replaces the output file that RunCommand set up, while standard
      // error still goes to its file. Through exec the exit code is that of the program itself.
      const CommandResult run =
          RunCommand({"bash", "-c", "exec \"$0\" \"$1\" >/dev/full", program.path, option});
      EXPECT_EQ(run.exit_code, 1) << name << " " << option;
      EXPECT_EQ(run.standard_error,
                name + ": cannot write to standard output: No space left on device\n");
    }
  }
}

// A Wayland display that libwayland cannot find gives one line of ours, not one of its own for
// every attempt to connect.
TEST(ProgramOptions, AWaylandDisplayThatCannotBeReachedIsOneLine) {
  // These two are the programs that get --window here; the three converters are left out.
  for (const Program& program : {Programs()[0], Programs()[1]}) {
    const std::string name = program.name;
    // Without DISPLAY there is no X display to turn to, and without XDG_RUNTIME_DIR libwayland
    // cannot resolve the relative name wayland-0 to a socket. Both are removed so that the result
    // does not depend on the session running the tests.
    const CommandResult run = RunCommand({"env", "-u", "DISPLAY", "-u", "XDG_RUNTIME_DIR",
                                          "WAYLAND_DISPLAY=wayland-0", program.path, "--window"});
    // Exit 1 and no hint: the command line was right, and it is the surroundings that failed.
    EXPECT_EQ(run.exit_code, 1) << name;
    EXPECT_EQ(run.standard_error,
              name + ": cannot open the display wayland-0 (XDG_RUNTIME_DIR is not set)\n");
  }
}

TEST(ProgramOptions, MisuseOfASharedOptionIsOneLineAndAHint) {
  // Each pair holds the arguments and the message expected between the name and the hint; an empty
  // message marks a run that must succeed.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--help=yes"}, "option '--help' takes no argument"},
      {{"--version", "--bogus"}, ""},  // the options are taken in order: --version answers
  };
  for (const Program& program : Programs()) {
    const std::string name = program.name;
    for (const auto& [arguments, message] : cases) {
      const CommandResult run = RunProgram(program, arguments);
      if (message.empty()) {
        EXPECT_EQ(run.exit_code, 0) << name;
        continue;
      }
      EXPECT_EQ(run.exit_code, 2) << name << " " << arguments[0];
      // Comparing the whole text also rules out extra lines. For fli2png with -x it is "fli2png:
      // unknown option '-x'", a newline, then the hint.
      EXPECT_EQ(run.standard_error, name + ": " + message + "\n" + Hint(name));
      EXPECT_EQ(run.standard_output, "") << name;
    }
  }
}

TEST(ProgramOptions, MisuseOfEachProgramsOwnOptionsAndOperands) {
  struct Case {
    // Index into Programs(): 0 is pelvano, 1 pelvano-setup, 2 fli2png and 3 fli2gif.
    size_t program;
    std::vector<std::string> arguments;
    std::string message;
  };
  // The numbers sit just outside their ranges, such as 505 for a limit of 504 and 4097 for 4096,
  // and values come both as a separate argument and after an equals sign. No case creates the
  // files it names, so the arguments have to be judged before a file is opened, or another message
  // would appear.
  const std::vector<Case> cases = {
      {0, {"--speed"}, "option '--speed' needs an argument"},
      {0, {"--speed", "505", "a.fli"}, "--speed takes a number of jiffies from 0 to 504, not '505'"},
      {0, {"--speed=-1", "a.fli"}, "--speed takes a number of jiffies from 0 to 504, not '-1'"},
      {0, {"--terminal", "--window"}, "--terminal and --window exclude each other"},
      {0, {"--loop"}, "--loop, --loop-list, --fullscreen and --speed need a FILE"},
      // a name with a leading dash after a long option: the letter is told, not the option before
      {0, {"--loop", "-dash.fli"}, "unknown option '-d'"},
      {1, {"PELVANO.CFG"}, "takes no file: 'PELVANO.CFG'"},
      {1, {"--loop"}, "unknown option '--loop'"},
      {2, {"only.fli"}, "needs FILE and OUTDIR"},
      {2, {"--size", "64", "only.fli"}, "needs FILE and OUT.png"},
      {2, {"a.fli", "b", "extra"}, "too many arguments ('extra' after FILE and OUTDIR)"},
      {2, {"--frame", "3", "a.fli", "b.png", "c"},
       "too many arguments ('c' after FILE and OUT.png)"},
      {2, {"--frame", "0", "a.fli", "a.png"}, "--frame takes a frame record from 1 on, not '0'"},
      {2, {"--size=4097", "a.fli", "a.png"},
       "--size takes a number of pixels from 1 to 4096, not '4097'"},
      {3, {"--speed"}, "option '--speed' needs an argument"},
      {3, {"--speed", "x", "a.fli", "a.gif"},
       "--speed takes a number of jiffies from 0 to 65535, not 'x'"},
      {3, {"a.fli"}, "needs FILE and OUT.gif"},
      {3, {"a.fli", "a.gif", "b.gif"}, "too many arguments ('b.gif' after FILE and OUT.gif)"},
  };
  for (const Case& c : cases) {
    const std::string name = Programs()[c.program].name;
    const CommandResult run = RunProgram(Programs()[c.program], c.arguments);
    // The failure text reads arguments[0], so a case needs at least one argument.
    EXPECT_EQ(run.exit_code, 2) << name << " " << c.arguments[0];
    EXPECT_EQ(run.standard_error, name + ": " + c.message + "\n" + Hint(name));
    EXPECT_EQ(run.standard_output, "") << name;
  }
}

}  // namespace
}  // namespace tools_test
