// Writes an animated GIF through giflib: the screen with the global palette, the loop extension,
// then the planned frames, each with its graphics control (delay, transparency, left in place
// under the next frame) and its image. The frames' pictures are compressed on every core (fewer on
// huge pictures, fli2png::EncoderCount), each by a giflib encoder of its own into memory, and
// written in order; a frame that offers a transparent variant is stored in whichever of the two
// comes out smaller.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "tools/fli2gif/gif_frame_planner.h"

struct GifFileType;

namespace fli2gif {

class GifFileWriter {
 public:
  // Writes the screen and loop extension to `file` at once. `loop`: play forever, else once.
  // `encoders` 0: as many as fli2png::EncoderCount allows for the picture's size.
  // Throws std::runtime_error when giflib refuses.
  GifFileWriter(std::FILE* file, int width, int height, const platform::DacPalette& global,
                bool loop, unsigned encoders = 0);
  ~GifFileWriter();
  GifFileWriter(const GifFileWriter&) = delete;
  GifFileWriter& operator=(const GifFileWriter&) = delete;

  void Add(PlannedFrame&& frame);
  // Called on the caller's thread after each frame is written out.
  void OnFrameWritten(std::function<void()> written) { on_frame_written_ = std::move(written); }
  // Writes what is left and the trailer. Throws std::runtime_error on a failed write.
  void Finish();

 private:
  struct Job {
    PlannedFrame frame;
    std::vector<uint8_t> bytes;
    bool done = false;
    std::string error;
  };
  void EncoderLoop();
  void WriteDoneJobs(std::unique_lock<std::mutex>& lock, size_t keep_at_most);

  std::FILE* file_;
  int width_;
  int height_;
  platform::DacPalette global_;
  GifFileType* header_gif_ = nullptr;  // writes the screen, the loop extension and the trailer
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  std::deque<std::shared_ptr<Job>> to_encode_;
  std::deque<std::shared_ptr<Job>> in_order_;  // handed over and not yet written, done or not
  size_t window_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> encoders_;
  std::function<void()> on_frame_written_;
};

}  // namespace fli2gif
