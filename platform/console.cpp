// The text console over Pc()'s text memory. The cursor is the BIOS cursor of the machine
// (0-based there, 1-based here); the attribute, the buffer choice and a pending scan code live in
// Pc().console, so every machine starts with a fresh console.
#include "platform/console.h"

#include <stdexcept>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/run_error.h"

namespace console {

namespace {

using platform::Pc;

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kBlinkBit = 0x80;
constexpr int kExitCodeBreak = 255;

bool Colour() { return !Pc().console.monochrome; }

uint16_t Cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}

void PutAtCursor(uint8_t character) {
  platform::Machine& pc = Pc();
  pc.SetTextCell(Colour(), pc.cursor_row * platform::kTextColumns + pc.cursor_column,
                 Cell(character, pc.console.text_attr));
}

// Only the 25 visible rows move; the hidden row behind them belongs to the collapse transition.
void ScrollUp() {
  platform::Machine& pc = Pc();
  const bool colour = Colour();
  constexpr int kVisibleCells = platform::kTextColumns * platform::kTextRows;
  for (int i = 0; i < kVisibleCells - platform::kTextColumns; ++i) {
    pc.SetTextCell(colour, i, pc.TextCell(colour, i + platform::kTextColumns));
  }
  const uint16_t blank = Cell(kBlank, pc.console.text_attr);
  for (int i = kVisibleCells - platform::kTextColumns; i < kVisibleCells; ++i) {
    pc.SetTextCell(colour, i, blank);
  }
}

void LineFeed() {
  platform::Machine& pc = Pc();
  if (pc.cursor_row < platform::kTextRows - 1) {
    ++pc.cursor_row;
  } else {
    ScrollUp();
  }
}

// Ctrl-Break seen at a key read: what DOS does before it ends the program.
void EndOnBreak() {
  platform::Machine& pc = Pc();
  if (!pc.BreakPending()) return;
  pc.ClearBreak();
  pc.ClearKeys();
  pc.console.pending_scan_code = -1;
  Write("^C");
  WriteLine();
  platform::Halt(kExitCodeBreak);
}

// Waits until the keyboard buffer holds a key (or Ctrl-Break was pressed) and takes it.
platform::KeyPress WaitForKey() {
  platform::Machine& pc = Pc();
  for (;;) {
    EndOnBreak();
    if (pc.KeyAvailable()) return pc.PopKey();
    // Nothing could ever bring a key: fail rather than hang.
    if (pc.host() == nullptr) throw std::logic_error("a key read on a machine without a host");
    const uint64_t turn_from = pc.clock().Now();
    pc.Service(platform::TurnReason::KeyWait);
    EndOnBreak();
    if (pc.KeyAvailable()) return pc.PopKey();
    // On a virtual clock the host moves time. On a real one a host's key-wait turn waits for
    // input; one that came back at once (input that made no key) gets a pause here, so that an
    // idle prompt never burns a core.
    if (!pc.clock().IsVirtual() && pc.clock().Now() - turn_from < platform::ClocksFromMs(1)) {
      pc.clock().WaitFor(platform::ClocksFromMs(1));
    }
  }
}

// Takes back the last echoed character: the cell before the cursor becomes a blank, including
// the last cell of the row above when the echo had wrapped.
void EraseBack() {
  platform::Machine& pc = Pc();
  if (pc.cursor_column > 0) {
    --pc.cursor_column;
  } else if (pc.cursor_row > 0) {
    --pc.cursor_row;
    pc.cursor_column = platform::kTextColumns - 1;
  } else {
    return;
  }
  PutAtCursor(kBlank);
}

}  // namespace

void Start() {
  platform::Machine& pc = Pc();
  const uint8_t mode = pc.VideoMode();
  if (mode > platform::kModeText80x25 && mode != platform::kModeMono80x25) {
    pc.SetVideoMode(platform::kModeText80x25);
  }
  if (pc.VideoMode() == platform::kModeMono80x25) pc.console.monochrome = true;
  const uint16_t cell = pc.TextCell(
      Colour(), pc.cursor_row * platform::kTextColumns + pc.cursor_column);
  pc.console.text_attr = static_cast<uint8_t>((cell >> 8) & ~kBlinkBit);
}

void UseMonochromeBuffer(bool mono) { Pc().console.monochrome = mono; }
bool UsesMonochromeBuffer() { return Pc().console.monochrome; }

void ClearScreen() {
  platform::Machine& pc = Pc();
  const uint16_t blank = Cell(kBlank, pc.console.text_attr);
  for (int i = 0; i < platform::kTextColumns * platform::kTextRows; ++i) {
    pc.SetTextCell(Colour(), i, blank);
  }
  pc.cursor_column = 0;
  pc.cursor_row = 0;
}

void GotoXY(int column, int row) {
  if (column < 1 || column > platform::kTextColumns || row < 1 || row > platform::kTextRows) {
    return;
  }
  Pc().cursor_column = column - 1;
  Pc().cursor_row = row - 1;
}

int WhereX() { return Pc().cursor_column + 1; }
int WhereY() { return Pc().cursor_row + 1; }

uint8_t TextAttr() { return Pc().console.text_attr; }
void SetTextAttr(uint8_t attribute) { Pc().console.text_attr = attribute; }

void SetForeground(uint8_t colour) {
  uint8_t& attr = Pc().console.text_attr;
  attr = static_cast<uint8_t>((attr & 0x70) | (colour & 0x0F));
}

void SetBackground(uint8_t colour) {
  uint8_t& attr = Pc().console.text_attr;
  attr = static_cast<uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
}

void Write(uint8_t character) {
  platform::Machine& pc = Pc();
  switch (character) {
    case kCarriageReturn:
      pc.cursor_column = 0;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kBackspace:
      if (pc.cursor_column > 0) --pc.cursor_column;
      return;
    case kBell:
      return;  // a host may sound it; nothing is written
    default:
      break;
  }
  PutAtCursor(character);
  if (++pc.cursor_column == platform::kTextColumns) {
    pc.cursor_column = 0;
    LineFeed();
  }
}

void Write(std::string_view text) {
  for (const char c : text) Write(static_cast<uint8_t>(c));
}

void WriteLine(std::string_view text) {
  Write(text);
  Write(kCarriageReturn);
  Write(kLineFeed);
}

std::string ReadLine(size_t max_length) {
  platform::Machine& pc = Pc();
  // Set while the line is typed, also when Ctrl-Break ends the program inside it.
  struct ReadingLine {
    platform::Machine& pc;
    explicit ReadingLine(platform::Machine& machine) : pc(machine) { pc.console.reading_line = true; }
    ~ReadingLine() { pc.console.reading_line = false; }
    ReadingLine(const ReadingLine&) = delete;
    ReadingLine& operator=(const ReadingLine&) = delete;
  } reading_line(pc);
  std::string typed;
  for (;;) {
    const platform::KeyPress key = WaitForKey();
    const uint8_t c = key.character;
    if (c == kCarriageReturn) break;
    if (c == kBackspace) {
      if (!typed.empty()) {
        typed.pop_back();
        EraseBack();
      }
      continue;
    }
    // Extended keys (character 0) and other control keys have no place in a line.
    if (c < kBlank) continue;
    typed.push_back(static_cast<char>(c));
    Write(c);
  }
  WriteLine();
  if (typed.size() > max_length) typed.resize(max_length);
  return typed;
}

void DelayMs(unsigned milliseconds) { Pc().Wait(platform::ClocksFromMs(milliseconds)); }

bool KeyWaiting() {
  platform::Machine& pc = Pc();
  pc.Service(platform::TurnReason::KeyTest);
  // On a PC, Ctrl-Break leaves a key (0000h) in the BIOS buffer, so a loop that waits for a key
  // sees it and the next key read ends the program.
  return pc.console.pending_scan_code >= 0 || pc.KeyAvailable() || pc.BreakPending();
}

uint8_t ReadKey() {
  platform::Machine& pc = Pc();
  EndOnBreak();
  if (pc.console.pending_scan_code >= 0) {
    const auto scan_code = static_cast<uint8_t>(pc.console.pending_scan_code);
    pc.console.pending_scan_code = -1;
    return scan_code;
  }
  const platform::KeyPress key = WaitForKey();
  if (key.character == 0) pc.console.pending_scan_code = key.scan_code;
  return key.character;
}

uint8_t UpCase(uint8_t character) {
  return character >= 'a' && character <= 'z' ? static_cast<uint8_t>(character - 0x20)
                                              : character;
}

}  // namespace console
