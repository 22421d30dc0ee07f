// The keys held down at a moment, as SDL's scancodes: on X11 asked of the server itself, which
// knows of keys pressed before the window was there (SDL learns of them only from the repeats a
// held key sends, which look like presses); elsewhere SDL's own idea of the keyboard.
#pragma once

#include <SDL2/SDL.h>

#include <vector>

namespace platform {

std::vector<SDL_Scancode> KeysHeldDown(SDL_Window* window);

}  // namespace platform
