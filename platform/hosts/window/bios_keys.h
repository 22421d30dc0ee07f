// SDL's keyboard events through the BIOS key table that every host with a keyboard shares
// (platform/hosts/bios_keys.h). SDL's scancodes are the USB keyboard usage numbers that
// KeyPosition holds; SDL's text events carry the text a key typed.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "platform/hosts/bios_keys.h"

namespace platform {

static_assert(static_cast<int>(KeyPosition::A) == SDL_SCANCODE_A &&
              static_cast<int>(KeyPosition::Enter) == SDL_SCANCODE_RETURN &&
              static_cast<int>(KeyPosition::Up) == SDL_SCANCODE_UP &&
              static_cast<int>(KeyPosition::KeypadPeriod) == SDL_SCANCODE_KP_PERIOD &&
              static_cast<int>(KeyPosition::NonUsBackslash) == SDL_SCANCODE_NONUSBACKSLASH &&
              static_cast<int>(KeyPosition::Cancel) == SDL_SCANCODE_CANCEL);

inline KeyDownMeaning KeyDownToBios(SDL_Scancode scancode, uint16_t modifiers) {
  return KeyDownToBios(static_cast<KeyPosition>(scancode),
                       KeyModifiers{.shift = (modifiers & KMOD_SHIFT) != 0,
                                    .ctrl = (modifiers & KMOD_CTRL) != 0,
                                    .left_alt = (modifiers & KMOD_LALT) != 0,
                                    .right_alt = (modifiers & KMOD_RALT) != 0,
                                    .num_lock = (modifiers & KMOD_NUM) != 0});
}

// The keys of a text event's UTF-8 text; `typed_by` is the scancode of the key-down before it.
inline std::vector<KeyPress> TextToBios(std::string_view utf8, SDL_Scancode typed_by) {
  return TextToBios(utf8, static_cast<KeyPosition>(typed_by));
}

}  // namespace platform
