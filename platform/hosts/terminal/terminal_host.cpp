#include "platform/hosts/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/hosts/terminal/half_block_painter.h"
#include "platform/hosts/terminal/kitty_painter.h"
#include "platform/hosts/terminal/sixel_painter.h"
#include "platform/hosts/terminal/terminal_sequences.h"
#include "platform/hosts/window/vga_text_renderer.h"
#include "platform/run_error.h"

namespace platform {

namespace {

using namespace std::chrono_literals;

// At most about 74 updates a second: every frame of a 70-frames-a-second animation (a frame each
// 13.9 ms) gets one, while a faster stream of changes is shown at this rate, not queued.
constexpr auto kUpdateInterval = 13500us;
// How often keys are looked for when no Idle has seen them arrive.
constexpr auto kKeyReadInterval = 1ms;
// How soon an idle ends to try again an update the terminal had no room for.
constexpr auto kBusyRetry = 2ms;
// A key wait blocks on the terminal until input comes, a change waits to be shown or an escape
// sequence's time is up, and at most this long: a signal that comes just before the block (a
// resize) is seen then at the latest. The terminal blinks the cursor itself.
constexpr auto kKeyWaitBlock = 500ms;

// How long the terminal may take to answer the queries at start: its answer to the last of them
// (DA1, which every terminal gives) ends the wait, so only a round trip over a slow link or a
// busy terminal uses much of it. Answers that come later still never reach the program as keys.
constexpr auto kAnswerTimeout = 1000ms;
// Sixel registers where the terminal does not say: a VT340 has 16.
constexpr int kDefaultColourRegisters = 16;

// How long Ctrl-Z waits for an update still going out before the terminal is given back.
constexpr auto kSuspendFlush = 200ms;

// Keys taken from the terminal that the BIOS buffer has no room for yet.
constexpr size_t kTypeAheadLimit = 256;

constexpr size_t kTextBytes = static_cast<size_t>(kTextColumns * kTextRows * 2);

// Blank screen in the text colours of the DOS screen's surroundings (the terminal's own), or, for
// the picture, black around it, as the monitor's border was. Where the picture is drawn in pixels
// the text screen is centred with black around it too, as the monitor showed both.
constexpr const char* kClearForText = "\x1b[0m\x1b[H\x1b[2J";
constexpr const char* kClearForPicture = "\x1b[0;40m\x1b[H\x1b[2J";

std::string ProgramName() {
  return program_invocation_short_name != nullptr ? program_invocation_short_name : "pelvano";
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
  const auto ns = std::max<int64_t>(duration.count(), 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// "PROGRAM: terminal statistics: graphics sixel, 140 pictures sent, 0 dropped, ..."
std::string StatisticsLine(const std::string& program, const char* graphics,
                           const TerminalHost::Statistics& statistics) {
  return program + ": terminal statistics: graphics " + graphics + ", " +
         std::to_string(statistics.picture_updates) + " pictures sent, " +
         std::to_string(statistics.picture_bytes) + " bytes of pictures, " +
         std::to_string(statistics.pictures_dropped) + " dropped, " +
         std::to_string(statistics.updates_held_back) + " updates held back, " +
         std::to_string(statistics.full_redraws) + " full redraws";
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error,
                                                 const TerminalOptions& options) {
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(error);
  if (!session) {
    error = ProgramName() + ": " + error;
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  TerminalCapabilities capabilities =
      TerminalCapabilities::Query(session->fd(), term, std::getenv("COLORTERM"));
  if (!capabilities.cursor_addressing) {
    error = CannotShowScreensMessage(ProgramName(), term);
    return nullptr;
  }
  capabilities.unicode = LocaleTakesUtf8();
  const bool multiplexed =
      InsideMultiplexer(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"));
  return std::unique_ptr<TerminalHost>(
      new TerminalHost(std::move(session), capabilities, options.graphics, multiplexed));
}

TerminalHost::TerminalHost(std::unique_ptr<TerminalSession> session,
                           TerminalCapabilities capabilities, GraphicsChoice graphics,
                           bool multiplexed)
    : session_(std::move(session)),
      capabilities_(std::move(capabilities)),
      output_(session_->fd()),
      text_painter_(capabilities_.bright_colours, capabilities_.unicode, capabilities_.colours),
      size_(session_->QuerySize()) {
  for (const auto& [bytes, key] : capabilities_.keys) decoder_.AddSequence(bytes, key);
  // Raw mode first, so that the answers are neither echoed nor held back for a line end.
  session_->Enter(capabilities_.enter_alternate_screen + kClearForText,
                  RestoreSequence(std::string()));
  ChooseGraphics(graphics, multiplexed);
  if (!picture_painter_->Removal().empty()) {
    session_->SetRestore(RestoreSequence(picture_painter_->Removal()));
  }
}

std::string TerminalHost::RestoreSequence(const std::string& removal) const {
  // CAN first: should a signal cut an update short, it ends the escape sequence it was in.
  return std::string("\x18") + removal + sequences::kEndSynchronized +
         capabilities_.reset_attributes + capabilities_.show_cursor +
         capabilities_.leave_alternate_screen;
}

void TerminalHost::ChooseGraphics(GraphicsChoice choice, bool multiplexed) {
  graphics_ = GraphicsProtocol::Blocks;
  int colour_registers = 0;
  // Inside a multiplexer only synchronized output is asked about: that answer is the
  // multiplexer's own, and right for what it shows.
  const bool ask_graphics =
      choice != GraphicsChoice::Blocks && !(choice == GraphicsChoice::Auto && multiplexed);
  std::string typed;
  const TerminalAnswers answers =
      AskTerminal(session_->fd(), ask_graphics ? choice : GraphicsChoice::Blocks,
                  size_.cell_width_px == 0, kAnswerTimeout, typed);
  synchronized_output_ = answers.synchronized_output;
  // Keys typed while the terminal answered are keys all the same.
  if (!typed.empty()) decoder_.Feed(typed, SteadyClock::now(), keys_);
  if (ask_graphics) {
    graphics_ = ChooseProtocol(choice, answers);
    answered_cell_width_px_ = answers.cell_width_px;
    answered_cell_height_px_ = answers.cell_height_px;
    colour_registers = answers.colour_registers;
  }
  const PictureSurface surface = Surface();
  // Pixels cannot be placed without knowing how large a cell is.
  if (surface.cell_width_px <= 0 || surface.cell_height_px <= 0) {
    graphics_ = GraphicsProtocol::Blocks;
  }
  switch (graphics_) {
    case GraphicsProtocol::Kitty:
      picture_painter_ = std::make_unique<KittyPainter>();
      break;
    case GraphicsProtocol::Sixel:
      picture_painter_ = std::make_unique<SixelPainter>(
          colour_registers > 0 ? colour_registers : kDefaultColourRegisters);
      break;
    case GraphicsProtocol::Blocks:
      picture_painter_ =
          std::make_unique<HalfBlockPainter>(capabilities_.picture_colours, capabilities_.unicode);
      break;
  }
}

PictureSurface TerminalHost::Surface() const {
  PictureSurface surface{size_.cells, size_.cell_width_px, size_.cell_height_px};
  // The status line's row is not the picture's.
  if ((direct_play_ || !status_.empty()) && surface.cells.rows > 1) --surface.cells.rows;
  if (surface.cell_width_px <= 0 || surface.cell_height_px <= 0) {
    surface.cell_width_px = answered_cell_width_px_;
    surface.cell_height_px = answered_cell_height_px_;
  }
  return surface;
}

int TerminalHost::TextLeft() const {
  if (graphics_ == GraphicsProtocol::Blocks) return 0;
  return std::max(size_.cells.columns - kTextColumns, 0) / 2;
}

int TerminalHost::TextTop() const {
  if (graphics_ == GraphicsProtocol::Blocks) return 0;
  return std::max(size_.cells.rows - kTextRows, 0) / 2;
}

bool TerminalHost::TextAsPicture() {
  if (graphics_ == GraphicsProtocol::Blocks ||
      (size_.cells.columns >= kTextColumns && size_.cells.rows >= kTextRows)) {
    return false;
  }
  if (!font_looked_for_) {
    font_looked_for_ = true;
    std::string error;
    font_ = LoadTextFont(TextFontCandidates(), error);  // else the part of it that fits
  }
  return font_.has_value();
}

ShownPicture TerminalHost::TextScreenPicture(const Machine& machine, const uint8_t* memory) {
  // Drawn as the window draws it, without blinking: the cursor stays, blinking text shows.
  const TextScreenState state{
      .cells = std::span<const uint8_t>(memory, kTextBytes),
      .cursor_column = machine.cursor_column,
      .cursor_row = machine.cursor_row,
      .cursor_shown = machine.cursor_visible,
      .blink_on = true,
  };
  RenderTextScreen(state, *font_, text_dots_);
  ShownPicture picture;
  picture.width = text_dots_.width;
  picture.height = text_dots_.height;
  std::copy(kVgaTextColours.begin(), kVgaTextColours.end(), picture.colours.begin());
  text_pixels_.resize(text_dots_.pixels.size());
  uint32_t last_colour = kVgaTextColours[0];
  uint8_t last_index = 0;
  for (size_t i = 0; i < text_pixels_.size(); ++i) {
    const uint32_t colour = text_dots_.pixels[i];
    if (colour != last_colour) {
      last_colour = colour;
      last_index = static_cast<uint8_t>(
          std::find(kVgaTextColours.begin(), kVgaTextColours.end(), colour) -
          kVgaTextColours.begin());
    }
    text_pixels_[i] = last_index;
  }
  picture.pixels = text_pixels_.data();
  return picture;
}

bool TerminalHost::FollowCursor(const Machine& machine) {
  // As much of the screen above and left of the cursor as fits: what a program wrote before the
  // cursor got there (a prompt, the lines before it) stays in view with it.
  const auto follow = [](int& first, int cursor, int shown, int total) {
    const int before = first;
    first = std::clamp(cursor - shown + 1, 0, std::max(total - shown, 0));
    return first != before;
  };
  const bool rows = follow(text_first_row_, machine.cursor_row, size_.cells.rows, kTextRows);
  const bool columns =
      follow(text_first_column_, machine.cursor_column, size_.cells.columns, kTextColumns);
  return rows || columns;
}

TranscriptColours TerminalHost::TranscriptInColour() const {
  return TranscriptColours{.shown = isatty(STDOUT_FILENO) == 1 && capabilities_.colours,
                           .bright = capabilities_.bright_colours};
}

TerminalHost::~TerminalHost() = default;  // the session gives the terminal back

void TerminalHost::Service(Machine& machine, TurnReason reason) {
  if (shut_down_) return;
  const auto now = SteadyClock::now();
  if (session_->TakeContinued()) {
    session_->Reenter();
    RedrawAll();
  }
  if (session_->TakeResized()) {
    size_ = session_->QuerySize();
    RedrawAll();
  }
  ReadKeys(machine, now);
  Present(machine, now);
  if (reason == TurnReason::KeyWait && !machine.KeyAvailable() && !machine.BreakPending()) {
    WaitForKey(now);
  }
}

void TerminalHost::Idle(std::chrono::microseconds at_most) {
  if (shut_down_) return;
  const auto now = SteadyClock::now();
  auto until = now + at_most;
  if (update_due_at_) until = std::min(until, *update_due_at_);
  if (const auto deadline = decoder_.Deadline()) until = std::min(until, *deadline);
  if (until > now) WaitOnTerminal(until - now);
}

void TerminalHost::WaitForKey(SteadyClock::time_point now) {
  auto until = now + kKeyWaitBlock;
  if (update_due_at_) until = std::min(until, *update_due_at_);
  if (const auto deadline = decoder_.Deadline()) until = std::min(until, *deadline);
  WaitOnTerminal(until - now);
}

void TerminalHost::WaitOnTerminal(std::chrono::nanoseconds at_most) {
  pollfd terminal{session_->fd(), POLLIN, 0};
  const timespec timeout = ToTimespec(at_most);
  if (ppoll(&terminal, 1, &timeout, nullptr) <= 0) return;
  if ((terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) TerminalGone();
  if ((terminal.revents & POLLIN) != 0) keys_ready_ = true;
}

void TerminalHost::TerminalGone() {
  // The terminal hung up and its SIGHUP did not end the program (it is ignored, as under nohup):
  // no key can ever come, so end the way the hangup would have, rather than wait for ever.
  Halt(128 + SIGHUP);
}

void TerminalHost::ReadKeys(Machine& machine, SteadyClock::time_point now) {
  if (keys_ready_ || now >= next_key_read_) {
    keys_ready_ = false;
    next_key_read_ = now + kKeyReadInterval;
    char bytes[256];
    for (;;) {
      const ssize_t count = session_->Read(bytes, sizeof bytes);
      if (count < 0 && errno == EINTR) continue;
      if (count == 0 || (count < 0 && errno == EIO)) TerminalGone();
      if (count <= 0) break;
      decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count)), now, keys_);
      if (static_cast<size_t>(count) < sizeof bytes) break;
    }
  }
  decoder_.Expire(now, keys_);
  for (const KeyInput& input : keys_) {
    if (input.kind == KeyInput::Kind::Break) {
      // At once, as the PC's break interrupt, ahead of typed keys; a second one ends the program.
      break_presses_.Press(machine, now);
    } else if (input.kind == KeyInput::Kind::Suspend) {
      // What is going out goes out first, so that none of it lands on the screen given back.
      const auto until = SteadyClock::now() + kSuspendFlush;
      while (output_.Busy() && SteadyClock::now() < until) std::this_thread::sleep_for(1ms);
      // Stopped and continued within: the next turn sets the terminal up again and redraws.
      session_->Suspend();
    } else if (typed_ahead_.size() < kTypeAheadLimit) {
      typed_ahead_.push_back(input.key);
    }
  }
  keys_.clear();
  // A terminal hands over a burst of keys at once (a paste, a quick typist over a slow link):
  // they go into the BIOS buffer as it has room, rather than past its 15 keys into nothing.
  while (!typed_ahead_.empty() && machine.PushKey(typed_ahead_.front())) typed_ahead_.pop_front();
}

void TerminalHost::Present(Machine& machine, SteadyClock::time_point now) {
  update_due_at_.reset();
  const Machine& screen = machine;
  const std::optional<PictureView> picture_view = screen.Picture();
  const bool mono = machine.console.monochrome || machine.VideoMode() == kModeMono80x25;
  const uint8_t* memory = mono ? screen.MonoText() : screen.ColourText();
  const bool graphics = picture_view.has_value();
  const bool text_picture = !graphics && TextAsPicture();
  // A text screen shown in part: a cursor that leaves the part moves it, and all is drawn again.
  if (!graphics && !text_picture && FollowCursor(machine)) RedrawAll();
  const bool picture = graphics || text_picture;
  const View view = graphics         ? View::Picture
                    : text_picture   ? View::TextPicture
                    : mono           ? View::MonoText
                                     : View::ColourText;
  // A picture of another size takes another part of the terminal: what the last one left goes.
  const bool resized = graphics && (picture_view->width != shown_picture_width_ ||
                                    picture_view->height != shown_picture_height_);
  // A status line that comes or goes moves the picture, but in direct play, which keeps its row.
  const std::string status = graphics ? LastRow(now) : shown_status_;
  if (message_until_) update_due_at_ = *message_until_;  // then the message goes
  if (graphics && !help_.empty()) {
    if (PresentHelp(status)) return;
  } else if (!shown_help_.empty()) {
    shown_help_.clear();
    RedrawAll();
  }
  const bool redraw = view != view_ || resized ||
                      (!direct_play_ && status.empty() != shown_status_.empty());
  const bool cursor_moved = !graphics && (machine.cursor_column != shown_cursor_column_ ||
                                          machine.cursor_row != shown_cursor_row_ ||
                                          machine.cursor_visible != shown_cursor_visible_);
  // The machine's change counters say whether anything was written since the last update.
  if (!redraw && !cursor_moved && (!graphics || machine.dac_writes() == shown_dac_writes_) &&
      machine.video_memory_writes() == shown_memory_writes_ && status == shown_status_) {
    return;
  }
  now = refresh_hold_.WaitBeforeReplacing(now);
  // The first picture of a playback is shown at once: at speed 0 a later turn would find a frame
  // far on, and every one before it unseen.
  const bool first_picture = graphics && view_ != View::Picture;
  // Otherwise a change is shown once the update interval is over; an idle ends then.
  if (now < next_update_ && !first_picture) {
    if (graphics) CountDroppedPicture(machine.video_memory_writes(), machine.dac_writes());
    update_due_at_ = next_update_;
    return;
  }

  // The terminal has not taken the last update: this one is skipped; a later turn shows the
  // newest screen.
  if (output_.Busy()) {
    HoldBack();
    if (graphics) CountDroppedPicture(machine.video_memory_writes(), machine.dac_writes());
    update_due_at_ = now + kBusyRetry;
    return;
  }
  holding_back_ = false;
  picture_waiting_ = false;
  refresh_hold_.Shown(machine, now);

  std::string& update = update_;
  // Where the terminal has synchronized output, it shows the update once it is whole.
  update = synchronized_output_ ? sequences::kBeginSynchronized : "";
  if (redraw) {
    if (view_ == View::Picture || view_ == View::TextPicture || view_ == View::None) {
      update += picture_painter_->Removal();
    }
    const bool black_around = picture || graphics_ != GraphicsProtocol::Blocks;
    update += black_around && capabilities_.colours ? kClearForPicture : kClearForText;
    text_painter_.Forget();
    picture_painter_->Forget();
  }
  const size_t before_cells = update.size();
  bool changed = redraw;
  if (picture) {
    changed |= picture_painter_->Paint(
        graphics ? *PictureOf(screen) : TextScreenPicture(machine, memory), Surface(), update);
    if (graphics && (status != shown_status_ || (redraw && !status.empty()))) {
      sequences::AppendCursorTo(update, size_.cells.rows - 1, 0);
      update += "\x1b[0m";
      update += status.substr(0, static_cast<size_t>(std::max(size_.cells.columns - 1, 0)));
      update += "\x1b[K";
      changed = true;
    }
    if (cursor_visible_ != 0) {
      update += capabilities_.hide_cursor;
      cursor_visible_ = 0;
      changed = true;
    }
  } else {
    // Beside a picture in pixels the text screen is centred; on fewer cells than it has, a part.
    const int left = TextLeft(), top = TextTop();
    changed |= text_painter_.Paint(std::span<const uint8_t>(memory, kTextBytes), mono, size_.cells,
                                   update, left, top, text_first_row_, text_first_column_);
    const int cursor_column = left + machine.cursor_column - text_first_column_;
    const int cursor_row = top + machine.cursor_row - text_first_row_;
    const bool on_screen = cursor_column >= 0 && cursor_column < size_.cells.columns &&
                           cursor_row >= 0 && cursor_row < size_.cells.rows;
    const int visible = machine.cursor_visible && on_screen ? 1 : 0;
    if (changed || cursor_moved) {
      if (visible) sequences::AppendCursorTo(update, cursor_row, cursor_column);
      if (visible != cursor_visible_) {
        update += visible ? capabilities_.show_cursor : capabilities_.hide_cursor;
        cursor_visible_ = visible;
      }
      changed = true;
    }
  }
  shown_cursor_column_ = machine.cursor_column;
  shown_cursor_row_ = machine.cursor_row;
  shown_cursor_visible_ = machine.cursor_visible;
  view_ = view;
  shown_status_ = graphics ? status : std::string();
  shown_picture_width_ = graphics ? picture_view->width : 0;
  shown_picture_height_ = graphics ? picture_view->height : 0;
  shown_memory_writes_ = machine.video_memory_writes();
  shown_dac_writes_ = machine.dac_writes();
  if (!changed || update.size() == before_cells) return;
  if (synchronized_output_) update += sequences::kEndSynchronized;

  if (redraw) {
    ++statistics_.full_redraws;
    statistics_.full_redraw_bytes += update.size();
  } else if (graphics) {
    ++statistics_.picture_updates;
    statistics_.picture_bytes += update.size();
  } else {
    ++statistics_.text_updates;
    statistics_.text_bytes += update.size();
  }
  output_.Send(update);
  next_update_ = now + kUpdateInterval;
}

void TerminalHost::ShowMessage(const std::string& text) {
  message_ = text;
  message_until_ = SteadyClock::now() + kMessageShownFor;
}

std::string TerminalHost::LastRow(SteadyClock::time_point now) {
  if (message_until_ && now >= *message_until_) message_until_.reset();
  if (!status_.empty() || !message_until_) return status_;
  return message_;
}

bool TerminalHost::PresentHelp(const std::string& last_row) {
  if (help_ == shown_help_ && last_row == shown_status_) return true;
  if (output_.Busy()) {
    update_due_at_ = SteadyClock::now() + kBusyRetry;
    return true;
  }
  std::string& update = update_;
  update.clear();
  if (view_ == View::Picture || view_ == View::TextPicture || view_ == View::None) {
    update += picture_painter_->Removal();
  }
  update += kClearForText;
  const int rows = std::max(size_.cells.rows - 1, 1);
  const auto columns = static_cast<size_t>(std::max(size_.cells.columns - 1, 1));
  for (int row = 0; row < rows && row < static_cast<int>(help_.size()); ++row) {
    sequences::AppendCursorTo(update, row, 0);
    update += " " + help_[static_cast<size_t>(row)].substr(0, columns - 1);
  }
  sequences::AppendCursorTo(update, size_.cells.rows - 1, 0);
  update += last_row.substr(0, columns);
  if (cursor_visible_ != 0) {
    update += capabilities_.hide_cursor;
    cursor_visible_ = 0;
  }
  output_.Send(update);
  text_painter_.Forget();
  picture_painter_->Forget();
  shown_help_ = help_;
  shown_status_ = last_row;
  // The picture is drawn whole again once the help goes.
  view_ = View::None;
  return true;
}

void TerminalHost::CountDroppedPicture(uint32_t memory_writes, uint32_t dac_writes) {
  // A picture that changed again while the one before it still waited: that one is never shown.
  if (picture_waiting_ && dac_writes == waiting_dac_writes_ &&
      memory_writes == waiting_memory_writes_) {
    return;
  }
  if (picture_waiting_) ++statistics_.pictures_dropped;
  picture_waiting_ = true;
  waiting_memory_writes_ = memory_writes;
  waiting_dac_writes_ = dac_writes;
}

void TerminalHost::HoldBack() {
  if (!holding_back_) ++statistics_.updates_held_back;
  holding_back_ = true;
}

void TerminalHost::Shutdown(Machine&) {
  if (shut_down_) return;
  shut_down_ = true;
  output_.Discard();
  session_->Restore();
  // Asked for by whoever measures a playback: after the restore, so it lands on the main screen.
  const char* asked = std::getenv("PELVANO_TERMINAL_STATISTICS");
  if (asked != nullptr && *asked != '\0') {
    const std::string line = StatisticsLine(ProgramName(), GraphicsProtocolName(graphics_),
                                            statistics_) + '\n';
    (void)!write(STDERR_FILENO, line.data(), line.size());
  }
}

}  // namespace platform
