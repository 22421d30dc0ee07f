// How a program ends: normally with an exit code, or through a run-time error. Both go through
// RunProgram, which lets the host restore the screen first, then writes what the program left on
// its text screen and, for a run-time error, the line
//   "Runtime error NNN at SSSS:OOOO."
// (and a line in plain words after it where the program gives one), and exits with the code.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/code_location.h"
#include "platform/host.h"

namespace platform {

class Machine;

// Thrown to end the program; caught by RunProgram (and by tests that run a main flow).
struct ProgramEnd {
  int exit_code = 0;
  bool run_time_error = false;
  std::string location;  // "SSSS:OOOO" for a run-time error
  std::string explanation{};  // a line in plain words for standard error (after the run-time
                              // error line, if any), or none
};

[[noreturn]] void Halt(int exit_code);
// The same, with a line in plain words for standard error after the text screen's rows.
[[noreturn]] void Halt(int exit_code, std::string explanation);
[[noreturn]] void RunError(int error_number,
                           SourceLocation where = SourceLocation::current());
// The same, with a line in plain words (the cause of the error) written after the run-time error
// line.
[[noreturn]] void RunError(int error_number, SourceLocation where, std::string explanation);

// The run-time error line, without its line break: "Runtime error 100 at 1A2B:0040."
std::string RunErrorLine(const ProgramEnd& end);

// The rows of the active text screen from the top to the cursor's row, trailing blanks dropped,
// as UTF-8 lines (code page 437 mapped to Unicode; `utf8` false: to ASCII stand-ins), each ended
// by "\n"; "" for a blank screen with the cursor on the top row.
// With `colours.shown`, each row in the screen's colours (SGR), reset before its line break.
std::string TextScreenTranscript(Machine& machine, bool utf8 = true,
                                 TranscriptColours colours = {});

// Runs a program's main flow on `machine` (installed for the duration) and ends it as above:
// host shutdown, transcript to `out`, the run-time error line to `error_out`. Returns the exit code.
int RunProgram(Machine& machine, const std::function<void()>& main_flow, std::ostream& out,
               std::ostream& error_out);
// The same, returning how the program ended (a flow that returns is exit code 0).
ProgramEnd RunProgramToEnd(Machine& machine, const std::function<void()>& main_flow,
                           std::ostream& out, std::ostream& error_out);

}  // namespace platform
