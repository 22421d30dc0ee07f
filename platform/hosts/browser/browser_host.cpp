#include "platform/hosts/browser/browser_host.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "platform/run_error.h"

namespace platform {

namespace {

// As in the window: presents at most this often, a little above the VGA's 70 Hz.
constexpr double kMinPresentIntervalMs = 12;
// How often a busy wait's turns take the page's events.
constexpr double kEventIntervalMs = 4;
// The longest stretch the program keeps the browser without a turn.
constexpr double kLongestStretchMs = 12;

// A 0x00RRGGBB colour as the canvas's bytes (red, green, blue, alpha) read as one word of the
// WebAssembly's little-endian memory.
uint32_t CanvasWord(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

uint64_t MsSince(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

}  // namespace

PageClock::PageClock() : start_ms_(page::NowMs()) {}

uint64_t PageClock::Now() {
  return static_cast<uint64_t>((page::NowMs() - start_ms_) * (kTimerInputHz / 1000.0));
}

void PageClock::WaitFor(uint64_t clocks) {
  page::Sleep(static_cast<int>(clocks * 1000 / kTimerInputHz));
}

BrowserHost::BrowserHost(Cp437Font font)
    : font_(font), opened_at_(std::chrono::steady_clock::now()), last_yield_ms_(page::NowMs()) {}

std::optional<page::Event> BrowserHost::TakeRunRequest() {
  std::optional<page::Event> request;
  request.swap(pending_run_);
  return request;
}

page::Event BrowserHost::WaitForRunRequest() {
  TellWaiting("");
  for (;;) {
    for (page::Event event = page::NextEvent(); event.kind != page::EventKind::None;
         event = page::NextEvent()) {
      if (event.kind == page::EventKind::Run) pending_run_ = event;  // keys meet no program
    }
    if (std::optional<page::Event> request = TakeRunRequest()) return *request;
    WaitForEventMs(-1);
  }
}

void BrowserHost::SleepMs(int ms) {
  page::Sleep(ms);
  last_yield_ms_ = page::NowMs();
}

void BrowserHost::WaitForEventMs(int ms) {
  page::WaitForEvent(ms);
  last_yield_ms_ = page::NowMs();
}

void BrowserHost::YieldIfDue(double now_ms) {
  if (now_ms - last_yield_ms_ >= kLongestStretchMs) SleepMs(0);
}

void BrowserHost::TellWaiting(const char* what) {
  if (std::string_view(what) == told_waiting_) return;
  told_waiting_ = what;
  page::Waiting(what);
}

void BrowserHost::Service(Machine& machine, TurnReason reason) {
  const bool key_wait = reason == TurnReason::KeyWait;
  const double now_ms = page::NowMs();
  if (key_wait || now_ms >= next_events_ms_) {
    next_events_ms_ = now_ms + kEventIntervalMs;
    TakeEvents(machine);
  }
  if (pending_run_) {
    if (pending_run_->what == page::RunWhat::Play && !playing_ && play_inside) {
      play_inside(machine);
      drawn_from_ = {};  // the program's screen is shown again
    }
    // Setup or a new start end what runs; so does a file asked for while another plays.
    if (pending_run_) throw ProgramEnd{.exit_code = 0, .run_time_error = false, .location = {}};
  }
  TellWaiting(!key_wait ? "" : machine.console.reading_line ? "line" : "key");
  PresentIfDue(machine);
  if (key_wait && !machine.KeyAvailable() && !machine.BreakPending()) {
    // Nothing runs while the program waits for a key: the wait ends with the page's next event,
    // or when the screen next changes (a blink, a change the present interval held back).
    WaitForEventMs(KeyWaitMs(page::NowMs()));
    TakeEvents(machine);
    PresentIfDue(machine);
  } else {
    YieldIfDue(now_ms);
  }
}

int BrowserHost::KeyWaitMs(double now_ms) const {
  std::optional<double> until;
  if (draw_due_ms_) until = *draw_due_ms_;
  if (IsTextMode(drawn_from_.mode) && (any_blinking_ || drawn_from_.cursor_visible)) {
    const uint64_t elapsed_ms = MsSince(opened_at_, std::chrono::steady_clock::now());
    const double blink_ms =
        now_ms + static_cast<double>(NextBlinkChangeMs(elapsed_ms, drawn_from_.cursor_visible) -
                                     elapsed_ms);
    until = until ? std::min(*until, blink_ms) : blink_ms;
  }
  if (!until) return -1;
  return static_cast<int>(std::max(0.0, std::ceil(*until - now_ms)));
}

void BrowserHost::Idle(std::chrono::microseconds at_most) {
  const double now_ms = page::NowMs();
  double ms = static_cast<double>(at_most.count()) / 1000.0;
  if (draw_due_ms_) ms = std::min(ms, *draw_due_ms_ - now_ms);
  // The browser's timers keep whole milliseconds. A wait of one or more ends at the next whole
  // one after its end, rather than spin through its last fraction: the browser shows a frame at
  // its next refresh anyway. Shorter ones (a poll for the next timer reading) are the program's.
  // An event the page queues ends the wait at once.
  if (ms >= 1) {
    WaitForEventMs(static_cast<int>(std::ceil(ms)));
  } else {
    YieldIfDue(now_ms);
  }
}

void BrowserHost::ShowPlaybackFacts(const PlaybackFacts& facts) {
  if (facts == shown_facts_) return;
  shown_facts_ = facts;
  page::PlaybackFacts(facts.frame, facts.frames, facts.file_frame_ms, facts.frame_ms, facts.paused,
                      facts.looping);
}

std::optional<uint32_t> BrowserHost::TakeFrameRequest() {
  std::optional<uint32_t> frame;
  frame.swap(pending_frame_);
  return frame;
}

void BrowserHost::Shutdown(Machine&) {
  // The canvas keeps the program's last screen, as a DOS screen did after it ended.
  TellWaiting("");
}

void BrowserHost::TakeEvents(Machine& machine) {
  for (page::Event event = page::NextEvent(); event.kind != page::EventKind::None;
       event = page::NextEvent()) {
    if (event.kind == page::EventKind::KeyDown) {
      TakeKeyDown(machine, event);
    } else if (event.kind == page::EventKind::ShowFrame) {
      pending_frame_ = event.frame;
    } else {
      pending_run_ = event;
    }
  }
}

void BrowserHost::TakeKeyDown(Machine& machine, const page::Event& event) {
  const KeyDownMeaning meaning = KeyDownToBios(event.position, event.modifiers);
  switch (meaning.action) {
    case KeyAction::Press:
      machine.PushKey(meaning.key);
      break;
    case KeyAction::Break:
      break_presses_.Press(machine, std::chrono::steady_clock::now());
      break;
    case KeyAction::ToggleFullScreen:
      if (!event.repeat) page::ToggleFullScreen();
      break;
    case KeyAction::Text:
      // The page gives the text a key types with its key-down event, not after it.
      for (const KeyPress& key : TextToBios(event.text, event.position)) machine.PushKey(key);
      break;
    case KeyAction::Ignore:
      break;
  }
}

void BrowserHost::PresentIfDue(Machine& machine) {
  draw_due_ms_.reset();
  const ScreenSource source = ScreenSource::Of(machine);
  const bool text = IsTextMode(source.mode);
  const bool changed = source != drawn_from_;
  // A picture stays as it is until the machine changes it: nothing to look at, not even the time.
  if (!changed && (!text || (!any_blinking_ && !source.cursor_visible))) return;
  // A hidden page shows nothing: what changes meanwhile is dropped, never held for, and the
  // screen of the moment is drawn once the page is seen again (the page wakes the program then).
  if (page::PageHidden()) return;
  SteadyTime now = std::chrono::steady_clock::now();
  // As in the window: a picture that stands for a refresh stays on the canvas for it before
  // anything replaces it.
  if (changed) {
    now = refresh_hold_.WaitBeforeReplacing(now, [this](SteadyTime until) {
      const auto hold = std::chrono::duration_cast<std::chrono::microseconds>(
          until - std::chrono::steady_clock::now());
      SleepMs(static_cast<int>((hold.count() + 999) / 1000));
    });
  }
  const BlinkPhases phases = BlinkPhasesAt(MsSince(opened_at_, now));
  const uint64_t blink_phase = (phases.characters_on ? 1 : 0) | (phases.cursor_on ? 2 : 0);
  if (!changed && blink_phase == blink_phase_) return;
  const double now_ms = page::NowMs();
  // The first picture of a playback is shown at once: at speed 0 a later turn would find a frame
  // far on, and every one before it unseen.
  const bool first_picture = !text && drawn_text_;
  if (now_ms - last_draw_ms_ < kMinPresentIntervalMs && !first_picture) {
    draw_due_ms_ = last_draw_ms_ + kMinPresentIntervalMs;
    return;
  }
  Draw(machine, source, now);
  // A frame that repeats the picture before it is a frame all the same: it stands for its refresh.
  if (changed) refresh_hold_.Shown(machine, now);
  blink_phase_ = blink_phase;
  last_draw_ms_ = page::NowMs();
}

void BrowserHost::Draw(const Machine& machine, const ScreenSource& source, SteadyTime now) {
  drawn_from_ = source;
  if (const std::optional<PictureView> picture = machine.Picture()) {
    drawn_text_ = false;
    any_blinking_ = false;
    std::array<uint32_t, 256> words = PixelColours(machine.ShownColours());
    for (uint32_t& word : words) word = CanvasWord(word);
    const size_t count = static_cast<size_t>(picture->width) * picture->height;
    next_words_.resize(count);
    for (size_t i = 0; i < count; ++i) next_words_[i] = words[picture->pixels[i]];
    PutChangedRows(picture->width, picture->height, picture->aspect_width,
                   picture->aspect_height);
    return;
  }
  drawn_text_ = true;
  const bool mono = source.mode == kModeMono80x25 || source.mono;
  const uint8_t* cells = mono ? machine.MonoText() : machine.ColourText();
  constexpr size_t kVisibleBytes = static_cast<size_t>(kTextColumns) * kTextRows * 2;
  any_blinking_ = false;
  for (size_t i = 1; i < kVisibleBytes && !any_blinking_; i += 2) {
    any_blinking_ = (cells[i] & 0x80) != 0;
  }
  const BlinkPhases phases = BlinkPhasesAt(MsSince(opened_at_, now));
  const bool cursor_on_screen = source.cursor_visible && source.cursor_column >= 0 &&
                                source.cursor_column < kTextColumns && source.cursor_row >= 0 &&
                                source.cursor_row < kTextRows;
  const TextScreenState state{
      .cells = std::span<const uint8_t>(cells, kVisibleBytes),
      .cursor_column = source.cursor_column,
      .cursor_row = source.cursor_row,
      .cursor_shown = cursor_on_screen && phases.cursor_on,
      .blink_on = any_blinking_ ? phases.characters_on : true,
  };
  RenderTextScreen(state, font_, text_image_);
  next_words_.resize(text_image_.pixels.size());
  std::transform(text_image_.pixels.begin(), text_image_.pixels.end(), next_words_.begin(),
                 CanvasWord);
  PutChangedRows(text_image_.width, text_image_.height, 4, 3);
}

void BrowserHost::PutChangedRows(int width, int height, int aspect_width, int aspect_height) {
  const bool same_shape = width == canvas_width_ && height == canvas_height_ &&
                          aspect_width == canvas_aspect_width_ &&
                          aspect_height == canvas_aspect_height_ &&
                          canvas_words_.size() == next_words_.size();
  int first_row = 0;
  int end_row = height;
  if (same_shape) {
    const auto row_differs = [&](int row) {
      const size_t at = static_cast<size_t>(row) * width;
      return !std::equal(next_words_.begin() + at, next_words_.begin() + at + width,
                         canvas_words_.begin() + at);
    };
    while (first_row < end_row && !row_differs(first_row)) ++first_row;
    while (end_row > first_row && !row_differs(end_row - 1)) --end_row;
    if (first_row == end_row) return;  // the canvas shows it already
  }
  canvas_words_.swap(next_words_);
  canvas_width_ = width;
  canvas_height_ = height;
  canvas_aspect_width_ = aspect_width;
  canvas_aspect_height_ = aspect_height;
  page::Draw(reinterpret_cast<const uint8_t*>(canvas_words_.data()), width, height, aspect_width,
             aspect_height, first_row, end_row);
}

}  // namespace platform
