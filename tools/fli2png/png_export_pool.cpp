#include "tools/fli2png/png_export_pool.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "tools/fli2png/encoder_count.h"
#include "tools/fli2png/picture_names.h"
#include "tools/output_file/removal_on_signal.h"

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

PngExportPool::PngExportPool(std::string out_dir, int name_digits, int width, int height,
                             unsigned encoders)
    : out_dir_(std::move(out_dir)), name_digits_(name_digits) {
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
  // An export that stops at a picture leaves the pictures before it, as one made in order would.
  for (size_t record = *failed_record_ + 1; record < written_.size(); ++record) {
    if (!written_[record]) continue;
    const std::string path =
        out_dir_ + "/" + PictureName(static_cast<uint32_t>(record), name_digits_);
    ::unlink(path.c_str());
  }
  return failure_;
}

bool PngExportPool::FailedBefore(uint32_t record_number) {
  const std::lock_guard lock(mutex_);
  return failed_record_ && *failed_record_ < record_number;
}

void PngExportPool::EncoderLoop() {
  output_file::BlockRemovalSignals();  // a signal's handler must not wait for its own thread
  IndexedPngEncoder encoder;
  std::string path;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    Picture picture = std::move(waiting_.front());
    waiting_.pop_front();
    ++in_progress_;
    lock.unlock();

    std::string error;
    bool written = false;
    if (!FailedBefore(picture.record_number)) {
      path.assign(out_dir_).append("/").append(PictureName(picture.record_number, name_digits_));
      try {
        const std::span<const uint8_t> file =
            encoder.Encode(picture.pixels, picture.width, picture.height, picture.palette);
        // Encoding takes long: an earlier picture may have failed meanwhile.
        if (!FailedBefore(picture.record_number)) {
          WriteWholeFile(path, file);
          written = true;
        }
      } catch (const std::exception& failure) {
        error = failure.what();
      }
    }

    lock.lock();
    if (!error.empty() && (!failed_record_ || picture.record_number < *failed_record_)) {
      failed_record_ = picture.record_number;
      failure_ = std::move(error);
    }
    if (written) {
      if (written_.size() <= picture.record_number) written_.resize(picture.record_number + 1);
      written_[picture.record_number] = true;
    }
    free_slots_.push_back(std::move(picture));
    --in_progress_;
    slot_free_.notify_all();  // the playback waits for a slot, or to hear of a failure
    if (waiting_.empty() && in_progress_ == 0) all_done_.notify_all();
  }
}

}  // namespace fli2png
