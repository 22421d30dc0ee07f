/*
 * Gathers SDL's own keyboard state first, then, in a build with X11 and on an X11 window, adds the
 * keys the server reports, translated one by one to scancodes. Both sources go through Add, so a
 * key known to both is listed once and an untranslatable one is dropped.
 */
#include "platform/hosts/window/held_keys.h"

#include <SDL2/SDL_syswm.h>

#include <algorithm>

#ifdef PELVANO_WINDOW_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace platform {

namespace {

void Add(std::vector<SDL_Scancode>& keys, SDL_Scancode scancode) {
  if (scancode != SDL_SCANCODE_UNKNOWN &&
      std::find(keys.begin(), keys.end(), scancode) == keys.end()) {
    keys.push_back(scancode);
  }
}

#ifdef PELVANO_WINDOW_X11
// An X key, by the symbol on it, as the SDL key of that name.
SDL_Scancode ScancodeOf(Display* display, unsigned keycode) {
  // Group 0, level 0 is the unshifted symbol, so a letter key gives lower case, as SDL's key codes
  // do.
  const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), 0, 0);
  if (symbol == NoSymbol) return SDL_SCANCODE_UNKNOWN;
  // The printable ASCII keys are their characters as SDL keys.
  if (symbol >= 0x20 && symbol < 0x7F) {
    return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(symbol));
  }
  const char* name = XKeysymToString(symbol);
  if (name == nullptr) return SDL_SCANCODE_UNKNOWN;
  const SDL_Keycode key = SDL_GetKeyFromName(name);  // Escape, Return, BackSpace, Left, ...
  return key == SDLK_UNKNOWN ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromKey(key);
}
#endif

}  // namespace

std::vector<SDL_Scancode> KeysHeldDown(SDL_Window* window) {
  std::vector<SDL_Scancode> keys;
  int count = 0;
  const Uint8* down = SDL_GetKeyboardState(&count);
  for (int i = 0; i < count; ++i) {
    if (down[i] != 0) Add(keys, static_cast<SDL_Scancode>(i));
  }
#ifdef PELVANO_WINDOW_X11
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in beforehand and fails without it.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    char bits[32] = {};
    XQueryKeymap(display, bits);
    // X keycodes start at 8, one bit each: keycode 38 is bit 6 of byte 4.
    for (unsigned keycode = 8; keycode < 256; ++keycode) {
      if ((bits[keycode / 8] & (1 << (keycode % 8))) != 0) Add(keys, ScancodeOf(display, keycode));
    }
  }
#else
  (void)window;
#endif
  return keys;
}

}  // namespace platform
