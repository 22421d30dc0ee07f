// The descriptor of the window's connection to its display, so that an idle can wait for what
// the display sends (keys, the window closed or uncovered) instead of waking now and then to ask.
#pragma once

#include <SDL2/SDL.h>

namespace platform {

// The X connection's descriptor, or -1 where there is none to wait on.
int DisplayConnection(SDL_Window* window);

}  // namespace platform
