// pelvano FILE...: each file (FLI, or FLC of any size) played in turn with the system's own
// players, without the intro, the menu or PELVANO.CFG. Once (the key watch below ends a playback
// early: q or Esc ends the program, any other key goes on to the next file), or again and again
// until a key with --loop; at the file's own speed unless one is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct DirectPlayOptions {
  bool loop = false;
  std::optional<uint16_t> speed_jiffies;  // nullopt: each file's own speed
};

// The most --speed takes: 504 jiffies make 32,760 timer units, the longest frame time the
// players' 16-bit Delay holds as a wait (a larger product turns negative and waits not at all).
inline constexpr uint16_t kMaxSpeedJiffies = 504;

// The exit code when a file could not be played.
inline constexpr int kExitFileNotPlayed = 1;

// Plays `files` on the installed machine. A file that cannot be played is passed over with a
// line naming it appended to `messages` ("FILE: reason"), which the caller writes on standard
// error once the host has given the screen back; the program then ends with kExitFileNotPlayed.
void DirectPlay(const std::vector<std::string>& files, const DirectPlayOptions& options,
                std::vector<std::string>& messages);

}  // namespace player
