// The terminal host: shows the machine in the terminal the program was started from (over SSH,
// in tmux, in any xterm-compatible terminal) and feeds its keyboard from the terminal's keys.
//
// The screen is written as escape sequences of our own rather than through curses windows: a
// curses refresh decides itself what to send and when, while here each update must carry only the
// cells that changed, be wrapped in synchronized output, and never wait behind an update the
// terminal has not taken yet. terminfo (through ncurses) tells what the terminal can do.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/break_presses.h"
#include "platform/hosts/refresh_hold.h"
#include "platform/hosts/terminal/graphics_detection.h"
#include "platform/hosts/terminal/key_decoder.h"
#include "platform/hosts/terminal/picture_painter.h"
#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_output.h"
#include "platform/hosts/terminal/terminal_session.h"
#include "platform/hosts/terminal/text_screen_painter.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/rgb_image.h"

namespace platform {

struct TerminalOptions {
  GraphicsChoice graphics = GraphicsChoice::Auto;
};

class TerminalHost final : public Host {
 public:
  // A terminal of any size: on fewer cells than the 80 x 25 text screen has, the text screen is
  // drawn as a picture scaled to fit where the terminal draws pixels, else its part that keeps
  // the cursor's row (and column) in view. No terminal, or one that cannot show the screens,
  // gives nullptr and a message in `error`, with the terminal untouched.
  static std::unique_ptr<TerminalHost> Open(std::string& error,
                                            const TerminalOptions& options = {});
  ~TerminalHost() override;

  void Service(Machine& machine, TurnReason reason) override;
  void Idle(std::chrono::microseconds at_most) override;
  void Shutdown(Machine& machine) override;
  bool TranscriptInUtf8() const override { return capabilities_.unicode; }
  TranscriptColours TranscriptInColour() const override;
  // On the last row, below the picture, which keeps the rows above it.
  void SetStatusLine(const std::string& text) override { status_ = text; }
  // Direct play keeps the last row for the status line and the messages, so that the picture
  // keeps its size as they come and go.
  void BeginDirectPlay() override {
    direct_play_ = true;
    RedrawAll();
  }
  int StatusColumns() const override { return std::max(size_.cells.columns - 1, 1); }
  // On the last row, where the status line is not shown.
  void ShowMessage(const std::string& text) override;
  // In the picture's place, at the top left, until it goes.
  void ShowHelp(const std::vector<std::string>& lines) override { help_ = lines; }

  // What was written, for measuring.
  struct Statistics {
    uint64_t text_updates = 0;
    uint64_t text_bytes = 0;
    uint64_t picture_updates = 0;  // changed pictures, not counting redraws of the whole screen
    uint64_t picture_bytes = 0;
    uint64_t full_redraws = 0;     // mode changes, resizes
    uint64_t full_redraw_bytes = 0;
    uint64_t updates_held_back = 0;  // times the terminal was still taking the last update
    // Changed pictures never sent because a newer one came before they could be: while the
    // terminal was still taking an update, or within one update interval of the last.
    uint64_t pictures_dropped = 0;
  };
  // Also written on standard error at the end when PELVANO_TERMINAL_STATISTICS is set (not empty).
  const Statistics& statistics() const { return statistics_; }
  const TerminalCapabilities& capabilities() const { return capabilities_; }
  GraphicsProtocol graphics() const { return graphics_; }

 private:
  using SteadyClock = std::chrono::steady_clock;
  enum class View { None, ColourText, MonoText, Picture, TextPicture };

  TerminalHost(std::unique_ptr<TerminalSession> session, TerminalCapabilities capabilities,
               GraphicsChoice graphics, bool multiplexed);
  void ChooseGraphics(GraphicsChoice choice, bool multiplexed);
  // The part of the terminal a picture takes: all of it, at the cell size the kernel or the
  // terminal told.
  PictureSurface Surface() const;
  // Where the 80 x 25 text screen starts: centred beside a picture drawn in pixels.
  int TextLeft() const;
  int TextTop() const;
  // On a terminal smaller than the text screen: where pixels can be drawn (and the font is
  // there), the text screen is shown as a picture.
  bool TextAsPicture();
  ShownPicture TextScreenPicture(const Machine& machine, const uint8_t* memory);
  // On a terminal smaller than the text screen drawn as text: moves the part shown so that it
  // ends at the cursor's cell (or shows all there is); true when it moved.
  bool FollowCursor(const Machine& machine);
  void ReadKeys(Machine& machine, SteadyClock::time_point now);
  void Present(Machine& machine, SteadyClock::time_point now);
  void WaitForKey(SteadyClock::time_point now);
  void WaitOnTerminal(std::chrono::nanoseconds at_most);
  [[noreturn]] void TerminalGone();
  void HoldBack();
  void CountDroppedPicture(uint32_t memory_writes, uint32_t dac_writes);
  // What every way out writes before the terminal's modes are put back.
  std::string RestoreSequence(const std::string& removal) const;
  // The next update clears the screen and writes everything, the cursor's state included.
  // What the last row shows: the status line, or the message while it lasts.
  std::string LastRow(std::chrono::steady_clock::time_point now);
  // The keys help in place of the picture; false when there is none to show.
  bool PresentHelp(const std::string& last_row);
  void RedrawAll() {
    view_ = View::None;
    cursor_visible_ = -1;
  }

  std::unique_ptr<TerminalSession> session_;
  TerminalCapabilities capabilities_;
  TerminalOutput output_;
  XtermKeyDecoder decoder_;
  TextScreenPainter text_painter_;
  std::unique_ptr<PicturePainter> picture_painter_;
  GraphicsProtocol graphics_ = GraphicsProtocol::Blocks;
  TerminalSession::Size size_;
  // The cell size the terminal told when the kernel does not know it.
  int answered_cell_width_px_ = 0;
  int answered_cell_height_px_ = 0;
  bool shut_down_ = false;
  bool synchronized_output_ = false;  // the terminal reported mode 2026

  // What the last update showed, to tell whether anything changed since.
  View view_ = View::None;
  int shown_picture_width_ = 0;
  int shown_picture_height_ = 0;
  uint32_t shown_memory_writes_ = 0;
  uint32_t shown_dac_writes_ = 0;
  int shown_cursor_column_ = -1;
  int shown_cursor_row_ = -1;
  bool shown_cursor_visible_ = false;  // as the machine had it
  int cursor_visible_ = -1;  // as the terminal has it; -1 unknown

  SteadyClock::time_point next_update_{};
  std::optional<SteadyClock::time_point> update_due_at_;  // a change waits to be shown
  SteadyClock::time_point next_key_read_{};
  bool keys_ready_ = false;  // Idle saw input waiting
  std::string update_;  // the update being made, its storage kept from frame to frame
  bool holding_back_ = false;
  // A changed picture that the terminal had no room for yet, and the frame it was.
  bool picture_waiting_ = false;
  uint32_t waiting_memory_writes_ = 0;
  uint32_t waiting_dac_writes_ = 0;
  // The text screen as a picture, and the font it is drawn in (looked for once).
  std::optional<Cp437Font> font_;
  bool font_looked_for_ = false;
  RgbImage text_dots_;
  std::vector<uint8_t> text_pixels_;
  // The text screen's first row and column shown on a terminal too small for all of it.
  int text_first_row_ = 0;
  int text_first_column_ = 0;
  std::vector<KeyInput> keys_;
  std::deque<KeyPress> typed_ahead_;
  BreakPresses break_presses_;
  RefreshHold refresh_hold_;
  Statistics statistics_;
  std::string status_;        // direct play's status line
  bool direct_play_ = false;
  std::string message_;
  std::optional<std::chrono::steady_clock::time_point> message_until_;
  std::vector<std::string> help_;
  std::vector<std::string> shown_help_;
  std::string shown_status_;  // as the last update wrote it
};

}  // namespace platform
