/*
 * Plays one animation on times that the caller passes in, keeping a deadline for the picture on
 * the screen. Open parses the bytes and refuses a file without a whole frame, so the other methods
 * have a record to show. Advance compares the caller's time with the deadline and lets
 * PlaybackStep apply records until the deadline lies ahead or the playback ends. Play and
 * ShowFrame start the deadline afresh from the time they are given.
 */
#include "player/controlled_playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/hosts/refresh_hold.h"
#include "platform/machine.h"
#include "player/animation_timing.h"
#include "tools/fli2png/most_colourful_frame.h"

namespace player {

namespace {

constexpr double kRefreshMs =
    std::chrono::duration<double, std::milli>(platform::RefreshHold::kRefresh).count();

}  // namespace

std::unique_ptr<ControlledPlayback> ControlledPlayback::Open(std::vector<uint8_t> bytes,
                                                             std::string& problem) {
  std::optional<AnimationInMemory> animation = ParseAnimation(std::move(bytes), problem);
  if (!animation) return nullptr;
  // ParseAnimation accepts a file without any whole frame, so it is turned away here, before a
  // stepper is built on it.
  if (animation->records.empty()) {
    problem = animation->broken_in_frame ? "frame 1's record states a size below its header's"
                                         : "the file ends inside frame 1";
    return nullptr;
  }
  return std::unique_ptr<ControlledPlayback>(
      new ControlledPlayback(std::make_unique<AnimationInMemory>(std::move(*animation))));
}

// The stepper is built from *animation_, so animation_ must stay declared before stepper_ in the
// class.
ControlledPlayback::ControlledPlayback(std::unique_ptr<AnimationInMemory> animation)
    : animation_(std::move(animation)), stepper_(std::make_unique<FrameStepper>(*animation_)) {
  if (animation_->cut_short_in_frame) {
    warning_ = "the file ends inside frame " + std::to_string(*animation_->cut_short_in_frame);
  } else if (animation_->broken_in_frame) {
    warning_ = "frame " + std::to_string(*animation_->broken_in_frame) +
               "'s record states a size below its header's";
  }
}

uint32_t ControlledPlayback::frames() const {
  // Leaves the ring frame out of a whole file, and follows the stepper when a file is cut short: 4
  // positions of 10 frames give 4.
  return std::min(animation_->frames, stepper_->positions());
}

double ControlledPlayback::file_frame_ms() const { return PlayedFrameMs(*animation_); }

void ControlledPlayback::Play(double now_ms) {
  // Tested before the flag is cleared below; otherwise a finished playback would go on from its
  // last frame.
  if (ended_) ShowFrame(1, now_ms);
  paused_ = false;
  ended_ = false;
  deadline_ms_ = now_ms + frame_ms();
}

void ControlledPlayback::ShowFrame(uint32_t frame, double now_ms) {
  frame = std::clamp<uint32_t>(frame, 1, frames());
  stepper_->ShowPosition(frame - 1);
  // Play then goes on from this frame instead of frame 1. `paused_` is left as it was.
  ended_ = false;
  deadline_ms_ = now_ms + frame_ms();
}

void ControlledPlayback::SetRate(double rate) {
  // A refused rate leaves the old one in force. An infinite rate would make the frame time 0, and
  // the loop in Advance would never get past `now_ms`.
  if (rate > 0 && std::isfinite(rate)) rate_ = rate;
}

bool ControlledPlayback::PlaybackStep() {
  // Once, the playback ends after its last frame's time: the ring frame would show frame 1 again.
  const bool last = stepper_->position() + 1 >= frames() && !AtRing();
  // With 10 frames, position 9 is the last frame and position 10 the ring. The ring is tested too
  // because the loop may be switched off while it is on the screen.
  if (!loop_ && (last || AtRing())) return false;
  if (stepper_->Advance()) return true;
  // The last frame of a file without its ring frame, or of one cut short.
  if (!loop_) return false;
  stepper_->Restart();
  return true;
}

std::optional<double> ControlledPlayback::Advance(double now_ms, bool& changed) {
  changed = false;
  if (paused_ || ended_) return std::nullopt;
  // Every record due by now is applied, and the screen shows the last of them.
  while (now_ms >= deadline_ms_) {
    if (!PlaybackStep()) {
      // `changed` may already be true from an earlier step of this call, so it counts even when
      // nullopt is returned.
      ended_ = true;
      paused_ = true;
      return std::nullopt;
    }
    changed = true;
    // Late only past its own time and a refresh: a caller called once a refresh is late by that.
    const double ms = frame_ms();
    // With 100 ms frames, a deadline of 1000 and a call at 1105, the deadline moves to 1100, which
    // is also due, and then to 1200: two records in one call.
    deadline_ms_ = NextFrameDeadline(deadline_ms_, now_ms, ms, ms + kRefreshMs);
  }
  // No sooner than the screen can show another picture.
  return std::max(deadline_ms_, now_ms + kRefreshMs) - now_ms;
}

uint32_t ControlledPlayback::MostColourfulFrame() {
  fli2png::MostColourfulFrame choice;
  platform::Machine& pc = platform::Pc();
  stepper_->ShowPosition(0);
  for (uint32_t record = 1; record <= stepper_->positions(); ++record) {
    // Records are applied in order, one after another, on the machine's own screen, where each
    // picture is then read.
    if (record > 1) stepper_->Advance();
    const std::optional<platform::PictureView> picture = pc.Picture();
    const platform::DacPalette colours = pc.ShownColours();
    const size_t pixels = static_cast<size_t>(picture->width) * picture->height;
    choice.Consider(fli2png::ShownFrame{.record_number = record,
                                        .pixels = std::span(picture->pixels, pixels),
                                        .width = picture->width,
                                        .height = picture->height,
                                        .colours = &colours});
    if (choice.Settled()) break;
  }
  stepper_->ShowPosition(0);
  const uint32_t record = choice.chosen() ? choice.chosen()->record_number : 1;
  // The ring frame's record shows frame 1 again, so it is reported as 1: record 11 of a 10-frame
  // file gives 1.
  return record > animation_->frames ? 1 : record;
}

}  // namespace player
