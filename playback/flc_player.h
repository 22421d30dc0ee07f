// Plays an FLC animation on the machine, once or until a key is waiting: not a part of the DOS flow
// (which plays FLI files only), but of direct play and the tools. A 320 x 200 file plays in mode
// 13h, any other size in a linear frame buffer mode of its own size; the DAC is switched to 8 bits,
// so that 8-bit palette components are shown as they are stored.
//
// The records are read from frame 1 (at the header's offset, 128 when it says 0) on; a prefix or
// any other record that is not a frame is stepped over by its size. After the ring frame a
// continuous playback goes on from frame 2 (the header's offset, else the record after frame 1). A
// file cut short shows the frames read whole and ends its playback there, as an FLI file does.
// Unlike FLI playback, each record falls due at its time on the file's timeline (frame 1 at the
// start, each later one a frame time after the one before, a frame time of 0 counting as one
// refresh of the screen) and each frame's time counts from the deadline before it, so that many
// frames last their stated time together; only a frame late by its own time or more starts
// afresh. Played once, the playback ends as the ring frame falls due: N frames last N frame times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "playback/chunk_decoders.h"
#include "playback/flc_format.h"
#include "playback/frame_clock.h"
#include "playback/frame_observer.h"

namespace playback {

// True when the 16-bit mark at offset 4 of the file with this DOS name says FLC; false for anything
// else, a file that cannot be read included.
bool IsFlcFile(const std::string& file_name);

class FlcPlayer {
 public:
  enum class Outcome { Played, NotOpened, NotFlc, Refused };

  // Frame times: the file's milliseconds unless set to a number of jiffies (65 timer units each, as
  // for FLI); 0 is one refresh.
  void SetSpeed(uint16_t jiffies) { jiffies_ = jiffies; }
  void UseFileSpeed() { jiffies_.reset(); }

  // `loop`: keep playing until a key is waiting (the key stays in the keyboard buffer). For
  // Refused, refusal() says why.
  Outcome Play(const std::string& file_name, bool loop);
  const std::string& refusal() const { return refusal_; }

  FrameObserver frame_observer;  // called as for FliPlayer
  CutShortObserver cut_short_observer;

 private:
  // Reads records up to the next frame and applies it; false when no frame could be read there (a
  // record whose size cannot be stepped over, or the file ending inside it).
  bool ShowNextRecord();
  void SkipTo(uint64_t position);
  bool ReadExactly(uint8_t* into, size_t count);  // false when the file ends first
  size_t ReadUpTo(uint8_t* into, size_t count);   // the bytes read before it ends
  bool CutShort();
  int32_t NextFrameUnits();

  dos::UntypedFile file_;
  uint64_t position_ = 0;
  FlcHeader header_;
  PictureTarget picture_;
  std::vector<uint8_t> data_;
  std::optional<uint16_t> jiffies_;
  MillisecondFrameTimes frame_times_{0};
  std::string refusal_;
  uint32_t record_number_ = 0;
};

}  // namespace playback
