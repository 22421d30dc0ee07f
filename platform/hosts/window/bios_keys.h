// SDL's keyboard events as the PC's BIOS would have put them into its key buffer: a character
// (0 for an extended key) and the US keyboard's scan code.
//
// Keys that type text (letters with Shift and Caps Lock, digits, punctuation, the keypad with
// Num Lock on) are taken from SDL's text events, so the user's layout and shift state hold; the
// key-down event gives the other keys and the Ctrl and Alt combinations.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

enum class KeyAction {
  Text,              // the character comes with the text event that follows, if any
  Press,             // push `key`; the text event that may follow is not a key of its own
  Break,             // Ctrl-C, Ctrl-Break
  ToggleFullScreen,  // Alt+Enter
  Ignore,
};

struct KeyDownMeaning {
  KeyAction action = KeyAction::Ignore;
  KeyPress key;
};

KeyDownMeaning KeyDownToBios(SDL_Scancode scancode, uint16_t modifiers);

// The keys of a text event's UTF-8 text; `typed_by` is the scancode of the key-down before it.
// Characters that code page 437 lacks are dropped.
std::vector<KeyPress> TextToBios(std::string_view utf8, SDL_Scancode typed_by);

}  // namespace platform
