// The window host: the machine's screen in an SDL2 window shaped like a VGA monitor, and its
// keyboard fed from the window's key events.
//
// The program's thread takes the window's events and, when the screen has changed, hands a copy
// of it to a presenter thread of the host's own, which draws it into the window. So drawing and
// the wait for the X server never lengthen the system's waits. Every call into SDL, from either
// thread, holds `sdl_mutex_`. On an X11 display the presenter draws through a connection of its
// own (X11RowPresenter); elsewhere into SDL's window surface.
#pragma once

#include <SDL2/SDL.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/break_presses.h"
#include "platform/hosts/refresh_hold.h"
#include "platform/hosts/screen_source.h"
#include "platform/hosts/window/bios_keys.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/rgb_image.h"
#include "platform/hosts/window/window_overlays.h"
#include "platform/hosts/window/x11_row_presenter.h"
#include "platform/machine.h"

namespace platform {

class WindowHost final : public Host {
 public:
  // Opens the window. Returns nullptr with an empty `error` when there is no display to open it
  // on (SDL's dummy and offscreen drivers count as none), and nullptr with a message when the
  // display is there but something the window needs is missing, such as its font.
  static std::unique_ptr<WindowHost> Open(std::string& error);
  // As Open, with the text font read from the first of `font_paths` that loads.
  static std::unique_ptr<WindowHost> Open(std::string& error,
                                          const std::vector<std::string>& font_paths);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void Service(Machine& machine, TurnReason reason) override;
  void Idle(std::chrono::microseconds at_most) override;
  void Shutdown(Machine& machine) override;
  bool TranscriptInUtf8() const override;
  TranscriptColours TranscriptInColour() const override;
  void BeginDirectPlay() override;
  void SetStatusLine(const std::string& text) override;
  int StatusColumns() const override { return status_columns_; }
  void ShowMessage(const std::string& text) override;
  void ShowHelp(const std::vector<std::string>& lines) override;
  void SetFullScreen(bool on) override;
  bool FullScreen() const override { return full_screen_; }
  std::optional<std::string> TakeDroppedFile() override;
  bool TakeEndRequest() override { return std::exchange(end_requested_, false); }

  // The signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) that ended the program, or 0. The caller raises
  // it again once the program's last words are out.
  int EndingSignal() const;

  // How many times a changed picture was handed to the window to draw, for measuring.
  uint64_t pictures_presented() const { return pictures_presented_; }

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;

  // What was last put on the window; a present is due only when this would change.
  struct Shown {
    uint8_t mode = 0xFF;
    std::vector<uint8_t> memory;  // the visible text cells, or the picture's indices
    DacPalette colours{};         // each entry's colour as the display shows it (8 bits)
    int picture_width = 0;
    int picture_height = 0;
    int aspect_width = 4;  // the shape of the picture on the monitor
    int aspect_height = 3;
    int cursor_column = -1;
    int cursor_row = -1;
    bool cursor_shown = false;
    bool blink_on = true;
    std::string status;               // drawn at the picture's foot
    std::vector<std::string> over;    // a message and the keys help, at the picture's top
  };

  WindowHost(Cp437Font font, SDL_Window* window, std::unique_ptr<X11RowPresenter> rows);
  // Both with `sdl_mutex_` held.
  void TakeEvents(Machine& machine);
  void TakeKeyDown(Machine& machine, const SDL_KeyboardEvent& event);
  // Direct play's mouse: a click is Space once no second click follows, a double click full
  // screen, the wheel . and ,.
  void TakeMouse(Machine& machine, const SDL_Event& event);
  void TakeLateClick(Machine& machine, SteadyTime now);
  // The close button: in direct play it asks the program to end, as q does; a second time, or
  // anywhere else, it ends the program at once.
  void CloseAsked();
  void NoteHeldKeys();
  void ToggleFullScreen();
  // A picture of another size: the window becomes the largest whole multiple of it that fits.
  void FitWindowToPicture(int width, int height, int aspect_width, int aspect_height);
  void PresentIfDue(Machine& machine);
  void PresentIfDueNow(Machine& machine, SteadyTime now);
  // What goes over the picture's top now: the message while it lasts, the keys help.
  std::vector<std::string> OverLines(SteadyTime now);
  void UpdateStatusColumns();
  // Until the display sends something (or a signal comes), at most until `until`.
  void WaitForInput(SteadyTime until);
  // When a key wait must look at the screen again at the latest.
  SteadyTime KeyWaitEnd() const;
  // When the text screen's blinking next changes what is shown, if anything on it blinks.
  std::optional<SteadyTime> NextBlinkChange(SteadyTime now) const;
  // The screen as the machine shows it now, in `wanted_`; then its blink phases at `now`.
  void ReadScreen(const Machine& machine, const ScreenSource& source);
  void SetBlinkPhases(SteadyTime now);
  void PresenterLoop();
  void Draw(const Shown& screen, bool whole_window);  // on the presenter thread
  std::pair<int, int> ChangedSourceRows(const Shown& screen, bool whole_window) const;
  // Where the status line, the message and the help go beside the picture in `area`; each of
  // them drawn into its image where it changed since it was drawn last (or `whole_window`).
  OverlayLayout LayOut(const Shown& screen, int window_height, const AreaRect& area) const;
  void RenderOverlays(const Shown& screen, const OverlayLayout& layout, bool whole_window,
                      bool& top_changed, bool& bottom_changed);
  void Close();

  Cp437Font font_;
  SDL_Window* window_ = nullptr;
  bool full_screen_ = false;
  bool window_dirty_ = true;  // exposed, resized: present even if the screen is the same
  int display_fd_ = -1;       // the connection to the display, where it has one to wait on
  bool display_input_ = false;  // an idle saw the display send something
  std::optional<SteadyTime> present_due_at_;  // a change waits for the present interval

  SteadyTime opened_at_;
  SteadyTime last_present_{};
  ScreenSource read_from_{};  // what `wanted_` was last read from
  bool any_blinking_ = false;  // some visible cell of `wanted_` blinks
  SteadyTime next_pump_{};
  SteadyTime next_presence_check_{};

  Shown shown_;   // last handed to the presenter
  Shown wanted_;

  RefreshHold refresh_hold_;
  uint64_t pictures_presented_ = 0;
  std::string status_;                // as direct play set it last
  bool direct_play_ = false;
  int status_columns_ = 0;
  std::string message_;
  std::optional<SteadyTime> message_until_;
  std::vector<std::string> help_;
  std::optional<SteadyTime> click_at_;  // a click that may yet become a double click
  bool close_asked_ = false;   // once: a second time ends the program at once
  bool end_requested_ = false;  // not yet taken by direct play
  // Keys that were down as the window opened: their presses and repeats are not the person's
  // answer to anything the window shows, until they are let go.
  std::vector<SDL_Scancode> held_at_open_;
  bool focused_once_ = false;
  std::deque<std::string> dropped_;   // files dropped on the window, not yet taken
  std::array<int, 2> sized_for_{};    // the picture the window was last fitted to

  BreakPresses break_presses_;
  std::array<struct sigaction, 4> previous_signal_actions_{};
  int ending_signal_ = 0;
  KeyAction last_key_down_ = KeyAction::Text;
  SDL_Scancode last_scancode_ = SDL_SCANCODE_UNKNOWN;

  std::mutex sdl_mutex_;
  // The hand-over to the presenter: the newest screen replaces one not yet drawn.
  std::mutex handover_mutex_;
  std::condition_variable handover_ready_;
  Shown handover_;
  bool handover_full_ = false;
  bool handover_whole_window_ = false;
  bool stopping_ = false;
  std::atomic<bool> presenter_draws_through_sdl_{false};  // set by the presenter too
  // The presenter's own.
  std::unique_ptr<X11RowPresenter> rows_presenter_;  // null: SDL's window surface is drawn
  RgbImage screen_image_;            // the 640 x 400 text screen
  Shown drawn_;                      // what the rows presenter drew last
  RgbImage status_image_;            // the status line at its own size
  std::string status_drawn_;         // the status line the presenter put last
  RgbImage over_image_;              // the message and help at their own size
  std::vector<std::string> over_drawn_;
  AreaRect status_band_drawn_;
  AreaRect over_band_drawn_;
  std::vector<uint32_t> stretched_;  // for a window surface of another pixel format
  std::thread presenter_;
};

}  // namespace platform
