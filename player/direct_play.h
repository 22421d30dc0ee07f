// pelvano FILE...: each file (FLI, or FLC of any size) read whole into memory and played in turn
// with the system's frame decoders and frame clock, without the intro, the menu or PELVANO.CFG;
// once, or again and again with --loop, at the file's own speed unless one is given. During a
// playback the keys pause, step, seek, change the speed, loop, go to the next or previous file
// or end; a status line tells the file, the frame and the time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct DirectPlayOptions {
  bool loop = false;
  std::optional<uint16_t> speed_jiffies;  // nullopt: each file's own speed
  bool loop_list = false;                 // the whole list again and again
  bool full_screen = false;
  // Saves the picture on the screen, frame `frame` of the file `path`, for the s key: gives
  // what to tell the person (where it went, or why it did not). None: not where this runs.
  std::function<std::string(const std::string& path, uint32_t frame)> save_picture = nullptr;
};

// The most --speed takes: 504 jiffies make 32,760 timer units, the longest frame time the
// players' 16-bit Delay holds as a wait (a larger product turns negative and waits not at all).
inline constexpr uint16_t kMaxSpeedJiffies = 504;

// The exit code when a file could not be played.
inline constexpr int kExitFileNotPlayed = 1;

// The keys of a playback, a line each ("Space        pause / play"): what ? and h show.
const std::vector<std::string>& DirectPlayKeys();

// Plays `files` ("-": standard input, read once) on the installed machine. A file that cannot
// be played, or only in part, is named with a line appended to `messages` ("FILE: reason"),
// which the caller writes on standard error once the host has given the screen back; the
// program then ends with kExitFileNotPlayed.
void DirectPlay(const std::vector<std::string>& files, const DirectPlayOptions& options,
                std::vector<std::string>& messages);

}  // namespace player
