// Key presses of a modern keyboard as the PC's BIOS would have put them into its key buffer: a
// character (0 for an extended key) and the US keyboard's scan code. The window host (SDL) and
// the browser host both translate through this one table.
//
// Keys that type text (letters with Shift and Caps Lock, digits, punctuation, the keypad with
// Num Lock on) are taken from the text the host's system says the key typed, so the user's layout
// and shift state hold; the key's position gives the other keys and the Ctrl and Alt combinations.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

// Where a key sits, numbered as the USB keyboard usage table numbers the positions: SDL's
// scancodes and the browser's KeyboardEvent.code name the same positions.
enum class KeyPosition : uint16_t {
  Unknown = 0,
  A = 4, C = 6, Z = 29,
  Digit1 = 30, Digit0 = 39,
  Enter = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44,
  Minus = 45, Equals = 46, LeftBracket = 47, RightBracket = 48, Backslash = 49,
  Semicolon = 51, Apostrophe = 52, Grave = 53, Comma = 54, Period = 55, Slash = 56,
  F1 = 58, F10 = 67,
  Pause = 72, Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78,
  Right = 79, Left = 80, Down = 81, Up = 82,
  KeypadDivide = 84, KeypadMultiply = 85, KeypadMinus = 86, KeypadPlus = 87, KeypadEnter = 88,
  Keypad1 = 89, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  Keypad0 = 98, KeypadPeriod = 99,
  NonUsBackslash = 100,
  Cancel = 155,
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool left_alt = false;
  bool right_alt = false;  // AltGr on many layouts
  bool num_lock = false;
};

enum class KeyAction {
  Text,              // the character comes with the text the key typed, if any
  Press,             // push `key`; the text the key may type is not a key of its own
  Break,             // Ctrl-C, Ctrl-Break
  ToggleFullScreen,  // Alt+Enter
  Ignore,
};

struct KeyDownMeaning {
  KeyAction action = KeyAction::Ignore;
  KeyPress key;
};

KeyDownMeaning KeyDownToBios(KeyPosition position, KeyModifiers modifiers);

// The keys of the UTF-8 text a key typed; `typed_by` is that key's position. Characters that
// code page 437 lacks are dropped.
std::vector<KeyPress> TextToBios(std::string_view utf8, KeyPosition typed_by);

}  // namespace platform
