/*
 * Folds the text screen into row 12 and wipes that row, working directly on text-buffer cells.
 * CollapseScreen first stores the result of DetectTextBuffer in ColourBufferActive, because
 * GetCell and PutCell pick their buffer by it. The passes then move rows through MoveCell.
 */
#include "textui/collapse.h"

#include "platform/console.h"
#include "platform/machine.h"

namespace textui {

uint8_t ColourBufferActive = 0;

namespace {

constexpr int kColumns = platform::kTextColumns;
constexpr int kPasses = 12;
constexpr int kMiddleRow = 12;

uint16_t CellIndex(int row, int column) { return static_cast<uint16_t>(row * kColumns + column); }

// The cell moves one row towards the middle and leaves a blank behind.
void MoveCell(int from_row, int to_row, int column) {
  PutCell(CellIndex(to_row, column), GetCell(CellIndex(from_row, column)));
  PutCell(CellIndex(from_row, column), kBlankCell);
}

}  // namespace

uint8_t DetectTextBuffer() {
  platform::Machine& pc = platform::Pc();
  // The console's cursor is 1-based, cell indexes 0-based: column 5 of row 3 gives 2 * 80 + 4 =
  // 164.
  const int probe = (console::WhereY() - 1) * kColumns + (console::WhereX() - 1);
  const uint16_t mono_before = pc.TextCell(false, probe);
  const uint16_t colour_before = pc.TextCell(true, probe);
  console::Write(static_cast<uint8_t>('A'));
  console::Write(static_cast<uint8_t>(0x08));
  const uint16_t mono_after = pc.TextCell(false, probe);
  const uint16_t colour_after = pc.TextCell(true, probe);
  pc.SetTextCell(false, probe, mono_before);
  pc.SetTextCell(true, probe, colour_before);
  // The low byte is the character; the attribute above it depends on the console's current
  // colours.
  if ((mono_after & 0xFF) == 'A') return 0;
  if ((colour_after & 0xFF) == 'A') return 1;
  return 1;  // neither: the player's own screens live in the colour buffer
}

void PutCell(uint16_t index, uint16_t cell) {
  platform::Pc().SetTextCell(ColourBufferActive != 0, index, cell);
}

uint16_t GetCell(uint16_t index) { return platform::Pc().TextCell(ColourBufferActive != 0, index); }

// Works from the middle outwards, so each row is moved on before its outer neighbour overwrites
// it. After 12 passes row 12 holds the former row 0.
void CollapsePass() {
  for (int n = kMiddleRow; n >= 0; --n) {
    for (int c = 0; c < kColumns; ++c) MoveCell(n, n + 1, c);
    const int k = 25 - n;  // row 25, the hidden one, for n = 0
    for (int c = 0; c < kColumns; ++c) MoveCell(k, k - 1, c);
  }
}

void CollapseScreen() {
  ColourBufferActive = DetectTextBuffer() != 0 ? 1 : 0;
  // Unpaced: only the wipe below is timed.
  for (int pass = 0; pass < kPasses; ++pass) CollapsePass();
  console::DelayMs(100);
  // Step 0 blanks columns 0 and 79, step 39 columns 39 and 40.
  for (int i = 0; i < kColumns / 2; ++i) {
    PutCell(CellIndex(kMiddleRow, i), kBlankCell);
    PutCell(CellIndex(kMiddleRow, kColumns - 1 - i), kBlankCell);
    console::DelayMs(10);
  }
}

}  // namespace textui
