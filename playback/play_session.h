// What the two players share: taking and giving back the frame data buffer, and the working state
// of one Play with its inner routines (ReadHeader, ReadFrameHeader, ReadFrame) and the steps both
// players' Play are made of. Internal to the playback library.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "playback/fli_format.h"
#include "playback/frame_observer.h"

namespace playback {

// The frame data buffer from the heap, or nullptr when less than its size is free.
uint8_t* TakeFrameDataBuffer();
void GiveBackFrameDataBuffer(uint8_t*& buffer);

// A bounded string of at most 255 characters.
std::string BoundedFileName(std::string file_name);

class PlaySession {
 public:
  PlaySession(uint8_t* buffer, int16_t& delay, dos::UntypedFile& anim_file,
              const FrameObserver& observer, const CutShortObserver& cut_short_observer,
              std::string file_name);

  // Binds and opens the file, unchecked; false when it did not open.
  bool Open();
  // Reads the file header; false when the file is shorter than it or its magic is wrong. Takes
  // the frame time from it when the player has none.
  bool ReadHeader();
  // The next record's header, then its data decoded; false when the file ends before the part
  // is read whole (the cut-short observer has then been told).
  bool ReadFrameHeader();
  bool ReadFrame();

  // After the header: mode 13h, the timer, frame 1 read and shown, FrameNo 1. False when frame 1
  // cannot be held by the buffer or the file ends inside it; the playback then ends.
  bool ShowFirstFrame();
  // One pass of the frame loop: deadline, the next record read and shown, its frame time waited
  // out. False when the record cannot be held by the buffer or the file ends inside it; the
  // playback then ends at once, as after the ring frame.
  bool ShowNextFrame();
  // FrameNo advanced; false when it has gone past FrameCount (or wrapped to 0, which a FrameCount
  // of 65,535 would otherwise never reach).
  bool AdvanceFrameNo();
  void RestartPass() { FrameNo = 1; }

  void SeekLoopPos();
  void CloseInTextMode();  // mode 03h, then the file closed
  void CloseUnread();      // the header was refused: the file closed, nothing else touched

  std::string file_name;
  FliHeader Header;
  FliFrameHeader FrameHeader;
  int32_t DataSize = 0;
  int32_t LoopPos = 0;
  uint16_t FrameNo = 0;
  int32_t Deadline = 0;

 private:
  bool ReadBlock(void* into, uint16_t count);
  bool CutShort();
  bool FrameFitsBuffer() const;
  void Notify();

  uint8_t* buffer_;
  int16_t& delay_;
  dos::UntypedFile& anim_file_;
  const FrameObserver& observer_;
  const CutShortObserver& cut_short_observer_;
  uint32_t record_number_ = 0;
};

}  // namespace playback
