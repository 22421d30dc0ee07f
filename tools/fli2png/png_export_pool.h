// Writes the pictures of an export as PNG files on every core (fewer on huge pictures,
// EncoderCount): the playback hands over one picture after another, in frame order, and a pool of
// encoders, one thread each, compresses and writes them. At most a few pictures per encoder wait at
// a time; a playback that runs ahead waits for a free one, so memory stays bounded however long the
// animation is.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "tools/fli2png/indexed_png_writer.h"

namespace fli2png {

class PngExportPool {
 public:
  // For pictures of width x height, named by PictureName with `name_digits`. `encoders` 0: one per
  // processor, fewer on huge pictures (EncoderCount).
  PngExportPool(std::string out_dir, int name_digits, int width, int height, unsigned encoders = 0);
  ~PngExportPool();  // waits for what was handed over
  PngExportPool(const PngExportPool&) = delete;
  PngExportPool& operator=(const PngExportPool&) = delete;

  // Hands over the picture of `record_number` (written as OUTDIR/NNNN.png). False once some
  // picture could not be written: the export should stop. No picture after that one is written,
  // and those already written after it (encoders work side by side) are removed by Finish.
  bool Submit(uint32_t record_number, std::span<const uint8_t> pixels, int width, int height,
              const platform::DacPalette& colours);
  // Waits until every picture handed over is written. The error of the earliest picture that
  // could not be written ("PATH: reason"), if any.
  std::optional<std::string> Finish();

 private:
  struct Picture {
    uint32_t record_number = 0;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    PngPalette palette{};
  };

  void EncoderLoop();
  bool FailedBefore(uint32_t record_number);

  std::string out_dir_;
  int name_digits_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable slot_free_;
  std::condition_variable all_done_;
  std::deque<Picture> waiting_;      // handed over, in frame order
  std::vector<Picture> free_slots_;  // their memory, kept for the next pictures
  size_t in_progress_ = 0;
  bool stopping_ = false;
  std::optional<uint32_t> failed_record_;
  std::vector<bool> written_;  // by record number
  std::string failure_;
  std::vector<std::thread> encoders_;
};

}  // namespace fli2png
