/*
 * Runs a menu by redrawing single items: the one losing the bar in LoAttr, the one gaining it in
 * HiAttr. RunMenu normalises the count and the selection, draws everything once, then loops over
 * ReadKeyEx, handling cursor keys itself and passing other characters to FindHotkey. Both change
 * the caller's selection as the bar moves, so it is current at every step.
 */
#include "textui/lightbar_menu.h"

#include <algorithm>
#include <string_view>

#include "platform/console.h"
#include "platform/scan_codes.h"

namespace textui {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kScanHome = platform::scan::kHome;
constexpr uint8_t kScanUp = platform::scan::kUp;
constexpr uint8_t kScanLeft = platform::scan::kLeft;
constexpr uint8_t kScanRight = platform::scan::kRight;
constexpr uint8_t kScanEnd = platform::scan::kEnd;
constexpr uint8_t kScanDown = platform::scan::kDown;

// Only items 1 to 10 are ever read, whatever Count and the item number say.
uint8_t ItemCount(const LightbarMenu& menu) {
  return std::min<uint8_t>(menu.Count, kMaxMenuItems);
}

// Clamping keeps the array index in range for any item number: 0 gives index 0, 200 gives index 9.
size_t Slot(uint8_t item) { return std::clamp<size_t>(item, 1, kMaxMenuItems) - 1; }

// The view points into the menu's own string, so it must not outlive that menu.
std::string_view ItemText(const LightbarMenu& menu, uint8_t item) {
  return std::string_view(menu.Items[Slot(item)]).substr(0, kMaxItemLength);
}

void GotoItem(const LightbarMenu& menu, uint8_t item) {
  console::GotoXY(menu.ItemX[Slot(item)], menu.ItemY[Slot(item)]);
}

// An item's hotkey letter, upper-cased; an empty item has none.
bool ItemLetterIs(const LightbarMenu& menu, uint8_t item, uint8_t key) {
  const std::string_view text = ItemText(menu, item);
  return !text.empty() && console::UpCase(static_cast<uint8_t>(text.front())) == key;
}

void DrawItem(const LightbarMenu& menu, uint8_t item, uint16_t attribute) {
  GotoItem(menu, item);
  console::SetTextAttr(static_cast<uint8_t>(attribute & 0xFF));
  console::Write(ItemText(menu, item));
}

}  // namespace

void DrawMenu(LightbarMenu menu) {
  console::SetTextAttr(static_cast<uint8_t>(menu.LoAttr & 0xFF));
  for (uint8_t n = 1; n <= ItemCount(menu); ++n) {
    GotoItem(menu, n);
    console::Write(ItemText(menu, n));
  }
}

void DrawItemHi(LightbarMenu menu, uint8_t item) {
  DrawItem(menu, item, menu.HiAttr);
  GotoItem(menu, item);
}

void DrawItemLo(LightbarMenu menu, uint8_t item) { DrawItem(menu, item, menu.LoAttr); }

// An extended key arrives as two bytes. The second must be fetched here, or the next call would
// take the scan code for a typed character.
uint8_t ReadKeyEx(bool& extended) {
  const uint8_t key = console::ReadKey();
  extended = key == 0;
  return extended ? console::ReadKey() : key;
}

bool FindHotkey(LightbarMenu menu, uint8_t& selected, uint8_t key) {
  const uint8_t count = ItemCount(menu);
  key = console::UpCase(key);
  // With the bar on the last item, item 1 is next in turn. Without this case the restart below
  // would try items 2 onwards first and prefer a later item with the same letter.
  if (selected == count && ItemLetterIs(menu, 1, key)) {
    DrawItemLo(menu, selected);
    selected = 1;
    DrawItemHi(menu, 1);
    return true;
  }
  // The search starts behind the bar, so repeating a letter steps through the items that share it.
  for (int j = selected + 1; j <= count; ++j) {
    const auto item = static_cast<uint8_t>(j);
    if (ItemLetterIs(menu, item, key)) {
      DrawItemLo(menu, selected);
      selected = item;
      DrawItemHi(menu, item);
      return true;
    }
  }
  // This also ends the recursion: the call below starts with item 1 selected, so it cannot recurse
  // again.
  if (selected == 1) return ItemLetterIs(menu, 1, key);
  // From item 1 again: this tries items 2 up to the one that had the bar, then item 1.
  DrawItemLo(menu, selected);
  selected = 1;
  // With four items, the bar on 2 and a key that fits item 2 alone, items 3 and 4 fail, and the
  // restart from 1 finds 2 again.
  const bool found = FindHotkey(menu, selected, key);
  DrawItemHi(menu, selected);
  return found;
}

void RunMenu(LightbarMenu menu, uint8_t& selected) {
  const uint8_t count = ItemCount(menu);
  if (count == 0) {
    selected = 0;
    return;
  }
  menu.Count = count;
  const uint8_t saved_attr = console::TextAttr();
  // A starting selection outside the menu falls back to item 1, which keeps the comparisons with
  // count below meaningful.
  if (selected == 0 || selected > count) selected = 1;
  DrawMenu(menu);
  DrawItemHi(menu, selected);
  for (;;) {
    bool extended = false;
    const uint8_t key = ReadKeyEx(extended);
    if (extended) {
      uint8_t scan = key;
      // Left and Right act as Up and Down whatever the items' layout. At either end the bar stays
      // put instead of wrapping.
      if (scan == kScanRight) scan = kScanDown;
      if (scan == kScanLeft) scan = kScanUp;
      if (scan == kScanUp && selected > 1) {
        DrawItemLo(menu, selected);
        --selected;
      } else if (scan == kScanDown && selected < count) {
        DrawItemLo(menu, selected);
        ++selected;
      } else if (scan == kScanHome && selected != 1) {
        DrawItemLo(menu, selected);
        selected = 1;
      } else if (scan == kScanEnd && selected < count) {
        DrawItemLo(menu, selected);
        selected = count;
      }
      // Runs even when nothing moved, which also puts the cursor back on the item's first
      // character.
      DrawItemHi(menu, selected);
      continue;
    }
    if (key == kEsc) {
      selected = 0;
      break;
    }
    if (key == kEnter) break;
    // Without HotkeySelects a match just moves the bar, and Enter is still needed.
    if (FindHotkey(menu, selected, key) && menu.HotkeySelects) break;
  }
  console::SetTextAttr(saved_attr);
}

}  // namespace textui
