/*
 * Compares each added picture with shown_ and either lengthens the held frame, keeps the picture
 * as pending, or has Change cut out the changed rectangle for Hold. Hold passes the frame held
 * before to Emit, which calls the sink, so the sink runs one frame behind the pictures. Times are
 * kept in ticks from the start and rounded only when a delay is taken. Finish comes once, after
 * the last Add, and flushes the pending picture and the held frame. WithTransparency needs nothing
 * but the frame's own data.
 */
#include "tools/fli2gif/gif_frame_planner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fli2gif {
namespace {

constexpr uint64_t kShortestDelayCs = 2;
constexpr uint64_t kLongestDelayCs = 0xFFFF;  // a GIF delay is 16 bits

using PackedColours = std::array<uint32_t, 256>;

// One integer per index makes comparing two colours a single test, so different indices with the
// same colour count as unchanged.
PackedColours Packed(const platform::DacPalette& colours) {
  PackedColours packed{};
  for (size_t i = 0; i < 256; ++i) {
    packed[i] = static_cast<uint32_t>(colours[i][0]) << 16 |
                static_cast<uint32_t>(colours[i][1]) << 8 | colours[i][2];
  }
  return packed;
}

}  // namespace

GifFramePlanner::GifFramePlanner(int width, int height, FrameSink sink)
    : width_(width), height_(height), sink_(std::move(sink)) {
  // A picture without pixels would leave shown_ empty for good, and an empty shown_ means that no
  // frame is planned yet.
  if (width < 1 || height < 1) throw std::invalid_argument("a GIF is at least 1 x 1 pixels");
}

std::optional<std::pair<uint8_t, std::vector<uint8_t>>> PlannedFrame::WithTransparency() const {
  if (before.empty()) return std::nullopt;
  std::vector<uint8_t> kept(pixels.size());  // 1 where the colour shown stays
  // With equal palettes the indices are compared directly: an index swapped for another of the
  // same colour then counts as a change, as it does in Change.
  if (colours == before_colours) {
    for (size_t p = 0; p < pixels.size(); ++p) kept[p] = pixels[p] == before[p];
  } else {
    const PackedColours now = Packed(colours);
    const PackedColours then = Packed(before_colours);
    for (size_t p = 0; p < pixels.size(); ++p) kept[p] = now[pixels[p]] == then[before[p]];
  }
  // Only changing pixels claim an index, since the kept ones are all rewritten. Pixels 5 0 7 over
  // 5 4 7 claim just 0, so index 1 is free and the result is 1 0 1.
  std::array<bool, 256> used{};
  bool any_kept = false;
  for (size_t p = 0; p < pixels.size(); ++p) {
    if (kept[p] != 0) {
      any_kept = true;
    } else {
      used[pixels[p]] = true;
    }
  }
  if (!any_kept) return std::nullopt;
  size_t free_index = 0;
  while (free_index < used.size() && used[free_index]) ++free_index;
  if (free_index == used.size()) return std::nullopt;
  const auto index = static_cast<uint8_t>(free_index);
  std::vector<uint8_t> out(pixels.size());
  for (size_t p = 0; p < pixels.size(); ++p) out[p] = kept[p] != 0 ? index : pixels[p];
  return std::pair{index, std::move(out)};
}

std::optional<PlannedFrame> GifFramePlanner::Change(std::span<const uint8_t> pixels,
                                                    const platform::DacPalette& colours) const {
  const auto width = static_cast<size_t>(width_);
  const auto height = static_cast<size_t>(height_);
  PlannedFrame frame;
  if (colours != global_) frame.local = colours;
  frame.colours = colours;
  // Returned with `before` empty, which makes WithTransparency decline: nothing lies under this
  // frame to show through.
  if (shown_.empty()) {  // the first frame covers the whole picture
    frame.width = width_;
    frame.height = height_;
    frame.pixels.assign(pixels.begin(), pixels.end());
    return frame;
  }

  // The rectangle of the pixels whose colour shown changes. With the same colours that is where
  // the indices differ; this runs on every picture, so it compares whole rows first.
  size_t top = height;
  size_t bottom = 0;
  size_t left = width;
  size_t right = 0;
  // Rows arrive from top to bottom, so the first call fixes top and each call moves bottom. A top
  // still equal to height means that no row changed.
  auto take_row = [&](size_t y, size_t first, size_t last) {
    if (top == height) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  };
  if (colours == shown_colours_) {
    for (size_t y = 0; y < height; ++y) {
      const uint8_t* now = &pixels[y * width];
      const uint8_t* then = &shown_[y * width];
      if (std::memcmp(now, then, width) == 0) continue;
      // The rows are known to differ, so both scans stop inside the row without a bounds check.
      size_t first = 0;
      while (now[first] == then[first]) ++first;
      size_t last = width - 1;
      while (now[last] == then[last]) --last;
      take_row(y, first, last);
    }
  } else {
    const PackedColours now = Packed(colours);
    const PackedColours then = Packed(shown_colours_);
    for (size_t y = 0; y < height; ++y) {
      const size_t row = y * width;
      auto changed = [&](size_t x) { return now[pixels[row + x]] != then[shown_[row + x]]; };
      size_t first = 0;
      while (first < width && !changed(first)) ++first;
      if (first == width) continue;
      // Stops at `first` at the latest, which is known to have changed.
      size_t last = width - 1;
      while (!changed(last)) --last;
      take_row(y, first, last);
    }
  }
  if (top == height) return std::nullopt;

  frame.left = static_cast<int>(left);
  frame.top = static_cast<int>(top);
  frame.width = static_cast<int>(right - left + 1);
  frame.height = static_cast<int>(bottom - top + 1);
  frame.before_colours = shown_colours_;
  const auto rect_width = static_cast<size_t>(frame.width);
  frame.pixels.resize(rect_width * static_cast<size_t>(frame.height));
  frame.before.resize(frame.pixels.size());
  for (size_t y = top; y <= bottom; ++y) {
    std::memcpy(&frame.pixels[(y - top) * rect_width], &pixels[y * width + left], rect_width);
    std::memcpy(&frame.before[(y - top) * rect_width], &shown_[y * width + left], rect_width);
  }
  return frame;
}

void GifFramePlanner::Emit(PlannedFrame&& frame, uint64_t delay_cs) {
  // Longer than a GIF delay holds: the time is shared evenly with frames that change nothing (the
  // frame's first pixel again, in its colours), none of them short.
  const uint64_t pieces = std::max<uint64_t>(1, (delay_cs + kLongestDelayCs - 1) / kLongestDelayCs);
  // Filled before the loop, because the first piece moves `frame` away. It repeats the palette
  // because its one index has a meaning only there.
  PlannedFrame again;
  if (pieces > 1) {
    again.left = frame.left;
    again.top = frame.top;
    again.width = 1;
    again.height = 1;
    again.pixels = {frame.pixels.front()};
    again.local = frame.local;
    again.colours = frame.colours;
  }
  uint64_t left = delay_cs;
  for (uint64_t piece = 0; piece < pieces; ++piece) {
    // Dividing what is left by the pieces left loses nothing: 65,537 goes out as 32,769 and
    // 32,768.
    const uint64_t share = (left + (pieces - piece) - 1) / (pieces - piece);  // rounded up
    left -= share;
    PlannedFrame next = piece == 0 ? std::move(frame) : again;
    next.delay_cs = static_cast<int>(share);
    sink_(std::move(next));
  }
}

void GifFramePlanner::Hold(PlannedFrame&& frame, uint64_t start, uint64_t end) {
  // The frame held before can no longer grow, so its delay is final. Pictures of 500 ticks end at
  // 7, 14, 21 and 29 hundredths, which gives delays of 7, 7, 7 and 8.
  if (held_) Emit(std::move(*held_), Centiseconds(held_end_) - Centiseconds(held_start_));
  held_ = std::move(frame);
  held_start_ = start;
  held_end_ = end;
}

void GifFramePlanner::Add(std::span<const uint8_t> pixels, const platform::DacPalette& colours,
                          uint64_t duration_ticks) {
  // Must come first: the comparisons below read as many pixels as shown_ has.
  if (pixels.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    throw std::invalid_argument("every picture of a GIF has the GIF's size");
  }
  if (!started_) {
    global_ = colours;
    started_ = true;
  }
  now_ += duration_ticks;
  // Skipped pictures do not move held_end_, so their time goes to whichever frame comes next.
  const uint64_t span_start = held_ ? held_end_ : 0;
  if (SameAsShown(pixels, colours)) {  // the frame before stays longer
    held_end_ = now_;
    // A short picture followed by the one shown before it vanishes, and its time goes to the held
    // frame.
    has_pending_ = false;
    return;
  }
  // With nothing held, a picture of 100 ticks rounds to 1 and waits; another 100 make 200, which
  // rounds to 3, so the second picture is shown from 0 for 3.
  if (Centiseconds(now_) - Centiseconds(span_start) < kShortestDelayCs) {
    pending_.assign(pixels.begin(), pixels.end());
    pending_colours_ = colours;
    has_pending_ = true;
    return;
  }
  std::optional<PlannedFrame> frame = Change(pixels, colours);
  // SameAsShown and Change compare in the same way, so this is not reached while the two agree.
  if (!frame) throw std::logic_error("a changed picture changes nothing");
  has_pending_ = false;
  Hold(std::move(*frame), span_start, now_);
  // Only after Change, which reads the old picture for the rectangle and for `before`.
  shown_.assign(pixels.begin(), pixels.end());
  shown_colours_ = colours;
}

bool GifFramePlanner::SameAsShown(std::span<const uint8_t> pixels,
                                  const platform::DacPalette& colours) const {
  if (shown_.empty()) return false;
  if (colours == shown_colours_)
    return std::memcmp(pixels.data(), shown_.data(), shown_.size()) == 0;
  const PackedColours now = Packed(colours);
  const PackedColours then = Packed(shown_colours_);
  for (size_t p = 0; p < shown_.size(); ++p) {
    if (now[pixels[p]] != then[shown_[p]]) return false;
  }
  return true;
}

void GifFramePlanner::Finish() {
  if (!started_) throw std::logic_error("a GIF needs a picture");
  if (has_pending_) {
    // The last picture is under 2 hundredths and there is no next one to merge it with: it is
    // shown for 2, taken from the frame before when that stays at least 2 itself.
    std::optional<PlannedFrame> frame = Change(pending_, pending_colours_);
    if (!frame) throw std::logic_error("a merged picture changes nothing");
    const uint64_t span_start = held_ ? held_end_ : 0;
    const uint64_t needed = kShortestDelayCs * kTicksPerCentisecond;
    uint64_t start = span_start;
    // Held from 0 to 700 with now_ at 750, the last picture starts at 610. Held from 0 to 200 with
    // now_ at 250, it starts at 200 and ends at 340, lengthening the GIF.
    if (held_ && now_ >= needed && now_ - needed >= held_start_ + needed) start = now_ - needed;
    // Set before Hold, which computes the held frame's delay from it.
    if (held_) held_end_ = start;
    Hold(std::move(*frame), start, std::max(now_, start + needed));
    has_pending_ = false;
  }
  Emit(std::move(*held_), Centiseconds(held_end_) - Centiseconds(held_start_));
  held_.reset();
}

}  // namespace fli2gif
