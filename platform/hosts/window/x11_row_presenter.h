// Draws the window's screen on an X11 display through a connection of its own, from shared
// memory (MIT-SHM), with the vertical half of the stretch left to the X server: each source row
// is stretched to the area's width once, and the server copies it to every window row that shows
// it. In the usual 1280 x 960 window the program writes 200 rows instead of 960, while the server
// copies the same pixels as from an image of the whole window. On a connection of its own, the
// server's answers to the drawing do not wake the program's thread, which waits on SDL's.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>

#include "platform/hosts/window/monitor_area.h"

namespace platform {

class X11RowPresenter {
 public:
  // nullptr where the window is not on X11, or the display does not share memory with this
  // process (a remote one), or does not show pixels as 0x00RRGGBB words: SDL then draws.
  static std::unique_ptr<X11RowPresenter> Open(SDL_Window* window);
  ~X11RowPresenter();
  X11RowPresenter(const X11RowPresenter&) = delete;
  X11RowPresenter& operator=(const X11RowPresenter&) = delete;

  // Writes `fill_rows(rows, pitch_pixels)`, `source_height` rows of `area.width` pixels, and
  // shows them in `area` of a window `window_width` x `window_height`; black around it when
  // `whole_window`. False when the shared memory for it cannot be had: the caller draws instead.
  // Only the window rows that show source rows [changed.first, changed.second) are sent, where
  // the rest is on the window already (a cursor's blink changes one text row).
  // The window rows in `left_alone` (from the window's top, [first, end)) are not drawn, even
  // when `whole_window`: what is shown over the area there is drawn after it.
  bool Draw(int window_width, int window_height, const AreaRect& area, int source_height,
            bool whole_window, const std::function<void(uint32_t*, int)>& fill_rows,
            std::pair<int, int> changed = {0, INT32_MAX},
            std::span<const std::pair<int, int>> left_alone = {});

 private:
  struct Connection;
  explicit X11RowPresenter(std::unique_ptr<Connection> connection);
  bool MakeRows(int width, int height);
  void FreeRows();
  // Until the server has copied the rows of the last draw.
  void AwaitCopy();

  std::unique_ptr<Connection> connection_;
};

}  // namespace platform
