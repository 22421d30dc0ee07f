/*
 * Compresses planned frames on several threads and puts them into one GIF stream in the order they
 * were added. The constructor writes the screen and loop extension, Add queues a frame for the
 * encoder threads and writes out whatever has reached the front finished, and Finish drains the
 * rest and adds the trailer. Each job sits in two queues at once, one that hands out work and one
 * that keeps the file order. The mutex guards both queues and the jobs' results, while the output
 * file is touched only by the thread that calls the writer.
 */
#include "tools/fli2gif/gif_file_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tools/fli2png/encoder_count.h"

namespace fli2gif {
namespace {

constexpr int kColourResolution = 8;
constexpr size_t kJobsPerEncoder = 4;
// An encoder's working space per pixel of the picture: its jobs waiting and in work (each the
// picture and what it covers, then its compressed bytes), the transparent variant, and the bytes
// of both variants. Peak resident size grew by 190 MB per encoder on 4096 x 4096 noise, which
// compresses worst.
constexpr uint64_t kWorkingBytesPerPixel = 12;

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "giflib error " + std::to_string(code);
}

// giflib takes a returned count below the one it passed as a failed write, so the full count is
// reported here.
int AppendToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

// A short fwrite returns fewer bytes than asked, which giflib turns into an error of the call that
// was writing.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), file));
}

struct MapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapFree>;

ColourMap MapOf(const platform::DacPalette& colours) {
  std::array<GifColorType, 256> entries{};
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i] = {colours[i][0], colours[i][1], colours[i][2]};
  }
  // giflib copies the entries into the map, so the local array may go out of scope. It accepts
  // only sizes that are a power of two, which 256 is.
  ColourMap map(GifMakeMapObject(256, entries.data()));
  if (!map) throw std::bad_alloc();
  return map;
}

// A giflib encoder into memory, for one thread: the screen it writes first is dropped, and each
// frame after it is the graphics control extension and the image, whole.
class FrameEncoder {
 public:
  FrameEncoder(int width, int height, const platform::DacPalette& global) : global_(MapOf(global)) {
    int error = 0;
    gif_ = EGifOpen(&out_, AppendToVector, &error);
    if (gif_ == nullptr) throw std::runtime_error(GifError(error));
    // The version goes out with the screen descriptor, so it has to be set before that call.
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, kColourResolution, 0, global_.get()) != GIF_OK) {
      throw std::runtime_error(GifError(gif_->Error));
    }
  }
  ~FrameEncoder() {
    // The trailer it writes on closing goes into its own memory, never into the file.
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
  // giflib holds the address of out_ as its user data, so an encoder must stay where it was built.
  FrameEncoder(const FrameEncoder&) = delete;
  FrameEncoder& operator=(const FrameEncoder&) = delete;

  // The frame's bytes: as planned, or with its transparent variant when that is smaller.
  std::vector<uint8_t> Encode(PlannedFrame& frame) {
    ColourMap local = frame.local ? MapOf(*frame.local) : nullptr;
    std::vector<uint8_t> best = EncodeOne(frame, frame.pixels, std::nullopt, local.get());
    if (auto transparent = frame.WithTransparency()) {
      std::vector<uint8_t> other =
          EncodeOne(frame, transparent->second, transparent->first, local.get());
      // On a tie the frame as planned is kept.
      if (other.size() < best.size()) best = std::move(other);
    }
    return best;
  }

 private:
  std::vector<uint8_t> EncodeOne(const PlannedFrame& frame, std::vector<uint8_t>& pixels,
                                 std::optional<uint8_t> transparent, const ColorMapObject* local) {
    // Drops the previous frame's bytes, or on the first call the screen descriptor, so that only
    // this frame remains. The capacity is kept for the next one.
    out_.clear();
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // The GIF delay field has 16 bits: a delay of 70000 is stored as 65535.
    control.DelayTime = std::clamp(frame.delay_cs, 0, 0xFFFF);
    control.TransparentColor = transparent ? *transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4] = {};
    EGifGCBToExtension(&control, extension);
    // The whole picture goes in as one line, so `pixels` must hold exactly width x height indices;
    // giflib ends the compressed data once it has counted that many. A null `local` makes the
    // image use the screen's map.
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
        EGifPutImageDesc(gif_, frame.left, frame.top, frame.width, frame.height, false, local) !=
            GIF_OK ||
        EGifPutLine(gif_, pixels.data(), static_cast<int>(pixels.size())) != GIF_OK) {
      throw std::runtime_error(GifError(gif_->Error));
    }
    return out_;
  }

  ColourMap global_;
  std::vector<uint8_t> out_;
  GifFileType* gif_ = nullptr;
};

}  // namespace

GifFileWriter::GifFileWriter(std::FILE* file, int width, int height,
                             const platform::DacPalette& global, bool loop, unsigned encoders)
    : file_(file), width_(width), height_(height), global_(global) {
  int error = 0;
  header_gif_ = EGifOpen(file_, WriteToFile, &error);
  if (header_gif_ == nullptr) throw std::runtime_error(GifError(error));
  EGifSetGifVersion(header_gif_, true);
  const ColourMap map = MapOf(global_);
  bool written =
      EGifPutScreenDesc(header_gif_, width, height, kColourResolution, 0, map.get()) == GIF_OK;
  if (written && loop) {
    // The application extension browsers read the loop count from; 0 is for ever.
    const GifByteType count[3] = {1, 0, 0};
    written = EGifPutExtensionLeader(header_gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(header_gif_, 11, "NETSCAPE2.0") == GIF_OK &&
              EGifPutExtensionBlock(header_gif_, 3, count) == GIF_OK &&
              EGifPutExtensionTrailer(header_gif_) == GIF_OK;
  }
  // The destructor does not run for a constructor that throws, so the handle is closed here, after
  // its error has been read from it.
  if (!written) {
    const std::string message = GifError(header_gif_->Error);
    EGifCloseFile(header_gif_, &error);
    header_gif_ = nullptr;
    throw std::runtime_error(message);
  }
  if (encoders == 0) encoders = fli2png::EncoderCount(width, height, kWorkingBytesPerPixel);
  // Bounds the frames held in memory: with 8 encoders the window is 32, and adding a 33rd
  // unwritten frame waits for the oldest.
  window_ = encoders * kJobsPerEncoder;
  for (unsigned i = 0; i < encoders; ++i) encoders_.emplace_back([this] { EncoderLoop(); });
}

// Encoders leave only once the work queue is empty, so jobs still queued are compressed before the
// join, but their bytes are not written. Without a Finish, closing the handle still writes to the
// file, which must therefore outlive this object.
GifFileWriter::~GifFileWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& encoder : encoders_) encoder.join();
  if (header_gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(header_gif_, &error);
  }
}

void GifFileWriter::EncoderLoop() {
  // Built on the thread's first job and inside the try below, so a failure to set it up is
  // reported through that job instead of ending the thread's function with an exception.
  std::optional<FrameEncoder> encoder;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [this] { return stopping_ || !to_encode_.empty(); });
      if (to_encode_.empty()) return;
      job = std::move(to_encode_.front());
      to_encode_.pop_front();
    }
    std::vector<uint8_t> bytes;
    std::string error;
    try {
      if (!encoder) encoder.emplace(width_, height_, global_);
      bytes = encoder->Encode(job->frame);
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    {
      const std::lock_guard lock(mutex_);
      job->bytes = std::move(bytes);
      job->error = std::move(error);
      // Releases the pixels now, since the finished job may wait long behind a slower one.
      job->frame = {};
      job->done = true;
    }
    job_done_.notify_all();
  }
}

// Writes from the front of the queue, waiting for unfinished jobs only while more than
// `keep_at_most` remain. With 0, as Finish passes, it waits for every job; with the window, it
// takes what is ready and returns at the first unfinished one. The lock must be held on entry.
void GifFileWriter::WriteDoneJobs(std::unique_lock<std::mutex>& lock, size_t keep_at_most) {
  while (!in_order_.empty()) {
    if (in_order_.size() > keep_at_most) {
      job_done_.wait(lock, [this] { return in_order_.front()->done; });
    } else if (!in_order_.front()->done) {
      return;
    }
    const std::shared_ptr<Job> job = std::move(in_order_.front());
    in_order_.pop_front();
    if (!job->error.empty()) throw std::runtime_error(job->error);
    // Encoders can fetch and finish jobs during a slow write. The job has already left the queue,
    // and the callback also runs without the lock.
    lock.unlock();
    const bool written =
        std::fwrite(job->bytes.data(), 1, job->bytes.size(), file_) == job->bytes.size();
    if (written && on_frame_written_) on_frame_written_();
    lock.lock();
    if (!written) throw std::runtime_error(std::strerror(errno));
  }
}

void GifFileWriter::Add(PlannedFrame&& frame) {
  auto job = std::make_shared<Job>();
  job->frame = std::move(frame);
  std::unique_lock lock(mutex_);
  // Both queues share the job, so it stays alive until the encoder and the writing side have let
  // go of it.
  to_encode_.push_back(job);
  in_order_.push_back(std::move(job));
  work_ready_.notify_one();
  WriteDoneJobs(lock, window_);
}

void GifFileWriter::Finish() {
  {
    std::unique_lock lock(mutex_);
    WriteDoneJobs(lock, 0);
  }
  int error = 0;
  const bool closed = EGifCloseFile(header_gif_, &error) == GIF_OK;  // writes the trailer
  // giflib frees the handle on closing, so it is cleared before the throw to keep the destructor
  // from closing it again.
  header_gif_ = nullptr;
  if (!closed) throw std::runtime_error(GifError(error));
}

}  // namespace fli2gif
