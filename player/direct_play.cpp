#include "player/direct_play.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "platform/scan_codes.h"
#include "playback/frame_clock.h"
#include "player/animation_in_memory.h"
#include "player/animation_timing.h"
#include "player/frame_stepper.h"
#include "player/status_line.h"

namespace player {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;

constexpr double kUnitsPerSecond = 1193182.0 / playback::kClocksPerUnit;
constexpr double kSeekMs = 5000;
constexpr double kSpeedStep = 1.25;
constexpr int kMostSpeedSteps = 20;  // x or / 1.25^20, about 87
// Within a tick a reading may come up to 255 units below the one before; a drop of a whole tick
// or more is the tick count starting again at midnight.
constexpr int64_t kUnitsPerTick = 256;
constexpr int64_t kUnitsPerDay = int64_t{platform::kTicksPerDay} * kUnitsPerTick;

enum class AfterFile { Next, Previous, Dropped, EndProgram };

// The frame clock's readings as one count that goes on past midnight.
class PlayClock {
 public:
  PlayClock() {
    playback::ProgramTimer();
    last_ = playback::TimerNow();
  }
  int64_t Now() {
    const int32_t now = playback::TimerNow();
    if (int64_t{last_} - now >= kUnitsPerTick) days_ += kUnitsPerDay;
    last_ = now;
    return days_ + now;
  }
  bool LastReadingHasFraction() const { return (last_ & 0xFF) != 0; }

 private:
  int32_t last_ = 0;
  int64_t days_ = 0;
};

// What stays from one file to the next: the keys' settings, and what the host shows.
struct Settings {
  bool loop = false;
  bool status_shown = false;
  int speed_steps = 0;  // ] adds one, [ takes one away
  bool help_shown = false;
  std::string shown_status;  // as the host was last given it
};


class FilePlayback {
 public:
  FilePlayback(const std::string& name, const AnimationInMemory& animation,
               const DirectPlayOptions& options, Settings& settings,
               std::optional<std::string>& dropped)
      : name_(name),
        animation_(animation),
        options_(options),
        settings_(settings),
        dropped_(dropped),
        stepper_(animation),
        file_frame_units_(FileFrameUnits(animation, options)) {}

  AfterFile Play() {
    double deadline = static_cast<double>(clock_.Now()) + FrameUnits();
    for (;;) {
      ShowStatus();
      const Wake wake = WaitUntil(paused_ ? std::nullopt : std::optional(deadline));
      if (wake == Wake::Dropped) return AfterFile::Dropped;
      if (wake == Wake::StatusWidth) continue;
      if (wake == Wake::EndAsked) return AfterFile::EndProgram;
      if (wake == Wake::Deadline) {
        if (!PlaybackStep()) return AfterFile::Next;
        // Late only past its own time: the wait wakes at each deadline.
        const auto now = static_cast<double>(clock_.Now());
        const double units = FrameUnits();
        deadline = NextFrameDeadline(deadline, now, units, units);
        continue;
      }
      const std::optional<AfterFile> after = TakeKey();
      if (after) return *after;
      // After a key the frame on the screen gets its whole time.
      deadline = static_cast<double>(clock_.Now()) + FrameUnits();
    }
  }

 private:
  enum class Wake { Key, Deadline, Dropped, StatusWidth, EndAsked };

  // Speed 0 plays at one frame a refresh, and is told and stepped so.
  static double FileFrameUnits(const AnimationInMemory& animation,
                               const DirectPlayOptions& options) {
    return PlayedFrameUnits(animation, options.speed_jiffies);
  }
  double FrameUnits() const {
    return file_frame_units_ * std::pow(kSpeedStep, -settings_.speed_steps);
  }
  static double UnitsToMs(double units) { return units * 1000 / kUnitsPerSecond; }

  // The last frame that can be shown (a file cut short has fewer than its header says).
  uint32_t LastFrame() const { return std::min(animation_.frames, stepper_.positions()); }
  bool AtRing() const { return stepper_.position() >= animation_.frames; }

  // Until a key, a dropped file or the deadline (none: no deadline).
  Wake WaitUntil(std::optional<double> deadline) {
    platform::Machine& pc = platform::Pc();
    for (;;) {
      // Ctrl-Break ends the program at the key read, as everywhere.
      if (console::KeyWaiting() || pc.BreakPending()) return Wake::Key;
      if (platform::Host* host = pc.host()) {
        if ((dropped_ = host->TakeDroppedFile())) return Wake::Dropped;
        if (host->TakeEndRequest()) return Wake::EndAsked;
        // A window made narrower or wider: the status line fitted again.
        if (!settings_.shown_status.empty() && host->StatusColumns() != status_columns_) {
          return Wake::StatusWidth;
        }
        // A frame the host's controls asked for: shown at once, as Home and End show theirs.
        if (const std::optional<uint32_t> frame = host->TakeFrameRequest()) {
          ShowFrame(*frame);
          ShowStatus();
          if (deadline) *deadline = static_cast<double>(clock_.Now()) + FrameUnits();
          continue;
        }
      }
      const int64_t now = clock_.Now();
      if (deadline && static_cast<double>(now) > *deadline) return Wake::Deadline;
      // Until then nothing needs the processor but input, which wakes the host.
      constexpr int64_t kLongestNap = 1 << 12;  // timer units: about a second
      const int64_t nap =
          deadline ? std::min<int64_t>(static_cast<int64_t>(*deadline) - now, kLongestNap)
                   : kLongestNap;
      if (nap > 0 && clock_.LastReadingHasFraction()) {
        pc.ExpectTimerWait(static_cast<uint64_t>(nap) * playback::kClocksPerUnit);
      }
    }
  }

  // The next record, as a playback goes on: false when the playback is over.
  bool PlaybackStep() {
    // Once, the playback ends after its last frame's time: the ring frame would show frame 1
    // again.
    const bool last = stepper_.position() + 1 >= LastFrame() && !AtRing();
    if (!settings_.loop && (last || AtRing())) return false;
    if (stepper_.Advance()) return true;
    // The last frame of a file without its ring frame, or of one cut short.
    if (!settings_.loop) return false;
    stepper_.Restart();
    return true;
  }

  void StepForward() {
    if (AtRing() || stepper_.position() + 1 < LastFrame()) {
      stepper_.Advance();
    } else if (settings_.loop) {
      // From the last frame to frame 1, as a looping playback goes.
      if (!stepper_.Advance()) stepper_.Restart();
    }
  }

  void ShowFrame(int64_t frame) {
    const auto last = static_cast<int64_t>(LastFrame());
    if (settings_.loop) {
      frame = ((frame - 1) % last + last) % last + 1;
    } else {
      frame = std::clamp<int64_t>(frame, 1, last);
    }
    stepper_.ShowPosition(static_cast<uint32_t>(frame - 1));
  }

  void Seek(int direction) {
    const double frame_ms = UnitsToMs(file_frame_units_);
    const auto frames = std::max<int64_t>(1, std::llround(kSeekMs / frame_ms));
    ShowFrame(stepper_.frame() + direction * frames);
  }

  // What a key did, where the status line does not tell it.
  void Tell(const std::string& text) {
    if (!settings_.shown_status.empty()) return;
    if (platform::Host* host = platform::Pc().host()) host->ShowMessage(text);
  }
  void TellPosition() {
    Tell("frame " + std::to_string(stepper_.frame()) + " / " + std::to_string(animation_.frames) +
         "  " + ClockTime((stepper_.frame() - 1) * UnitsToMs(file_frame_units_)));
  }
  void TellSpeed() {
    const double frame_ms = UnitsToMs(FrameUnits());
    const std::string pace =
        frame_ms > 0 ? Rate("%.1f fps", 1000.0 / frame_ms) : std::string("no wait");
    Tell(settings_.speed_steps == 0
             ? "the file's speed  " + pace
             : "speed " + Rate("x%.2f", std::pow(kSpeedStep, settings_.speed_steps)) + "  " + pace);
  }
  static std::string Rate(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }

  void ToggleHelp(bool shown) {
    settings_.help_shown = shown;
    if (platform::Host* host = platform::Pc().host()) {
      host->ShowHelp(shown ? DirectPlayKeys() : std::vector<std::string>{});
    }
  }

  void SavePicture() {
    platform::Host* host = platform::Pc().host();
    const std::string said = options_.save_picture
                                 ? options_.save_picture(name_, stepper_.frame())
                                 : std::string("pictures cannot be saved here");
    if (host != nullptr) host->ShowMessage(said);
  }

  std::optional<AfterFile> TakeKey() {
    platform::Machine& pc = platform::Pc();
    const uint8_t character = console::ReadKey();
    if (character == 0) {
      switch (console::ReadKey()) {
        case platform::scan::kRight:
          Seek(1);
          TellPosition();
          break;
        case platform::scan::kLeft:
          Seek(-1);
          TellPosition();
          break;
        case platform::scan::kHome:
          ShowFrame(1);
          TellPosition();
          break;
        case platform::scan::kEnd:
          ShowFrame(LastFrame());
          TellPosition();
          break;
        case platform::scan::kPageDown:
          return AfterFile::Next;
        case platform::scan::kPageUp:
          return AfterFile::Previous;
        default:
          break;
      }
      return std::nullopt;
    }
    switch (console::UpCase(character)) {
      case ' ':
        paused_ = !paused_;
        break;
      case '.':
        paused_ = true;
        StepForward();
        break;
      case ',':
        paused_ = true;
        ShowFrame(static_cast<int64_t>(stepper_.frame()) - 1);
        break;
      case ']':
        settings_.speed_steps = std::min(settings_.speed_steps + 1, kMostSpeedSteps);
        TellSpeed();
        break;
      case '[':
        settings_.speed_steps = std::max(settings_.speed_steps - 1, -kMostSpeedSteps);
        TellSpeed();
        break;
      case kBackspace:
        settings_.speed_steps = 0;
        TellSpeed();
        break;
      case 'L':
        settings_.loop = !settings_.loop;
        Tell(settings_.loop ? "looping" : "not looping");
        break;
      case 'I':
        settings_.status_shown = !settings_.status_shown;
        break;
      case 'F':
        if (platform::Host* host = pc.host()) host->SetFullScreen(!host->FullScreen());
        break;
      case 'S':
        SavePicture();
        break;
      case '?':
      case 'H':
        ToggleHelp(!settings_.help_shown);
        break;
      case kEnter:
      case 'N':
        return AfterFile::Next;
      case 'P':
        return AfterFile::Previous;
      case kEsc:
        // Esc takes back what is over the screen first: the keys help, then full screen.
        if (settings_.help_shown) {
          ToggleHelp(false);
          break;
        }
        if (platform::Host* host = pc.host(); host != nullptr && host->FullScreen()) {
          host->SetFullScreen(false);
          break;
        }
        return AfterFile::EndProgram;
      case 'Q':
        return AfterFile::EndProgram;
      default:
        break;
    }
    return std::nullopt;
  }

  void ShowStatus() {
    platform::Host* host = platform::Pc().host();
    status_columns_ = host != nullptr ? host->StatusColumns() : 0;
    if (host != nullptr) {
      host->ShowPlaybackFacts(platform::PlaybackFacts{.frame = stepper_.frame(),
                                                      .frames = LastFrame(),
                                                      .file_frame_ms = UnitsToMs(file_frame_units_),
                                                      .frame_ms = UnitsToMs(FrameUnits()),
                                                      .paused = paused_,
                                                      .looping = settings_.loop});
    }
    std::string line;
    if (settings_.status_shown || paused_) {
      line = StatusLine(StatusFacts{
          .name = std::filesystem::path(name_).filename().string(),
          .frame = stepper_.frame(),
          .frames = animation_.frames,
          .file_frame_ms = UnitsToMs(file_frame_units_),
          .frame_ms = UnitsToMs(FrameUnits()),
          .paused = paused_,
          .looping = settings_.loop,
      }, static_cast<size_t>(std::max(status_columns_, 0)));
    }
    // Kept from file to file: the next file's first line replaces the last file's.
    if (line == settings_.shown_status) return;
    settings_.shown_status = line;
    if (host != nullptr) host->SetStatusLine(line);
  }

  const std::string& name_;
  const AnimationInMemory& animation_;
  const DirectPlayOptions& options_;
  Settings& settings_;
  std::optional<std::string>& dropped_;
  PlayClock clock_;
  FrameStepper stepper_;
  double file_frame_units_ = 0;
  bool paused_ = false;
  int status_columns_ = 0;  // what the status line was fitted to
};

// The file or standard input ("-", read once and kept for a second playing).
std::optional<AnimationInMemory> Read(const std::string& path,
                                      std::optional<std::vector<uint8_t>>& standard_input,
                                      std::string& problem) {
  if (path != "-") return ReadAnimation(path, problem);
  if (!standard_input) {
    standard_input = ReadWholeFile(path, problem);
    if (!standard_input) {
      standard_input = std::vector<uint8_t>{};
      return std::nullopt;
    }
  }
  return ParseAnimation(*standard_input, problem);
}

// The animation when it has a frame to show.
std::optional<AnimationInMemory> Open(const std::string& path,
                                      std::optional<std::vector<uint8_t>>& standard_input,
                                      std::string& problem) {
  std::optional<AnimationInMemory> animation = Read(path, standard_input, problem);
  if (!animation || !animation->records.empty()) return animation;
  problem = animation->broken_in_frame ? "frame 1's record states a size below its header's"
                                       : "the file ends inside frame 1";
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& DirectPlayKeys() {
  static const std::vector<std::string> lines = {
      "Space        pause / play",
      ".  ,         next / previous frame",
      "Right Left   5 s on / back",
      "Home End     first / last frame",
      "]  [         faster / slower",
      "Backspace    the file's own speed",
      "l            loop",
      "i            status line",
      "s            save the frame as PNG",
      "f            full screen",
      "Enter n  p   next / previous file",
      "? h          these keys",
      "q            end (Esc: leave full screen)",
  };
  return lines;
}

void DirectPlay(const std::vector<std::string>& given, const DirectPlayOptions& options,
                std::vector<std::string>& messages) {
  std::vector<std::string> files = given;
  Settings settings;
  settings.loop = options.loop;
  platform::Machine& pc = platform::Pc();
  pc.KeepEveryKey(true);
  if (platform::Host* host = pc.host()) {
    host->BeginDirectPlay();
    if (options.full_screen) host->SetFullScreen(true);
  }
  std::optional<std::vector<uint8_t>> standard_input;
  std::set<std::string> named;  // each file's message once, however often the list comes round
  bool failed = false;
  // Files that could not be played one after another: the whole list of them ends the round.
  size_t failures_in_a_row = 0;
  AfterFile last_move = AfterFile::Next;
  size_t index = 0;
  while (index < files.size() && failures_in_a_row < files.size()) {
    const std::string path = files[index];
    std::string problem;
    std::optional<AnimationInMemory> animation = Open(path, standard_input, problem);
    AfterFile after = AfterFile::Next;
    std::optional<std::string> dropped;
    if (!animation) {
      problem = path + ": " + problem;
      ++failures_in_a_row;
      // Passed over in the direction the person was going.
      if (last_move == AfterFile::Previous && (index > 0 || options.loop_list)) {
        after = AfterFile::Previous;
      }
    } else {
      failures_in_a_row = 0;
      if (animation->cut_short_in_frame) {
        problem =
            path + ": the file ends inside frame " + std::to_string(*animation->cut_short_in_frame);
      } else if (animation->broken_in_frame) {
        problem = path + ": frame " + std::to_string(*animation->broken_in_frame) +
                  "'s record states a size below its header's";
      }
      after = FilePlayback(path, *animation, options, settings, dropped).Play();
      last_move = after;
    }
    if (!problem.empty()) {
      failed = true;
      if (named.insert(problem).second) messages.push_back(problem);
    }
    if (after == AfterFile::EndProgram) break;
    if (after == AfterFile::Dropped) {
      files.insert(files.begin() + static_cast<std::ptrdiff_t>(index) + 1, *dropped);
      ++index;
    } else if (after == AfterFile::Previous) {
      if (index > 0) {
        --index;
      } else if (options.loop_list) {
        index = files.size() - 1;
      }
    } else {
      ++index;
    }
    if (index == files.size() && options.loop_list) index = 0;
  }
  if (platform::Host* host = pc.host()) {
    host->SetStatusLine("");
    if (settings.help_shown) host->ShowHelp({});
  }
  pc.KeepEveryKey(false);
  pc.SetVideoMode(platform::kModeText80x25);
  if (failed) platform::Halt(kExitFileNotPlayed);
}

}  // namespace player
