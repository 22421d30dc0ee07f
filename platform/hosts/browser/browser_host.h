// The browser host: the machine's screen on the page's canvas and its keyboard fed from the
// page's key events, through the same renderers and key table as the window host.
//
// The program runs on the browser's own thread. Its busy waits give the browser its turns
// (Asyncify keeps the program's stack meanwhile): an idle sleeps until its deadline or the page's
// next event, a key wait until the next event or blink, and any stretch of work without either
// yields every few milliseconds, so the page never stops answering. Pictures are timed as in the
// window (RefreshHold): presented at most once a refresh, one that stands for a refresh held for
// it. The page's requests (a file to play, Setup) arrive with the keys: a file plays at once on a
// machine of its own, inside whatever runs, which carries on afterwards; Setup ends what runs
// first.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/hosts/break_presses.h"
#include "platform/hosts/browser/page_bridge.h"
#include "platform/hosts/refresh_hold.h"
#include "platform/hosts/screen_source.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/hosts/window/rgb_image.h"
#include "platform/machine.h"

namespace platform {

// Time from the browser's monotonic clock; a wait gives the browser its turn.
class PageClock final : public Clock {
 public:
  PageClock();
  uint64_t Now() override;
  void WaitFor(uint64_t clocks) override;
  bool IsVirtual() const override { return false; }

 private:
  double start_ms_;
};

class BrowserHost final : public Host {
 public:
  explicit BrowserHost(Cp437Font font);

  // The newest program the page asked for and no run has taken yet, taken now.
  std::optional<page::Event> TakeRunRequest();
  bool PlayRequested() const {
    return pending_run_ && pending_run_->what == page::RunWhat::Play;
  }
  // Waits, the browser running, until the page asks for a program.
  page::Event WaitForRunRequest();
  // Set while a file plays: a file asked for then replaces it rather than play inside it.
  void set_playing(bool playing) { playing_ = playing; }
  // Called on a turn of a program that is no playback of a file, when the page asks for a file:
  // plays it (and any asked for meanwhile) on a machine of its own, then returns to the program.
  std::function<void(Machine& outer)> play_inside;

  void Service(Machine& machine, TurnReason reason) override;
  void Idle(std::chrono::microseconds at_most) override;
  void Shutdown(Machine& machine) override;
  void SetStatusLine(const std::string& text) override { page::Status(text); }
  // The page shows the status line under the picture, as wide as the picture is.
  int StatusColumns() const override { return page::StatusColumns(); }
  // A message over the picture, lighter than the page's notice: it goes by itself.
  void ShowMessage(const std::string& text) override {
    page::Toast(text, static_cast<int>(kMessageShownFor.count()));
  }
  // In the page's keys overlay, the one its Keys button shows.
  void ShowHelp(const std::vector<std::string>& lines) override {
    page::KeysHelp(lines, !lines.empty());
  }
  // As the page's button does: the stage, canvas and all, fills the screen.
  void SetFullScreen(bool on) override {
    if (on != page::FullScreen()) page::ToggleFullScreen();
  }
  bool FullScreen() const override { return page::FullScreen(); }
  // The page's control bar: direct play's state out, the frame its seek bar asks for in.
  void ShowPlaybackFacts(const PlaybackFacts& facts) override;
  std::optional<uint32_t> TakeFrameRequest() override;

 private:
  using SteadyTime = std::chrono::steady_clock::time_point;


  void TakeEvents(Machine& machine);
  void TakeKeyDown(Machine& machine, const page::Event& event);
  void PresentIfDue(Machine& machine);
  void Draw(const Machine& machine, const ScreenSource& source, SteadyTime now);
  // Puts `next_words_` on the canvas, only the rows that differ from what it shows.
  void PutChangedRows(int width, int height, int aspect_width, int aspect_height);
  // How long a key wait may sleep before the screen must be looked at again; -1: until an event.
  int KeyWaitMs(double now_ms) const;
  void TellWaiting(const char* what);
  // Gives the browser a turn when the program has kept it for too long.
  void YieldIfDue(double now_ms);
  void SleepMs(int ms);
  void WaitForEventMs(int ms);

  Cp437Font font_;
  std::optional<page::Event> pending_run_;
  std::optional<uint32_t> pending_frame_;  // from the control bar's seek bar
  std::optional<PlaybackFacts> shown_facts_;
  bool playing_ = false;

  ScreenSource drawn_from_{};
  bool drawn_text_ = true;  // the last screen drawn was a text screen
  bool any_blinking_ = false;
  double last_draw_ms_ = -1e9;
  std::optional<double> draw_due_ms_;  // a change waits for the present interval
  uint64_t blink_phase_ = 0;  // the blink phases of the text screen drawn last
  RefreshHold refresh_hold_;
  SteadyTime opened_at_;
  double last_yield_ms_ = 0;
  double next_events_ms_ = 0;

  BreakPresses break_presses_;
  RgbImage text_image_;
  std::vector<uint32_t> canvas_words_;  // what the canvas shows, 4 bytes a pixel
  std::vector<uint32_t> next_words_;    // what it is to show
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  int canvas_aspect_width_ = 0;
  int canvas_aspect_height_ = 0;
  const char* told_waiting_ = "";  // what the page was last told the program waits for
};

}  // namespace platform
