// How a program ends: the run-time error line, the text screen transcript, RunProgram's order.
#include "platform/run_error.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace platform {
namespace {

// Checks how a program ends in three steps: the ProgramEnd that RunError and Halt throw, the
// transcript built from the text cells, and RunProgram, which joins them with the host's shutdown.
// EndOf catches the exception so that its fields can be compared. RunOnRecordingHost gives the
// host and RunProgram the same output stream, so one string shows which of them wrote first.
ProgramEnd EndOf(void (*raise)()) {
  try {
    raise();
  } catch (const ProgramEnd& end) {
    return end;
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

// The two bodies are alike, so a differing location can only come from the place of the call, not
// from the error code.
void FailHere() { RunError(100); }
void FailThere() { RunError(100); }

TEST(RunErrorTest, LineHasThreeDigitsAndAStableCodeLocation) {
  const ProgramEnd first = EndOf(FailHere);
  const ProgramEnd again = EndOf(FailHere);
  const ProgramEnd other = EndOf(FailThere);
  EXPECT_TRUE(first.run_time_error);
  EXPECT_EQ(first.exit_code, 100);
  EXPECT_TRUE(std::regex_match(first.location, std::regex("[0-9A-F]{4}:[0-9A-F]{4}")))
      << first.location;
  EXPECT_EQ(first.location, again.location);
  EXPECT_NE(first.location, other.location);
  EXPECT_EQ(RunErrorLine(first), "Runtime error 100 at " + first.location + ".");
  EXPECT_EQ(RunErrorLine(ProgramEnd{2, true, "1F2E:00B4"}), "Runtime error 002 at 1F2E:00B4.");
}

TEST(RunErrorTest, HaltEndsWithTheCodeAndNoErrorLine) {
  const ProgramEnd end = EndOf([] { Halt(255); });
  EXPECT_EQ(end.exit_code, 255);
  EXPECT_FALSE(end.run_time_error);
}

TEST(TranscriptTest, RowsToTheCursorWithoutTrailingBlanksInUtf8) {
  HeadlessPc pc;
  Machine& m = pc.machine();
  console::WriteLine("  Thanks for watching   ");
  // Cell 80 opens the second row. The low byte C9h is the character in the PC's code page and
  // comes out as U+2554.
  m.SetTextCell(true, 80, 0x07C9);  // a box corner
  m.SetTextCell(true, 81, 0x0700);  // 00h inside a row shows as a blank
  m.SetTextCell(true, 82, 0x07CD);
  m.SetTextCell(true, 83, 0x0700);  // trailing 00h dropped like blanks
  // GotoXY counts from 1, so the cursor is in the third row: rows 0 to 2 are written, the last of
  // them empty, and row 5 is left out.
  console::GotoXY(1, 3);
  m.SetTextCell(true, 5 * 80, 0x0741);  // below the cursor: not written
  EXPECT_EQ(TextScreenTranscript(m), "  Thanks for watching\n\u2554 \u2550\n\n");

  // The other buffer is blank, but the cursor position still counts, so its three rows give three
  // line breaks.
  console::UseMonochromeBuffer(true);
  EXPECT_EQ(TextScreenTranscript(m), "\n\n\n");
  console::GotoXY(1, 1);
  EXPECT_EQ(TextScreenTranscript(m), "");  // blank with the cursor at home: nothing at all
  console::UseMonochromeBuffer(false);
  m.SetVideoMode(kModeGraphics320x200);
  EXPECT_EQ(TextScreenTranscript(m), "");
}

// Left on a terminal, the rows keep the screen's colours; the text is the plain transcript's.
TEST(TranscriptTest, InColoursEachRunOfLikeCellsAfterItsSequenceAndResetAtTheLineEnd) {
  HeadlessPc pc;
  Machine& m = pc.machine();
  const auto put = [&m](int row, int column, std::string_view text, uint8_t attribute) {
    for (const char c : text) {
      // The cast to uint8_t matters for characters above 7Fh: a negative char would spread ones
      // into the high byte and spoil the attribute. With it, 9Eh and C9h make 9EC9h.
      m.SetTextCell(true, row * 80 + column++, static_cast<uint16_t>(attribute << 8 | uint8_t(c)));
    }
  };
  put(0, 0, "Pel", 0x0F);
  put(0, 3, "vano", 0x07);
  put(0, 7, " [C]", 0x08);
  put(0, 11, "    ", 0x1F);      // trailing blanks on blue: dropped as in the plain transcript
  put(2, 0, "\xC9\xCD", 0x9E);  // blinking yellow on blue
  console::GotoXY(1, 3);
  struct Case {
    bool bright;
    const char* expected;
  };
  // The first sequence of a row starts with 0 and sets everything; later ones name only what
  // changes. From 0Fh to 07h that is 97 to 37 with bright colours. With eight colours the bold has
  // to be taken back by 22, and attribute 08h sets it again as 1;30. Attribute 9Eh splits into the
  // blink bit (5), background 1 (44) and foreground 14 (93, or bold 33).
  const Case cases[] = {
      {true,
       "\x1b[0;97;40mPel\x1b[37mvano\x1b[90m [C]\x1b[0m\n\n"
       "\x1b[0;93;44;5m\u2554\u2550\x1b[0m\n"},
      // Eight colours: bold brightens.
      {false,
       "\x1b[0;1;37;40mPel\x1b[22;37mvano\x1b[1;30m [C]\x1b[0m\n\n"
       "\x1b[0;1;33;44;5m\u2554\u2550\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    const std::string coloured = TextScreenTranscript(m, true, {.shown = true, .bright = c.bright});
    EXPECT_EQ(coloured, c.expected);
    EXPECT_EQ(std::regex_replace(coloured, std::regex("\x1b\\[[0-9;]*m"), ""),
              TextScreenTranscript(m));
  }
  // With the second argument false the box characters become + and =, while the colours stay.
  // Leaving `bright` out gives the same sequences as true.
  EXPECT_EQ(TextScreenTranscript(m, false, {.shown = true}),
            "\x1b[0;97;40mPel\x1b[37mvano\x1b[90m [C]\x1b[0m\n\n\x1b[0;93;44;5m+=\x1b[0m\n");
}

// Records the order in which the ending reaches the host and the output.
class RecordingHost final : public Host {
 public:
  explicit RecordingHost(std::ostream& out) : out_(out) {}
  void Service(Machine&, TurnReason) override {}
  void Shutdown(Machine& machine) override {
    // Converted to int so that the mode is printed as a number; a byte would go out as a
    // character.
    out_ << "[shutdown in mode " << int{machine.VideoMode()} << "]";
  }

 private:
  std::ostream& out_;
};

struct Ending {
  int exit_code;
  std::string out;
  std::string error_out;
};

Ending RunOnRecordingHost(const std::function<void()>& flow) {
  std::ostringstream out;
  std::ostringstream error_out;
  RecordingHost host(out);
  Machine machine(std::make_unique<VirtualClock>(), &host);
  machine.SetVideoMode(kModeGraphics320x200);  // Start() brings it back to text
  const int code = RunProgram(machine, flow, out, error_out);
  return {code, out.str(), error_out.str()};
}

TEST(RunProgramTest, EndsThroughTheHostThenWritesTheScreenThenTheErrorLine) {
  struct Case {
    const char* what;
    std::function<void()> flow;
    int exit_code;
    std::string out;
    std::string error_pattern;
  };
  // In the third case the machine is still in mode 13h, which is 19 in decimal, when the host
  // shuts down. There is then no text screen to write, so nothing follows the shutdown mark. An
  // ordinary exception gives exit code 1 and its message on the error stream.
  const Case cases[] = {
      {"normal end", [] { console::Write("bye"); }, 0, "[shutdown in mode 3]bye\n", ""},
      {"halt", [] { console::Write("x"); Halt(2); }, 2, "[shutdown in mode 3]x\n", ""},
      {"run-time error in mode 13h",
       [] {
         Pc().SetVideoMode(kModeGraphics320x200);
         RunError(100);
       },
       100, "[shutdown in mode 19]", "Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"},
      {"internal error", [] { throw std::runtime_error("no frame"); }, 1,
       "[shutdown in mode 3]", "internal error: no frame\n"},
  };
  for (const Case& c : cases) {
    const Ending ending = RunOnRecordingHost(c.flow);
    EXPECT_EQ(ending.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(ending.out, c.out) << c.what;
    EXPECT_TRUE(std::regex_match(ending.error_out, std::regex(c.error_pattern)))
        << c.what << ": " << ending.error_out;
  }
}

TEST(RunProgramTest, InstallsTheMachineForTheRunOnlyAndStartsTheConsole) {
  HeadlessPc outer;
  Machine* seen = nullptr;
  uint8_t attribute = 0;
  Machine machine(std::make_unique<VirtualClock>(), nullptr);
  // The console takes its starting attribute from this cell without the top bit, so 9Bh is seen as
  // 1Bh inside the flow.
  machine.SetTextCell(true, 0, 0x9B20);
  std::ostringstream out;
  RunProgram(
      machine,
      [&] {
        seen = &Pc();
        attribute = console::TextAttr();
      },
      out, out);
  EXPECT_EQ(seen, &machine);
  EXPECT_EQ(attribute, 0x1B);
  EXPECT_EQ(&Pc(), &outer.machine());
}

// With a null host no key can ever arrive, so the wait must be given up. Only the fixed words of
// the message are compared, not its details.
TEST(RunProgramTest, KeyReadWithoutAHostEndsAsAnInternalErrorInsteadOfHanging) {
  Machine machine(std::make_unique<VirtualClock>(), nullptr);
  std::ostringstream out;
  std::ostringstream error_out;
  EXPECT_EQ(RunProgram(machine, [] { console::ReadKey(); }, out, error_out), 1);
  EXPECT_NE(error_out.str().find("internal error"), std::string::npos);
}

}  // namespace
}  // namespace platform
