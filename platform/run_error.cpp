/*
 * Turns the end of a program into its last output and an exit code. Halt and RunError throw a
 * ProgramEnd, which unwinds the main flow up to RunProgramToEnd; there it is caught, the host is
 * shut down, the text screen goes to one stream and the error lines to the other. RunProgram does
 * the same and keeps just the exit code. The transcript is read from the machine after the
 * shutdown, so the cells and the cursor must still hold the program's last screen then.
 */
#include "platform/run_error.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/text_style.h"

namespace platform {

namespace {

constexpr int kExitCodeInternalError = 1;

// A code location that stays the same for a call site from build to build: the segment from the
// source file's name (without its folders), the offset from the line.
std::string CodeLocation(const SourceLocation& where) {
  std::string_view file = where.file_name();
  // Both separators are looked for, so "src/a.cpp" and "src\a.cpp" hash alike; a name without
  // either is hashed whole.
  if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  const auto segment = static_cast<uint16_t>((hash >> 16) ^ hash);
  const auto offset = static_cast<uint16_t>(where.line());
  // Four digits, the colon, four digits and the terminating zero.
  char text[10] = {};
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace

void Halt(int exit_code) { throw ProgramEnd{exit_code, false, {}}; }

void Halt(int exit_code, std::string explanation) {
  throw ProgramEnd{exit_code, false, {}, std::move(explanation)};
}

void RunError(int error_number, SourceLocation where) {
  throw ProgramEnd{error_number, true, CodeLocation(where), {}};
}

void RunError(int error_number, SourceLocation where, std::string explanation) {
  throw ProgramEnd{error_number, true, CodeLocation(where), std::move(explanation)};
}

std::string RunErrorLine(const ProgramEnd& end) {
  char number[8] = {};
  // Pads to three digits at least: 5 gives "005", while 1000 keeps its four.
  std::snprintf(number, sizeof number, "%03d", end.exit_code);
  return "Runtime error " + std::string(number) + " at " + end.location + ".";
}

std::string TextScreenTranscript(Machine& machine, bool utf8, TranscriptColours colours) {
  if (machine.VideoMode() == kModeGraphics320x200) return {};
  const bool colour = !machine.console.monochrome;
  const auto text = [utf8](const std::string& bytes) {
    return utf8 ? Cp437ToUtf8(bytes) : Cp437ToAsciiText(bytes);
  };
  std::string out;
  // The second bound keeps a cursor below the last row from leading to reads past the screen.
  for (int row = 0; row <= machine.cursor_row && row < kTextRows; ++row) {
    std::string bytes;
    for (int column = 0; column < kTextColumns; ++column) {
      // The cast keeps the cell's low byte, the character; the attribute above it is read again
      // below when colours are wanted.
      bytes.push_back(static_cast<char>(machine.TextCell(colour, row * kTextColumns + column)));
    }
    // The length is passed because the set contains a zero byte, at which a plain literal would
    // end. A row of nothing but spaces and zeros gives npos and becomes empty.
    const size_t end = bytes.find_last_not_of(std::string_view("\x20\x00", 2));
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    if (!colours.shown || bytes.empty()) {
      out += text(bytes);
      out += '\n';
      continue;
    }
    // Each run of cells that look alike after the sequence that gives them their look.
    std::optional<TextStyle> current;
    size_t run_start = 0;
    // Runs one step past the last cell, where the style is empty and so differs from the current
    // one, which writes out the final run. For "ABC" with C in another style, column 0 writes the
    // first sequence, column 2 writes "AB" and the second sequence, and column 3 writes "C".
    for (size_t column = 0; column <= bytes.size(); ++column) {
      std::optional<TextStyle> style;
      if (column < bytes.size()) {
        const auto cell = machine.TextCell(colour, row * kTextColumns + static_cast<int>(column));
        style = StyleOfAttribute(static_cast<uint8_t>(cell >> 8), machine.console.monochrome);
      }
      if (column > 0 && style == current) continue;
      out += text(bytes.substr(run_start, column - run_start));
      if (style) AppendTextStyle(out, current ? &*current : nullptr, *style, colours.bright);
      current = style;
      run_start = column;
    }
    out += "\x1b[0m\n";
  }
  // A blank screen with the cursor at home (as a playback leaves it) leaves nothing behind, not
  // an empty line.
  if (out == "\n") return {};
  return out;
}

ProgramEnd RunProgramToEnd(Machine& machine, const std::function<void()>& main_flow,
                           std::ostream& out, std::ostream& error_out) {
  Machine* const previous = InstalledMachine();
  InstallMachine(&machine);
  ProgramEnd end;
  bool internal = false;
  std::string internal_error;
  try {
    console::Start();
    main_flow();
  } catch (const ProgramEnd& program_end) {
    end = program_end;
  } catch (const std::exception& e) {
    // ProgramEnd does not derive from std::exception, so what arrives here is a failure of another
    // kind. It is not marked as a run-time error, which keeps the "Runtime error" line out of the
    // output.
    end = ProgramEnd{kExitCodeInternalError, false, {}};
    internal = true;
    internal_error = e.what();
  }
  // The host restores the screen before the program's last words reach the user's terminal.
  Host* const host = machine.host();
  if (host != nullptr) host->Shutdown(machine);
  out << TextScreenTranscript(machine, host == nullptr || host->TranscriptInUtf8(),
                              host != nullptr ? host->TranscriptInColour() : TranscriptColours{});
  // Flushed before the error lines are written, so that the screen comes first where both streams
  // lead to the same terminal.
  out.flush();
  if (end.run_time_error) error_out << RunErrorLine(end) << '\n';
  if (!end.explanation.empty()) error_out << end.explanation << '\n';
  if (internal) error_out << "internal error: " << internal_error << '\n';
  error_out.flush();
  InstallMachine(previous);
  return end;
}

int RunProgram(Machine& machine, const std::function<void()>& main_flow, std::ostream& out,
               std::ostream& error_out) {
  return RunProgramToEnd(machine, main_flow, out, error_out).exit_code;
}

}  // namespace platform
