// One animation played under a caller's commands instead of keys: what a page that embeds the
// player drives (play, pause, a frame to show, the rate, loop) and reads back (the frame, paused,
// ended). The frames come from direct play's frame stepper, each lasts the file's frame time
// counted as direct play counts it (speed 0: one refresh), a playback without loop ends after its
// last frame's time, and records due within one refresh are shown together, as on every host. The
// caller gives the time and calls again when told; nothing here waits or reads a clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "player/animation_in_memory.h"
#include "player/frame_stepper.h"

namespace player {

class ControlledPlayback {
 public:
  // The animation in `bytes` with frame 1 on the installed machine's screen, or nullptr with
  // direct play's reason in `problem` ("not an FLI or FLC animation", "the file ends inside frame
  // 1"). A file that can be played only in part opens, with its reason in `warning()`.
  static std::unique_ptr<ControlledPlayback> Open(std::vector<uint8_t> bytes, std::string& problem);

  const AnimationInMemory& animation() const { return *animation_; }
  // "the file ends inside frame N" and the like, for a file that plays only in part.
  const std::optional<std::string>& warning() const { return warning_; }

  // The frames that can be shown (a file cut short has fewer than its header says).
  uint32_t frames() const;
  uint32_t frame() const { return stepper_->frame(); }
  // A frame's time at the file's own speed (speed 0: one refresh), and at the rate now.
  double file_frame_ms() const;
  double frame_ms() const { return file_frame_ms() / rate_; }
  bool paused() const { return paused_; }
  bool ended() const { return ended_; }
  bool loop() const { return loop_; }
  double rate() const { return rate_; }

  // From the frame on the screen (from frame 1 once ended); the frame gets its whole time.
  void Play(double now_ms);
  void Pause() { paused_ = true; }
  // Shows `frame` (1 to frames(), clamped) exactly, playing or paused.
  void ShowFrame(uint32_t frame, double now_ms);
  void SetLoop(bool loop) { loop_ = loop; }
  // Frame times divided by `rate` (above 0); the frame on the screen keeps its deadline.
  void SetRate(double rate);

  // Shows the frame that is due at `now_ms`, if one is. Gives the milliseconds until the next
  // call is needed, or nullopt while paused or ended. The screen changed when frame() did, or
  // when `Advance` says so through `changed`.
  std::optional<double> Advance(double now_ms, bool& changed);

  // The frame with the most colours, as the preview pictures pick it (the first of equals);
  // the playback is at frame 1 afterwards.
  uint32_t MostColourfulFrame();

 private:
  explicit ControlledPlayback(std::unique_ptr<AnimationInMemory> animation);
  bool AtRing() const { return stepper_->position() >= animation_->frames; }
  // The next record, as a playback goes on: false when the playback is over.
  bool PlaybackStep();

  std::unique_ptr<AnimationInMemory> animation_;
  std::unique_ptr<FrameStepper> stepper_;
  std::optional<std::string> warning_;
  double deadline_ms_ = 0;
  double rate_ = 1;
  bool paused_ = true;
  bool ended_ = false;
  bool loop_ = false;
};

}  // namespace player
