#include "tools/fli2png/png_export_pool.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "tools/fli2png/encoder_count.h"

namespace fli2png {

namespace {

// Pictures per encoder that may wait or be in work at a time: enough that no encoder idles while
// the playback makes the next one.
constexpr size_t kSlotsPerEncoder = 2;
// An encoder's working space per pixel of the picture: its slots, the filtered rows and the file's
// bytes. Peak resident size grew by 66 MB per encoder on 4096 x 4096 noise, which compresses
// worst.
constexpr uint64_t kWorkingBytesPerPixel = 4;

}  // namespace

PngExportPool::PngExportPool(std::string out_dir, int width, int height, unsigned encoders)
    : out_dir_(std::move(out_dir)) {
  if (encoders == 0) encoders = EncoderCount(width, height, kWorkingBytesPerPixel);
  free_slots_.resize(static_cast<size_t>(encoders) * kSlotsPerEncoder);
  for (Picture& slot : free_slots_) slot.pixels.reserve(static_cast<size_t>(width) * height);
  encoders_.reserve(encoders);
  for (unsigned i = 0; i < encoders; ++i) encoders_.emplace_back([this] { EncoderLoop(); });
}

PngExportPool::~PngExportPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& encoder : encoders_) encoder.join();
}

bool PngExportPool::Submit(uint32_t record_number, std::span<const uint8_t> pixels, int width,
                           int height, const platform::DacPalette& colours) {
  Picture picture;
  {
    std::unique_lock lock(mutex_);
    slot_free_.wait(lock, [this] { return !free_slots_.empty() || failed_record_; });
    if (failed_record_) return false;
    picture = std::move(free_slots_.back());
    free_slots_.pop_back();
  }
  picture.record_number = record_number;
  picture.pixels.assign(pixels.begin(), pixels.end());
  picture.width = width;
  picture.height = height;
  picture.palette = PngPaletteOf(colours);
  {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(picture));
  }
  work_ready_.notify_one();
  return true;
}

std::optional<std::string> PngExportPool::Finish() {
  std::unique_lock lock(mutex_);
  all_done_.wait(lock, [this] { return waiting_.empty() && in_progress_ == 0; });
  if (!failed_record_) return std::nullopt;
  return failure_;
}

void PngExportPool::EncoderLoop() {
  IndexedPngEncoder encoder;
  std::string path;
  char name[16] = {};
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    Picture picture = std::move(waiting_.front());
    waiting_.pop_front();
    ++in_progress_;
    const bool skip = failed_record_.has_value();
    lock.unlock();

    std::string error;
    if (!skip) {
      std::snprintf(name, sizeof name, "%04u.png", static_cast<unsigned>(picture.record_number));
      path.assign(out_dir_).append("/").append(name);
      try {
        WriteWholeFile(path, encoder.Encode(picture.pixels, picture.width, picture.height, picture.palette));
      } catch (const std::exception& failure) {
        error = failure.what();
      }
    }

    lock.lock();
    if (!error.empty() && (!failed_record_ || picture.record_number < *failed_record_)) {
      failed_record_ = picture.record_number;
      failure_ = std::move(error);
    }
    free_slots_.push_back(std::move(picture));
    --in_progress_;
    slot_free_.notify_all();  // the playback waits for a slot, or to hear of a failure
    if (waiting_.empty() && in_progress_ == 0) all_done_.notify_all();
  }
}

}  // namespace fli2png
