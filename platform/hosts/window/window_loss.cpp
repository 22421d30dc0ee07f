#include "platform/hosts/window/window_loss.h"

#include <SDL2/SDL_syswm.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#ifdef PELVANO_WINDOW_X11
#include <X11/Xlib.h>
#endif

namespace platform {

namespace {

constexpr int kExitDisplayLost = 255;  // as the close button ends the program

// Set from Xlib's handlers, which may run on the presenter's thread.
std::atomic<unsigned long> g_x_window{0};
std::atomic<bool> g_window_lost{false};
#ifdef PELVANO_WINDOW_X11
Display* g_x_display = nullptr;
#endif

#ifdef PELVANO_WINDOW_X11
XErrorHandler g_previous_x_error_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_window_lost || (g_x_window != 0 && error->resourceid == g_x_window)) {
    g_window_lost = true;
    return 0;
  }
  return g_previous_x_error_handler != nullptr ? g_previous_x_error_handler(display, error) : 0;
}

// Xlib cannot go on without its connection and ends the program itself once this returns; it may
// be called on the presenter's thread, so the program ends here, with a line of our own.
int OnXIoError(Display*) {
  const std::string line = std::string(program_invocation_short_name) +
                           ": the display has gone away; the program ends\n";
  (void)!write(STDERR_FILENO, line.data(), line.size());
  _exit(kExitDisplayLost);
}
#endif

}  // namespace

void WatchForWindowLoss(SDL_Window* window) {
  g_window_lost = false;
  g_x_window = 0;
#ifdef PELVANO_WINDOW_X11
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  g_x_window = info.info.x11.window;
  g_x_display = info.info.x11.display;
  // Set after SDL's own handler, which it keeps while it runs: errors not about our window still
  // go to it.
  g_previous_x_error_handler = XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the window's DestroyNotify
#else
  (void)window;
#endif
}

void CheckWindowStillThere() {
#ifdef PELVANO_WINDOW_X11
  if (g_window_lost || g_x_display == nullptr) return;
  XWindowAttributes attributes{};
  // A window that is gone gives BadWindow, which OnXError takes.
  if (XGetWindowAttributes(g_x_display, g_x_window, &attributes) == 0) g_window_lost = true;
#endif
}

void NoteWindowEvent(const SDL_SysWMmsg* message) {
#ifdef PELVANO_WINDOW_X11
  if (message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
      message->msg.x11.event.type == DestroyNotify &&
      message->msg.x11.event.xdestroywindow.window == g_x_window) {
    g_window_lost = true;
  }
#else
  (void)message;
#endif
}

bool WindowLost() { return g_window_lost; }

}  // namespace platform
