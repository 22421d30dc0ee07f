#include "player/direct_play.h"

#include <optional>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/flc_player.h"
#include "playback/fli_player.h"
#include "player/animation_check.h"

namespace player {

namespace {

constexpr uint8_t kEsc = 0x1B;

// Thrown by the key watch out of a once-playback, which itself never looks at the keyboard.
struct KeyDuringPlayback {};

// The key watch for the length of one playback.
class KeyWatch {
 public:
  KeyWatch() {
    platform::Pc().key_watch = [](platform::Machine&) { throw KeyDuringPlayback{}; };
  }
  ~KeyWatch() { platform::Pc().key_watch = nullptr; }
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;
};

enum class AfterFile { Next, EndProgram };

// Takes the key that ended a playback. Ctrl-Break ends the program there, as at any key read.
AfterFile TakeKey() {
  const uint8_t key = console::ReadKey();
  if (key == 0) {
    console::ReadKey();  // an extended key's scan code
    return AfterFile::Next;
  }
  return key == 'q' || key == 'Q' || key == kEsc ? AfterFile::EndProgram : AfterFile::Next;
}

// What one playback showed.
struct Shown {
  uint32_t pictures = 0;
  std::optional<uint32_t> cut_short_in_frame;  // as the player found it
};

// The player's own steps, as a playback entry takes them, with the speed set between Init and
// Play.
template <typename Player>
Shown PlayFli(const std::string& name, const DirectPlayOptions& options) {
  Player player;
  if (!player.Init()) return {};
  Shown shown;
  player.frame_observer = [&shown](uint32_t) { ++shown.pictures; };
  if (options.speed_jiffies) {
    player.SetSpeed(*options.speed_jiffies);
  } else {
    player.UseFileSpeed();
  }
  player.Play(name);
  player.Done();
  return shown;
}

Shown PlayFlc(const std::string& name, const DirectPlayOptions& options) {
  playback::FlcPlayer player;
  Shown shown;
  player.frame_observer = [&shown](uint32_t) { ++shown.pictures; };
  player.cut_short_observer = [&shown](uint32_t record) { shown.cut_short_in_frame = record; };
  if (options.speed_jiffies) player.SetSpeed(*options.speed_jiffies);
  player.Play(name, options.loop);
  return shown;
}

Shown PlayChecked(const CheckedAnimation& file, const DirectPlayOptions& options) {
  if (file.format() == AnimationFormat::Flc) return PlayFlc(file.player_name(), options);
  Shown shown = options.loop ? PlayFli<playback::FliLoopPlayer>(file.player_name(), options)
                             : PlayFli<playback::FliPlayer>(file.player_name(), options);
  shown.cut_short_in_frame = file.cut_short_in_frame();
  return shown;
}

AfterFile PlayOne(const std::string& path, const DirectPlayOptions& options,
                  std::vector<std::string>& messages, bool& failed) {
  const CheckedAnimation file(path);
  if (!file.problem().empty()) {
    messages.push_back(path + ": " + file.problem());
    failed = true;
    return AfterFile::Next;
  }
  Shown shown;
  if (options.loop) {
    shown = PlayChecked(file, options);
  } else {
    try {
      const KeyWatch watch;
      shown = PlayChecked(file, options);
    } catch (const KeyDuringPlayback&) {
      // Ended early: back to the text screen, as the end of a playback leaves it.
      platform::Pc().SetVideoMode(platform::kModeText80x25);
      return TakeKey();
    }
  }
  if (shown.cut_short_in_frame) {
    messages.push_back(path + ": the file ends inside frame " +
                       std::to_string(*shown.cut_short_in_frame));
    failed = true;
  } else if (shown.pictures == 0) {
    messages.push_back(path + ": cannot be opened for playing");
    failed = true;
  }
  // The key that ended a continuous playback is still waiting.
  return console::KeyWaiting() ? TakeKey() : AfterFile::Next;
}

}  // namespace

void DirectPlay(const std::vector<std::string>& files, const DirectPlayOptions& options,
                std::vector<std::string>& messages) {
  bool failed = false;
  for (const std::string& path : files) {
    if (PlayOne(path, options, messages, failed) == AfterFile::EndProgram) break;
  }
  if (failed) platform::Halt(kExitFileNotPlayed);
}

}  // namespace player
