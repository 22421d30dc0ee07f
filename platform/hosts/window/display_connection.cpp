/*
 * Finds the window's X11 connection through SDL and returns its descriptor, or -1 on other display
 * systems or failure.
 */
#include "platform/hosts/window/display_connection.h"

#include <SDL2/SDL_syswm.h>

#ifdef PELVANO_WINDOW_X11
#include <X11/Xlib.h>
#endif

namespace platform {

int DisplayConnection(SDL_Window* window) {
#ifdef PELVANO_WINDOW_X11
  SDL_SysWMinfo info;
  // SDL checks this version before filling the structure.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    return ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

}  // namespace platform
