#include "player/controlled_playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/machine.h"
#include "playback/frame_clock.h"
#include "tools/fli2png/most_colourful_frame.h"

namespace player {

namespace {

constexpr double kUnitsPerSecond = 1193182.0 / playback::kClocksPerUnit;
constexpr double kRefreshMs =
    std::chrono::duration<double, std::milli>(platform::RefreshHold::kRefresh).count();
// As direct play caps an FLC's frame time: a day of timer ticks.
constexpr double kLongestFrameMs = 1000.0 * platform::kTicksPerDay * 256 / kUnitsPerSecond;

platform::RefreshHold::SteadyClock::time_point At(double ms) {
  return platform::RefreshHold::SteadyClock::time_point(
      std::chrono::duration_cast<platform::RefreshHold::SteadyClock::duration>(
          std::chrono::duration<double, std::milli>(ms)));
}

double MsOf(platform::RefreshHold::SteadyClock::time_point at) {
  return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

}  // namespace

std::unique_ptr<ControlledPlayback> ControlledPlayback::Open(std::vector<uint8_t> bytes,
                                                             std::string& problem) {
  std::optional<AnimationInMemory> animation = ParseAnimation(std::move(bytes), problem);
  if (!animation) return nullptr;
  if (animation->records.empty()) {
    problem = animation->broken_in_frame ? "frame 1's record states a size below its header's"
                                         : "the file ends inside frame 1";
    return nullptr;
  }
  return std::unique_ptr<ControlledPlayback>(
      new ControlledPlayback(std::make_unique<AnimationInMemory>(std::move(*animation))));
}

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
  return std::min(animation_->frames, stepper_->positions());
}

double ControlledPlayback::file_frame_ms() const {
  if (animation_->format == AnimationFormat::Fli) {
    return animation_->speed * playback::kUnitsPerJiffy * 1000.0 / kUnitsPerSecond;
  }
  return std::min(static_cast<double>(animation_->speed), kLongestFrameMs);
}

void ControlledPlayback::Play(double now_ms) {
  if (ended_) ShowFrame(1, now_ms);
  paused_ = false;
  ended_ = false;
  deadline_ms_ = now_ms + frame_ms();
}

void ControlledPlayback::ShowFrame(uint32_t frame, double now_ms) {
  frame = std::clamp<uint32_t>(frame, 1, frames());
  stepper_->ShowPosition(frame - 1);
  ended_ = false;
  deadline_ms_ = now_ms + frame_ms();
}

void ControlledPlayback::SetRate(double rate) {
  if (rate > 0 && std::isfinite(rate)) rate_ = rate;
}

bool ControlledPlayback::PlaybackStep() {
  // Once, the playback ends after its last frame's time: the ring frame would show frame 1 again.
  const bool last = stepper_->position() + 1 >= frames() && !AtRing();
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
  double due_ms = deadline_ms_;
  if (const auto hold = refresh_hold_.HoldUntil(At(now_ms))) due_ms = std::max(due_ms, MsOf(*hold));
  if (now_ms < due_ms) return due_ms - now_ms;
  if (!PlaybackStep()) {
    ended_ = true;
    paused_ = true;
    return std::nullopt;
  }
  changed = true;
  refresh_hold_.Shown(true, At(now_ms));
  // Each frame's time counts from the deadline before it, so that many frames last their time
  // together; a frame late by its own time or more counts from now.
  const double ms = frame_ms();
  deadline_ms_ = now_ms - deadline_ms_ < ms ? deadline_ms_ + ms : now_ms + ms;
  return std::max(deadline_ms_, now_ms + kRefreshMs) - now_ms;
}

uint32_t ControlledPlayback::MostColourfulFrame() {
  fli2png::MostColourfulFrame choice;
  platform::Machine& pc = platform::Pc();
  stepper_->ShowPosition(0);
  for (uint32_t record = 1; record <= stepper_->positions(); ++record) {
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
  return record > animation_->frames ? 1 : record;
}

}  // namespace player
