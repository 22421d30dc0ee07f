#include "platform/hosts/window/window_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/hosts/window/display_connection.h"
#include "platform/hosts/window/held_keys.h"
#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "platform/hosts/window/window_loss.h"
#include "platform/locale_charset.h"
#include "platform/run_error.h"

namespace platform {

namespace {

// Presents come at most this often: a little above the VGA's 70 Hz, so that an animation at one
// jiffy a frame (65 timer units, about 71.7 frames a second) loses none of its frames.
constexpr auto kMinPresentInterval = std::chrono::microseconds(12'000);
// How often a busy wait's turns take the window's events: far below what a person notices.
constexpr auto kPumpInterval = std::chrono::microseconds(4'000);
// How often the display is asked whether the window is still there, besides its events.
constexpr auto kPresenceCheckInterval = std::chrono::milliseconds(250);
// The longest a key wait sleeps before it looks for events and at the screen again, where it
// cannot wait on the display's connection (Wayland): input wakes nothing there.
constexpr auto kKeyWaitSlice = std::chrono::milliseconds(5);
// The longest a key wait sleeps on the display's connection: a signal that comes just before the
// sleep is seen then at the latest.
constexpr auto kLongestKeyWait = std::chrono::milliseconds(500);
// The longest a busy wait's idle lasts: events that the presenter's replies from the display
// brought in wait in Xlib's queue, where no wake-up tells of them, for at most this long.
constexpr auto kLongestIdle = std::chrono::milliseconds(50);

constexpr int kExitWindowClosed = kExitBreak;
// A second click within this is a double click (SDL is told so too).
constexpr auto kDoubleClickTime = std::chrono::milliseconds(400);

// The signals that end a program from outside. Their handler only notes the signal; the next turn
// ends the program, so that the window is closed and the text screen written as on any end, and
// then the signal is raised again (EndingSignal), so that the caller sees the program ended by it.
constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
volatile sig_atomic_t g_ending_signal = 0;

void OnEndingSignal(int signal_number) { g_ending_signal = signal_number; }


bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool IsNoDisplayDriver(const char* name) {
  if (name == nullptr) return false;
  const std::string_view driver(name);
  return driver == "dummy" || driver == "offscreen" || driver == "evdev";
}

std::string ProgramName() { return program_invocation_short_name; }

// Text modes show the text buffer; every other mode the picture.
// Whether the window has been drawn on the screen once (its first exposure is queued).
bool ExposureQueued() {
  std::array<SDL_Event, 32> events{};
  const int count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT,
                                   SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < count; ++i) {
    if (events[static_cast<size_t>(i)].window.event == SDL_WINDOWEVENT_EXPOSED) return true;
  }
  return false;
}

// A window manager frames the window when it is mapped; if the frame then pushes the window off
// the screen, the next smaller multiple is taken. A window exposed without a frame has no window
// manager, and a frame that does not come within a moment is not waited for.
void FitFramedWindow(SDL_Window* window, const SDL_Rect& usable, int scale) {
  constexpr auto kFrameWait = std::chrono::milliseconds(200);
  const auto until = std::chrono::steady_clock::now() + kFrameWait;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  for (;;) {
    SDL_PumpEvents();  // the events stay queued for the program
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
    if (top + left + bottom + right > 0) break;
    if (ExposureQueued() || std::chrono::steady_clock::now() >= until) return;
    SDL_Delay(5);
  }
  const int fits = WindowScaleToFit(usable.w - left - right, usable.h - top - bottom);
  if (fits >= scale) return;
  SDL_SetWindowSize(window, kMonitorBaseWidth * fits, kMonitorBaseHeight * fits);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open(std::string& error) {
  return Open(error, TextFontCandidates());
}

std::unique_ptr<WindowHost> WindowHost::Open(std::string& error,
                                             const std::vector<std::string>& font_paths) {
  error.clear();
  if (IsNoDisplayDriver(std::getenv("SDL_VIDEODRIVER"))) return nullptr;
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return nullptr;

  // The window's surface is shared memory with the X server, not an OpenGL texture: under a
  // software OpenGL (a virtual display, a machine without a GPU) that would cost far more
  // processor time than the picture itself.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // libwayland finds a display named by a relative WAYLAND_DISPLAY only in XDG_RUNTIME_DIR; without
  // it each attempt below would print its own error line. One line of ours says it instead.
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  const bool wayland_unreachable = IsSet("WAYLAND_DISPLAY") && wayland_display[0] != '/' &&
                                   !IsSet("XDG_RUNTIME_DIR");
  if (wayland_unreachable && !IsSet("DISPLAY")) {
    error = ProgramName() + ": cannot open the display " + wayland_display +
            " (XDG_RUNTIME_DIR is not set)";
    return nullptr;
  }
  // Only the display the environment names, unless the user asked for a driver: left to itself,
  // SDL falls back to its offscreen driver (or the console's framebuffer) when the X connection
  // fails, which it does now and then on a busy machine. A display that is there is tried again.
  if (!IsSet("SDL_VIDEODRIVER")) {
    const bool x11 = IsSet("DISPLAY");
    const bool wayland = IsSet("WAYLAND_DISPLAY") && !wayland_unreachable;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  }
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME,
              std::to_string(kDoubleClickTime.count()).c_str());
  constexpr int kInitAttempts = 5;
  bool initialised = false;
  for (int attempt = 0; attempt < kInitAttempts && !initialised; ++attempt) {
    if (attempt > 0) SDL_Delay(50);
    initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  if (!initialised) {
    // A display named but not reached: the terminal serves, and the user is told why.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string display = IsSet("DISPLAY") ? x11 : wayland;
    error = ProgramName() + ": cannot open the display " + display + " (" + SDL_GetError() + ")";
    return nullptr;
  }
  if (IsNoDisplayDriver(SDL_GetCurrentVideoDriver())) {
    SDL_Quit();
    return nullptr;
  }

  std::string font_error;
  std::optional<Cp437Font> font = LoadTextFont(font_paths, font_error);
  if (!font) {
    error = ProgramName() +
            ": the window needs its text font (Debian package console-data or kbd): " + font_error;
    SDL_Quit();
    return nullptr;
  }

  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    usable = SDL_Rect{0, 0, kMonitorBaseWidth, kMonitorBaseHeight};
  }
  const int scale = WindowScaleToFit(usable.w, usable.h);
  const std::string title = ProgramName();
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kMonitorBaseWidth * scale,
                                        kMonitorBaseHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    error = ProgramName() + ": cannot open a window: " + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  WatchForWindowLoss(window);
  std::unique_ptr<X11RowPresenter> rows = X11RowPresenter::Open(window);
  if (rows == nullptr && SDL_GetWindowSurface(window) == nullptr) {
    error = ProgramName() + ": cannot draw in the window: " + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kPictureWidth, kPictureHeight);
  FitFramedWindow(window, usable, scale);
  SDL_StartTextInput();
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(*font), window, std::move(rows)));
}

WindowHost::WindowHost(Cp437Font font, SDL_Window* window, std::unique_ptr<X11RowPresenter> rows)
    : font_(std::move(font)),
      window_(window),
      display_fd_(DisplayConnection(window)),
      opened_at_(std::chrono::steady_clock::now()),
      presenter_draws_through_sdl_(rows == nullptr),
      rows_presenter_(std::move(rows)) {
  presenter_ = std::thread([this] { PresenterLoop(); });
  {
    const std::lock_guard lock(sdl_mutex_);
    NoteHeldKeys();
  }
  g_ending_signal = 0;
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction& previous = previous_signal_actions_[i];
    sigaction(kEndingSignals[i], nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // ignored when we started (nohup): stays so
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // A second signal of the same kind ends the program at once, should the first find no turn.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

int WindowHost::EndingSignal() const { return ending_signal_; }

WindowHost::~WindowHost() { Close(); }

void WindowHost::Close() {
  if (window_ == nullptr) return;
  {
    const std::lock_guard lock(handover_mutex_);
    stopping_ = true;
  }
  handover_ready_.notify_one();
  presenter_.join();
  rows_presenter_.reset();
  // A window already gone is left to the display, which frees what was the window's when the
  // program's connection closes: SDL would hide it first and wait for an unmapping that never
  // comes.
  if (!WindowLost()) {
    SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  window_ = nullptr;
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], &previous_signal_actions_[i], nullptr);
  }
}

void WindowHost::Shutdown(Machine&) { Close(); }

void WindowHost::SetStatusLine(const std::string& text) {
  if (window_ == nullptr || text == status_) return;
  status_ = text;
  const std::string title = text.empty() ? ProgramName() : text + " - " + ProgramName();
  const std::lock_guard lock(sdl_mutex_);
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::BeginDirectPlay() {
  direct_play_ = true;
  window_dirty_ = true;  // the status line's width is measured at the next present
}

void WindowHost::ShowMessage(const std::string& text) {
  message_ = text;
  message_until_ = std::chrono::steady_clock::now() + kMessageShownFor;
}

void WindowHost::ShowHelp(const std::vector<std::string>& lines) { help_ = lines; }

std::vector<std::string> WindowHost::OverLines(SteadyTime now) {
  std::vector<std::string> lines;
  if (message_until_ && now >= *message_until_) message_until_.reset();
  if (message_until_) lines.push_back(message_);
  if (!help_.empty() && !lines.empty()) lines.emplace_back();
  lines.insert(lines.end(), help_.begin(), help_.end());
  return lines;
}

void WindowHost::UpdateStatusColumns() {
  int width = 0;
  int height = 0;
  {
    const std::lock_guard lock(sdl_mutex_);
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }
  const AreaRect area = MonitorArea(width, height, wanted_.aspect_width, wanted_.aspect_height);
  // The band's first column is a space off the picture's edge.
  status_columns_ = std::max(OverlayColumns(height, area) - 1, 1);
}

void WindowHost::SetFullScreen(bool on) {
  if (window_ == nullptr || on == full_screen_) return;
  const std::lock_guard lock(sdl_mutex_);
  ToggleFullScreen();
}

std::optional<std::string> WindowHost::TakeDroppedFile() {
  if (dropped_.empty()) return std::nullopt;
  std::string path = std::move(dropped_.front());
  dropped_.pop_front();
  return path;
}

// The text screen's rows go to the terminal the program was started from.
bool WindowHost::TranscriptInUtf8() const { return LocaleTakesUtf8(); }

TranscriptColours WindowHost::TranscriptInColour() const {
  // The terminal the window was started from, if any: one that has a name other than dumb.
  const char* term = std::getenv("TERM");
  const bool terminal = isatty(STDOUT_FILENO) == 1 && term != nullptr && *term != '\0' &&
                        std::string_view(term) != "dumb";
  return TranscriptColours{.shown = terminal};
}

void WindowHost::Service(Machine& machine, TurnReason reason) {
  if (window_ == nullptr) return;
  if (const int signal_number = g_ending_signal; signal_number != 0) {
    ending_signal_ = signal_number;
    throw ProgramEnd{.exit_code = 128 + signal_number, .run_time_error = false, .location = {}};
  }
  const bool key_wait = reason == TurnReason::KeyWait;
  // A busy wait gives a turn every timer unit; asking the X server for events each time would
  // cost more than the picture. While the presenter draws, the events wait for a later turn
  // rather than the program for it.
  const SteadyTime now = std::chrono::steady_clock::now();
  if (now >= next_pump_ || key_wait || display_input_) {
    std::unique_lock lock(sdl_mutex_, std::defer_lock);
    // Input the display has sent is taken now, even while the presenter draws: otherwise the
    // next idle would find it waiting again at once.
    if (key_wait || display_input_) {
      lock.lock();
    } else {
      (void)lock.try_lock();
    }
    if (lock.owns_lock()) {
      next_pump_ = now + kPumpInterval;
      display_input_ = false;
      TakeEvents(machine);
    }
  }
  TakeLateClick(machine, now);
  PresentIfDue(machine);
  if (key_wait && !machine.KeyAvailable() && !machine.BreakPending()) {
    // Nothing runs while the program waits for a key: the wait ends with input, or when the
    // screen next changes (the cursor's blink, a change the present interval held back).
    WaitForInput(KeyWaitEnd());
    {
      const std::lock_guard lock(sdl_mutex_);
      TakeEvents(machine);
    }
    PresentIfDue(machine);
  }
}

WindowHost::SteadyTime WindowHost::KeyWaitEnd() const {
  const SteadyTime now = std::chrono::steady_clock::now();
  SteadyTime until = now + (display_fd_ < 0 ? kKeyWaitSlice : kLongestKeyWait);
  if (present_due_at_) until = std::min(until, *present_due_at_);
  // Drawing through SDL, the presenter's replies from the display bring events into Xlib's
  // queue, which no wait on the connection sees: they wait at most this long.
  if (presenter_draws_through_sdl_) until = std::min(until, now + kLongestIdle);
  if (const std::optional<SteadyTime> blink = NextBlinkChange(now)) {
    until = std::min(until, *blink);
  }
  return until;
}

std::optional<WindowHost::SteadyTime> WindowHost::NextBlinkChange(SteadyTime now) const {
  const bool cursor = wanted_.cursor_column >= 0;
  if (!IsTextMode(wanted_.mode) || (!cursor && !any_blinking_)) return std::nullopt;
  const auto elapsed_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - opened_at_).count());
  return opened_at_ + std::chrono::milliseconds(NextBlinkChangeMs(elapsed_ms, cursor));
}

void WindowHost::PresentIfDue(Machine& machine) {
  const SteadyTime now = std::chrono::steady_clock::now();
  PresentIfDueNow(machine, now);
  // A message goes when its time is up: an idle ends then.
  if (message_until_) {
    present_due_at_ =
        present_due_at_ ? std::min(*present_due_at_, *message_until_) : *message_until_;
  }
}

void WindowHost::PresentIfDueNow(Machine& machine, SteadyTime now) {
  present_due_at_.reset();
  const ScreenSource source = ScreenSource::Of(machine);
  if (source != read_from_) now = refresh_hold_.WaitBeforeReplacing(now);
  // The status line, the message and the help are shown only with a picture. Where one comes or
  // goes, the picture's rows under it are drawn again.
  const bool picture_mode = !IsTextMode(source.mode);
  const std::string status = picture_mode ? status_ : std::string();
  if (status != wanted_.status) {
    if (status.empty() != wanted_.status.empty()) window_dirty_ = true;
    wanted_.status = status;
  }
  std::vector<std::string> over = picture_mode ? OverLines(now) : std::vector<std::string>{};
  if (over != wanted_.over) {
    if (over.size() != wanted_.over.size()) window_dirty_ = true;
    wanted_.over = std::move(over);
  }
  const bool status_changed = wanted_.status != shown_.status || wanted_.over != shown_.over;
  // The first picture of a playback is shown at once: at speed 0 a later turn would find a frame
  // far on, and every one before it unseen.
  const bool first_picture = !IsTextMode(source.mode) && IsTextMode(shown_.mode);
  if (now - last_present_ < kMinPresentInterval && !first_picture) {
    // What may have changed is shown once the interval is over, a blink when it comes; an idle
    // ends then.
    if (source != read_from_ || window_dirty_ || status_changed) {
      present_due_at_ = last_present_ + kMinPresentInterval;
    } else if (const std::optional<SteadyTime> blink = NextBlinkChange(now)) {
      present_due_at_ = std::max(last_present_ + kMinPresentInterval, *blink);
    }
    return;
  }
  if (source != read_from_) {
    ReadScreen(machine, source);
    refresh_hold_.Shown(machine, now);
  } else if (!window_dirty_ && !status_changed &&
             (!IsTextMode(source.mode) || (!any_blinking_ && wanted_.cursor_column < 0))) {
    return;  // nothing changed, and nothing blinks
  }
  SetBlinkPhases(now);
  const bool same = wanted_.mode == shown_.mode && wanted_.memory == shown_.memory &&
                    wanted_.colours == shown_.colours &&
                    wanted_.picture_width == shown_.picture_width &&
                    wanted_.picture_height == shown_.picture_height &&
                    wanted_.cursor_column == shown_.cursor_column &&
                    wanted_.cursor_row == shown_.cursor_row &&
                    wanted_.cursor_shown == shown_.cursor_shown &&
                    wanted_.blink_on == shown_.blink_on &&
                    wanted_.status == shown_.status && wanted_.over == shown_.over;
  if (same && !window_dirty_) return;
  if (window_dirty_ && direct_play_) UpdateStatusColumns();
  // A screen of another shape leaves black where the last one was shown.
  if (wanted_.aspect_width != shown_.aspect_width || wanted_.aspect_height != shown_.aspect_height) {
    window_dirty_ = true;
  }
  if (!same && !IsTextMode(wanted_.mode)) ++pictures_presented_;
  shown_ = wanted_;
  {
    const std::lock_guard lock(handover_mutex_);
    handover_ = shown_;
    handover_full_ = true;
    handover_whole_window_ = handover_whole_window_ || window_dirty_;
  }
  handover_ready_.notify_one();
  last_present_ = now;
  window_dirty_ = false;
  // Drawing into a window that is gone fails, and that tells of it as the check does.
  next_presence_check_ = now + kPresenceCheckInterval;
}

void WindowHost::PresenterLoop() {
  Shown screen;
  for (;;) {
    bool whole_window = false;
    {
      std::unique_lock lock(handover_mutex_);
      handover_ready_.wait(lock, [this] { return handover_full_ || stopping_; });
      if (stopping_) return;
      std::swap(screen, handover_);
      whole_window = handover_whole_window_;
      handover_full_ = false;
      handover_whole_window_ = false;
    }
    Draw(screen, whole_window);
  }
}

void WindowHost::Idle(std::chrono::microseconds at_most) {
  const SteadyTime now = std::chrono::steady_clock::now();
  SteadyTime until = now + std::min<std::chrono::microseconds>(at_most, kLongestIdle);
  if (present_due_at_) until = std::min(until, *present_due_at_);
  WaitForInput(until);
}

void WindowHost::WaitForInput(SteadyTime until) {
  const SteadyTime now = std::chrono::steady_clock::now();
  if (until <= now) return;
  if (display_fd_ < 0) {
    std::this_thread::sleep_until(until);
    return;
  }
  // Until the display sends something (a key, the window closed or uncovered) or the time is up;
  // a signal ends the wait too.
  pollfd display{display_fd_, POLLIN, 0};
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
  const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
  if (ppoll(&display, 1, &timeout, nullptr) > 0) display_input_ = true;
}

void WindowHost::TakeEvents(Machine& machine) {
  // First, so that the events its reply brings along are taken below, not left in Xlib's queue
  // where no wait on the connection sees them.
  const SteadyTime checked_at = std::chrono::steady_clock::now();
  if (checked_at >= next_presence_check_) {
    next_presence_check_ = checked_at + kPresenceCheckInterval;
    CheckWindowStillThere();
  }
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) {
    switch (event.type) {
      case SDL_SYSWMEVENT:
        NoteWindowEvent(event.syswm.msg);
        break;
      case SDL_QUIT:
        CloseAsked();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEWHEEL:
        if (direct_play_) TakeMouse(machine, event);
        break;
      case SDL_KEYUP:
        std::erase(held_at_open_, event.key.keysym.scancode);
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            CloseAsked();
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            // The keys down as the window first gets the keyboard are held, not pressed.
            if (!focused_once_) {
              focused_once_ = true;
              NoteHeldKeys();
            }
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            window_dirty_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
        TakeKeyDown(machine, event.key);
        break;
      case SDL_DROPFILE:
        if (event.drop.file != nullptr) {
          dropped_.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      case SDL_TEXTINPUT:
        // After a key that made a BIOS key of its own (Alt+letter), its text is not typed again.
        if (last_key_down_ == KeyAction::Text) {
          for (const KeyPress& key : TextToBios(event.text.text, last_scancode_)) {
            machine.PushKey(key);
          }
        }
        break;
      default:
        break;
    }
  }
  // A key held since the window opened counts again once it is up, after the repeats it sent
  // meanwhile (taken above). SDL tells no release of a key whose press it never saw: the
  // keyboard is asked.
  if (!held_at_open_.empty()) {
    const std::vector<SDL_Scancode> down = KeysHeldDown(window_);
    std::erase_if(held_at_open_, [&](SDL_Scancode key) {
      return std::find(down.begin(), down.end(), key) == down.end();
    });
  }
  // Destroyed from outside: nothing can be shown any more, so the program ends at once.
  if (WindowLost()) {
    throw ProgramEnd{.exit_code = direct_play_ ? 0 : kExitWindowClosed, .run_time_error = false,
                     .location = {}};
  }
}

void WindowHost::NoteHeldKeys() {
  for (const SDL_Scancode scancode : KeysHeldDown(window_)) {
    if (std::find(held_at_open_.begin(), held_at_open_.end(), scancode) == held_at_open_.end()) {
      held_at_open_.push_back(scancode);
    }
  }
}

void WindowHost::CloseAsked() {
  // Closing the window ends the DOS flow at once, as Ctrl-Break does; direct play ends as with q,
  // with its own exit code.
  if (!direct_play_) {
    throw ProgramEnd{.exit_code = kExitWindowClosed, .run_time_error = false, .location = {}};
  }
  if (close_asked_) throw ProgramEnd{.exit_code = 0, .run_time_error = false, .location = {}};
  close_asked_ = true;
  end_requested_ = true;
}

void WindowHost::TakeMouse(Machine& machine, const SDL_Event& event) {
  constexpr KeyPress kNextFrame{'.', 0x34};
  constexpr KeyPress kPreviousFrame{',', 0x33};
  if (event.type == SDL_MOUSEWHEEL) {
    int steps = event.wheel.y;
    if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
    // Towards the person (down): on; away: back.
    for (int i = 0; i < std::abs(steps); ++i) {
      machine.PushKey(steps < 0 ? kNextFrame : kPreviousFrame);
    }
    return;
  }
  if (event.button.button != SDL_BUTTON_LEFT) return;
  if (event.button.clicks >= 2) {
    click_at_.reset();
    ToggleFullScreen();
  } else {
    click_at_ = std::chrono::steady_clock::now();
  }
}

void WindowHost::TakeLateClick(Machine& machine, SteadyTime now) {
  constexpr KeyPress kSpace{' ', 0x39};
  if (!click_at_ || now - *click_at_ < kDoubleClickTime) return;
  click_at_.reset();
  machine.PushKey(kSpace);
}

void WindowHost::TakeKeyDown(Machine& machine, const SDL_KeyboardEvent& event) {
  if (std::find(held_at_open_.begin(), held_at_open_.end(), event.keysym.scancode) !=
      held_at_open_.end()) {
    last_key_down_ = KeyAction::Ignore;  // nor its text
    return;
  }
  const KeyDownMeaning meaning = KeyDownToBios(event.keysym.scancode, event.keysym.mod);
  last_key_down_ = meaning.action;
  last_scancode_ = event.keysym.scancode;
  switch (meaning.action) {
    case KeyAction::Press:
      machine.PushKey(meaning.key);
      break;
    case KeyAction::Break:
      if (direct_play_) {
        CloseAsked();  // as the close button: q's end, with direct play's exit code
      } else {
        break_presses_.Press(machine, std::chrono::steady_clock::now());
      }
      break;
    case KeyAction::ToggleFullScreen:
      if (event.repeat == 0) ToggleFullScreen();
      break;
    case KeyAction::Text:
    case KeyAction::Ignore:
      break;
  }
}

void WindowHost::ToggleFullScreen() {
  full_screen_ = !full_screen_;
  SDL_SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_dirty_ = true;
}

void WindowHost::FitWindowToPicture(int width, int height, int aspect_width, int aspect_height) {
  // Mode 13h keeps the window it opened with (a multiple of 640 x 480), as does a window the
  // person made full screen.
  const bool square_pixels = aspect_width == width && aspect_height == height;
  const std::array<int, 2> size = square_pixels ? std::array{width, height} : std::array{0, 0};
  if (size == sized_for_ || full_screen_) return;
  sized_for_ = size;
  const std::lock_guard lock(sdl_mutex_);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    usable = SDL_Rect{0, 0, kMonitorBaseWidth, kMonitorBaseHeight};
  }
  // The window manager's frame is part of what must fit.
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
    usable.w = std::max(usable.w - left - right, kPictureWidth);
    usable.h = std::max(usable.h - top - bottom, kPictureHeight);
  }
  int window_width = 0;
  int window_height = 0;
  if (square_pixels) {
    const int scale = std::min(usable.w / width, usable.h / height);
    if (scale > 0) {
      window_width = width * scale;
      window_height = height * scale;
    } else {
      // A picture larger than the screen: shrunk to fit, in a window no smaller than the
      // smallest it takes (a 4096 x 3 strip gets black above and below it).
      const double shrink = std::min(static_cast<double>(usable.w) / width,
                                     static_cast<double>(usable.h) / height);
      window_width = std::clamp(static_cast<int>(width * shrink), kPictureWidth, usable.w);
      window_height = std::clamp(static_cast<int>(height * shrink), kPictureHeight, usable.h);
    }
  } else {
    const int scale = WindowScaleToFit(usable.w, usable.h);
    window_width = kMonitorBaseWidth * scale;
    window_height = kMonitorBaseHeight * scale;
  }
  SDL_SetWindowSize(window_, window_width, window_height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  window_dirty_ = true;
}

void WindowHost::ReadScreen(const Machine& machine, const ScreenSource& source) {
  read_from_ = source;
  wanted_.mode = source.mode;
  const std::optional<PictureView> picture = machine.Picture();
  if (picture) {
    wanted_.memory.assign(picture->pixels, picture->pixels + static_cast<size_t>(picture->width) *
                                                                 picture->height);
    wanted_.colours = machine.ShownColours();
    wanted_.picture_width = picture->width;
    wanted_.picture_height = picture->height;
    wanted_.aspect_width = picture->aspect_width;
    wanted_.aspect_height = picture->aspect_height;
    FitWindowToPicture(picture->width, picture->height, picture->aspect_width,
                       picture->aspect_height);
    wanted_.cursor_column = wanted_.cursor_row = -1;
    wanted_.cursor_shown = false;
    wanted_.blink_on = true;
    any_blinking_ = false;
    return;
  }
  const bool mono = wanted_.mode == kModeMono80x25 || source.mono;
  const uint8_t* text = mono ? machine.MonoText() : machine.ColourText();
  constexpr size_t kVisibleBytes = static_cast<size_t>(kTextColumns) * kTextRows * 2;
  wanted_.memory.assign(text, text + kVisibleBytes);
  wanted_.colours = {};
  wanted_.picture_width = wanted_.picture_height = 0;
  wanted_.aspect_width = 4;
  wanted_.aspect_height = 3;
  // A phase that nothing on the screen shows is left out, so it causes no present.
  any_blinking_ = false;
  for (size_t i = 1; i < kVisibleBytes && !any_blinking_; i += 2) {
    any_blinking_ = (text[i] & 0x80) != 0;
  }
  const bool cursor_on_screen = source.cursor_visible && source.cursor_column >= 0 &&
                                source.cursor_column < kTextColumns && source.cursor_row >= 0 &&
                                source.cursor_row < kTextRows;
  wanted_.cursor_column = cursor_on_screen ? source.cursor_column : -1;
  wanted_.cursor_row = cursor_on_screen ? source.cursor_row : -1;
}

void WindowHost::SetBlinkPhases(SteadyTime now) {
  if (!IsTextMode(wanted_.mode)) return;
  const auto elapsed_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - opened_at_).count());
  const BlinkPhases phases = BlinkPhasesAt(elapsed_ms);
  wanted_.blink_on = any_blinking_ ? phases.characters_on : true;
  wanted_.cursor_shown = wanted_.cursor_column >= 0 && phases.cursor_on;
}

// The rows of the 640 x 400 text screen that differ from the one drawn before, as [first, end):
// the cells' rows that changed and the cursor's old and new rows. All of them after anything
// else (a picture, a blink of the characters, another size).
std::pair<int, int> WindowHost::ChangedSourceRows(const Shown& screen, bool whole_window) const {
  constexpr std::pair<int, int> kAll{0, INT32_MAX};
  if (whole_window || !IsTextMode(screen.mode) || !IsTextMode(drawn_.mode) ||
      screen.blink_on != drawn_.blink_on || screen.memory.size() != drawn_.memory.size()) {
    return kAll;
  }
  int first = kTextRows;
  int end = 0;
  const auto mark = [&](int row) {
    if (row < 0 || row >= kTextRows) return;
    first = std::min(first, row);
    end = std::max(end, row + 1);
  };
  constexpr size_t kRowBytes = static_cast<size_t>(kTextColumns) * 2;
  for (int row = 0; row < kTextRows; ++row) {
    const size_t at = static_cast<size_t>(row) * kRowBytes;
    if (at + kRowBytes <= screen.memory.size() &&
        !std::equal(screen.memory.begin() + static_cast<ptrdiff_t>(at),
                    screen.memory.begin() + static_cast<ptrdiff_t>(at + kRowBytes),
                    drawn_.memory.begin() + static_cast<ptrdiff_t>(at))) {
      mark(row);
    }
  }
  if (screen.cursor_shown != drawn_.cursor_shown || screen.cursor_row != drawn_.cursor_row ||
      screen.cursor_column != drawn_.cursor_column) {
    if (drawn_.cursor_shown) mark(drawn_.cursor_row);
    if (screen.cursor_shown) mark(screen.cursor_row);
  }
  constexpr int kRowHeight = kTextScreenHeight / kTextRows;
  return {first * kRowHeight, end * kRowHeight};
}

OverlayLayout WindowHost::LayOut(const Shown& screen, int window_height,
                                const AreaRect& area) const {
  if (IsTextMode(screen.mode)) return {};
  return LayOutOverlays(window_height, area, screen.over.size(), !screen.status.empty());
}

void WindowHost::RenderOverlays(const Shown& screen, const OverlayLayout& layout,
                                bool whole_window, bool& top_changed, bool& bottom_changed) {
  constexpr uint32_t kStatusColour = 0xAAAAAA;
  constexpr uint32_t kOverColour = 0xFFFFFF;
  bottom_changed = layout.bottom && (whole_window || screen.status != status_drawn_ ||
                                     layout.bottom->rect != status_band_drawn_);
  if (bottom_changed) {
    const OverlayBand& band = *layout.bottom;
    RenderOverlayLines({screen.status}, font_, kStatusColour,
                       band.rect.width / band.scale / kGlyphWidth, status_image_);
    status_drawn_ = screen.status;
    status_band_drawn_ = band.rect;
  }
  top_changed = layout.top && (whole_window || screen.over != over_drawn_ ||
                               layout.top->rect != over_band_drawn_);
  if (top_changed) {
    const OverlayBand& band = *layout.top;
    const int lines = band.rect.height / (kGlyphHeight * band.scale);
    std::vector<std::string> shown(screen.over.begin(),
                                   screen.over.begin() + std::min<ptrdiff_t>(
                                       lines, static_cast<ptrdiff_t>(screen.over.size())));
    RenderOverlayLines(shown, font_, kOverColour, band.rect.width / band.scale / kGlyphWidth,
                       over_image_);
    over_drawn_ = screen.over;
    over_band_drawn_ = band.rect;
  }
}

void WindowHost::Draw(const Shown& screen, bool whole_window) {
  const bool picture = !IsTextMode(screen.mode);
  // Drawn by rows, a text screen is made again only where it changed (a cursor's blink: one row).
  constexpr int kRowHeight = kTextScreenHeight / kTextRows;
  const std::pair<int, int> changed_rows = rows_presenter_ != nullptr
                                               ? ChangedSourceRows(screen, whole_window)
                                               : std::pair<int, int>{0, INT32_MAX};
  if (!picture) {
    const TextScreenState state{
        .cells = screen.memory,
        .cursor_column = screen.cursor_column,
        .cursor_row = screen.cursor_row,
        .cursor_shown = screen.cursor_shown,
        .blink_on = screen.blink_on,
    };
    RenderTextScreen(state, font_, screen_image_, changed_rows.first / kRowHeight,
                     changed_rows.second == INT32_MAX ? kTextRows
                                                      : changed_rows.second / kRowHeight);
  }
  // A picture is stretched straight from its palette indices: drawing it at its own size first
  // cost a tenth of a present.
  const std::array<uint32_t, 256> colours = PixelColours(screen.colours);
  const auto stretch = [&](int width, int height, uint32_t* to, int pitch_pixels) {
    if (picture) {
      StretchPicture(screen.memory.data(), screen.picture_width, screen.picture_height, colours,
                     width, height, to, pitch_pixels);
    } else {
      StretchNearest(screen_image_, width, height, to, pitch_pixels);
    }
  };

  if (rows_presenter_ != nullptr) {
    int window_width = 0;
    int window_height = 0;
    {
      const std::lock_guard lock(sdl_mutex_);
      SDL_GetWindowSizeInPixels(window_, &window_width, &window_height);
    }
    const AreaRect area =
        MonitorArea(window_width, window_height, screen.aspect_width, screen.aspect_height);
    const OverlayLayout layout = LayOut(screen, window_height, area);
    // The picture's rows under what is shown over it are left to that.
    std::vector<std::pair<int, int>> left_alone;
    for (const std::optional<OverlayBand>& band : {layout.top, layout.bottom}) {
      if (band && band->over_picture) {
        left_alone.emplace_back(band->rect.y, band->rect.y + band->rect.height);
      }
    }
    const int source_height = picture ? screen.picture_height : screen_image_.height;
    const auto fill_rows = [&](uint32_t* rows, int pitch_pixels) {
      if (picture) {
        StretchPictureRows(screen.memory.data(), screen.picture_width, screen.picture_height,
                           colours, area.width, rows, pitch_pixels);
      } else {
        StretchNearestRows(screen_image_, area.width, rows, pitch_pixels, changed_rows.first,
                           changed_rows.second);
      }
    };
    // Only a text screen is compared with the next one: a picture is not copied again.
    if (picture) {
      drawn_.mode = screen.mode;
      drawn_.memory.clear();
    } else {
      drawn_ = screen;
    }
    if (rows_presenter_->Draw(window_width, window_height, area, source_height, whole_window,
                              fill_rows, changed_rows, left_alone)) {
      // What is over the picture is put again only when it changed: a frame leaves it as it was.
      bool top_changed = false;
      bool bottom_changed = false;
      RenderOverlays(screen, layout, whole_window, top_changed, bottom_changed);
      const auto put = [&](const OverlayBand& band, const RgbImage& image) {
        const auto fill_band = [&](uint32_t* rows, int pitch_pixels) {
          StretchNearestRows(image, band.rect.width, rows, pitch_pixels);
        };
        return rows_presenter_->Draw(window_width, window_height, band.rect, image.height, false,
                                     fill_band);
      };
      bool drawn = true;
      if (top_changed) drawn = put(*layout.top, over_image_) && drawn;
      if (bottom_changed) drawn = put(*layout.bottom, status_image_) && drawn;
      if (drawn) return;
    }
    // No shared memory to be had for these rows: SDL draws from now on, the whole window.
    rows_presenter_.reset();
    presenter_draws_through_sdl_ = true;
    whole_window = true;
  }

  const std::lock_guard lock(sdl_mutex_);
  // The window's own surface (shared memory with the X server where it can) is drawn straight
  // into: no renderer, so no wait for the display's refresh and no extra copy.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const AreaRect area =
      MonitorArea(surface->w, surface->h, screen.aspect_width, screen.aspect_height);
  const OverlayLayout layout = LayOut(screen, surface->h, area);
  if (area.width <= 0 || area.height <= 0) return;
  const bool direct = surface->format->format == SDL_PIXELFORMAT_XRGB8888 ||
                      surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (whole_window) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  auto* area_pixels = static_cast<uint8_t*>(surface->pixels) +
                      static_cast<ptrdiff_t>(area.y) * surface->pitch +
                      static_cast<ptrdiff_t>(area.x) * surface->format->BytesPerPixel;
  if (direct) {
    stretch(area.width, area.height, reinterpret_cast<uint32_t*>(area_pixels), surface->pitch / 4);
  } else {
    // A display of another depth: stretch first, then let SDL convert.
    stretched_.resize(static_cast<size_t>(area.width) * area.height);
    stretch(area.width, area.height, stretched_.data(), area.width);
    SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_XRGB8888, stretched_.data(),
                      area.width * 4, surface->format->format, area_pixels, surface->pitch);
  }
  // The picture was drawn whole: what is over it is drawn again.
  bool overlays = false;
  if (direct) {
    bool top_changed = false;
    bool bottom_changed = false;
    RenderOverlays(screen, layout, true, top_changed, bottom_changed);
    const auto put = [&](const OverlayBand& band, const RgbImage& image) {
      auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                     static_cast<ptrdiff_t>(band.rect.y) * surface->pitch +
                     static_cast<ptrdiff_t>(band.rect.x) * 4;
      StretchNearest(image, band.rect.width, band.rect.height,
                     reinterpret_cast<uint32_t*>(pixels), surface->pitch / 4);
      overlays = true;
    };
    if (top_changed) put(*layout.top, over_image_);
    if (bottom_changed) put(*layout.bottom, status_image_);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole_window || overlays) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect changed{area.x, area.y, area.width, area.height};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
}

}  // namespace platform
