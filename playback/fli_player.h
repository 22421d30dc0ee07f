// The two player types: FliPlayer shows an animation once, FliLoopPlayer again and again until a
// key is waiting. They are alike in fields and operations but for Play, and have no base type.
//
// A player is made with Init, which takes the 65,528-byte frame data buffer from the heap and can
// fail (too little heap: then nothing was taken and the object must not be used), and is ended
// with Done, which gives the buffer back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "playback/frame_observer.h"

namespace playback {

class FliPlayer {
 public:
  FliPlayer() = default;
  FliPlayer(const FliPlayer&) = delete;
  FliPlayer& operator=(const FliPlayer&) = delete;
  virtual ~FliPlayer();  // gives back a buffer that Done has not

  // The constructor: false when the free heap is below 65,528 bytes.
  bool Init();
  virtual void Done();
  virtual void SetSpeed(uint16_t jiffies);
  virtual void UseFileSpeed();
  // Plays the file once, from frame 1 to the ring frame; a file that cannot be opened or whose
  // header is refused is passed over quietly. A file that ends inside a record shows the records
  // before it and ends there, as after the ring frame.
  virtual void Play(std::string file_name);

  uint8_t* Buffer = nullptr;
  int16_t Delay = 0;  // timer units per frame; -1: the next file's header gives it
  dos::UntypedFile AnimFile;

  FrameObserver frame_observer;  // for tools and tests; empty in the programs
  CutShortObserver cut_short_observer;
};

class FliLoopPlayer {
 public:
  FliLoopPlayer() = default;
  FliLoopPlayer(const FliLoopPlayer&) = delete;
  FliLoopPlayer& operator=(const FliLoopPlayer&) = delete;
  virtual ~FliLoopPlayer();

  bool Init();
  virtual void Done();
  virtual void SetSpeed(uint16_t jiffies);
  virtual void UseFileSpeed();
  // Plays the file from frame 1, then frames 2 to the ring frame again and again, until a key is
  // waiting (the key is left in the keyboard buffer) or the file ends inside a record.
  virtual void Play(std::string file_name);

  uint8_t* Buffer = nullptr;
  int16_t Delay = 0;
  dos::UntypedFile AnimFile;

  FrameObserver frame_observer;
  CutShortObserver cut_short_observer;
};

}  // namespace playback
