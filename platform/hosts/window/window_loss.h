// Our window can be destroyed by another client (xdotool windowclose, a window manager that
// crashes), and the X server can go away. Xlib's own handlers would end the program at the next
// request on the window with "BadWindow" and exit code 1. Instead the window's loss is noted and
// the errors it causes are dropped, so that the host ends the program as the close button does;
// a lost display connection ends it with one line of our own. There is one window, so one watch.
#pragma once

#include <SDL2/SDL.h>

namespace platform {

// Starts watching `window` (when it is on X11; elsewhere nothing is watched), as soon as it is
// made. Also asks SDL for the window system's own events, which NoteWindowEvent takes.
void WatchForWindowLoss(SDL_Window* window);
// An SDL_SYSWMEVENT's message: the window's destruction is noted.
void NoteWindowEvent(const SDL_SysWMmsg* message);
// Asks the display whether the window is still there: its destruction may have come before the
// watch began, or while SDL took the events itself.
void CheckWindowStillThere();
// Whether the window is gone.
bool WindowLost();

}  // namespace platform
