// A lightbar menu of up to ten one-line items, each at a console position of its own. The bar
// moves with the cursor keys, Home and End, or by an item's first character (its hotkey);
// Enter accepts and Esc cancels. The caller's selection names the item the bar starts on and
// receives the chosen one (0 when cancelled).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace textui {

inline constexpr int kMaxMenuItems = 10;
inline constexpr size_t kMaxItemLength = 50;  // longer item texts are cut to this

// Items are numbered 1 to 10; the arrays hold item n at index n - 1.
struct LightbarMenu {
  std::array<std::string, kMaxMenuItems> Items{};
  std::array<uint8_t, kMaxMenuItems> ItemX{};  // console column, 1-based
  std::array<uint8_t, kMaxMenuItems> ItemY{};  // console row, 1-based
  uint8_t Count = 0;                           // items 1 to Count take part
  uint16_t HiAttr = 0;                         // low byte: the highlighted item's attribute
  uint16_t LoAttr = 0;                         // low byte: every other item's attribute
  bool HotkeySelects = false;                  // a found hotkey ends the menu at once
};

// Every routine works on a copy of the menu of its own and never changes the caller's.

// Attribute LoAttr, then every item written at its position; the cursor ends behind the last.
void DrawMenu(LightbarMenu menu);
// Item n in HiAttr; the cursor goes back to its first character.
void DrawItemHi(LightbarMenu menu, uint8_t item);
// Item n in LoAttr; the cursor stays behind it.
void DrawItemLo(LightbarMenu menu, uint8_t item);
// Waits for a key. An extended key (the console gives 0) returns its scan code with `extended`
// set; otherwise the character code with `extended` cleared.
uint8_t ReadKeyEx(bool& extended);
// Moves the bar to the next item, after the one under it, whose first character is `key`
// (letters a-z match either case); with none, the bar goes to item 1. True when one matched.
bool FindHotkey(LightbarMenu menu, uint8_t& selected, uint8_t key);
// The whole menu: draws it, runs the keys and returns with `selected` set; the console's
// attribute is the one it found on entry. A Count outside 1 to 10 is clamped to 10, or for 0
// returns at once with `selected` 0.
void RunMenu(LightbarMenu menu, uint8_t& selected);

}  // namespace textui
