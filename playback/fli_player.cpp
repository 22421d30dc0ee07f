/*
 * Plays an FLI file through a PlaySession, either for one pass or over and over until a key is
 * waiting. Init must succeed before Play, as it takes the frame data buffer that each session is
 * handed together with the delay and the file. Once the header is read, both kinds of Play end by
 * seeking the loop position and closing in text mode, even when a frame cannot be shown.
 */
#include "playback/fli_player.h"

#include <utility>

#include "platform/console.h"
#include "playback/frame_clock.h"
#include "playback/play_session.h"

namespace playback {

// --- FliPlayer ---------------------------------------------------------------------------------

FliPlayer::~FliPlayer() { GiveBackFrameDataBuffer(Buffer); }

bool FliPlayer::Init() {
  Buffer = TakeFrameDataBuffer();
  if (Buffer == nullptr) return false;
  // Drops any speed set earlier, so SetSpeed belongs after Init.
  UseFileSpeed();
  return true;
}

void FliPlayer::Done() { GiveBackFrameDataBuffer(Buffer); }

// 5 jiffies become 325 units; no set speed can equal the -1 of UseFileSpeed.
void FliPlayer::SetSpeed(uint16_t jiffies) { Delay = JiffiesToUnits(jiffies); }

void FliPlayer::UseFileSpeed() { Delay = -1; }

void FliPlayer::Play(std::string file_name) {
  PlaySession session(Buffer, Delay, AnimFile, frame_observer, cut_short_observer,
                      std::move(file_name));
  if (!session.Open()) return;
  if (!session.ReadHeader()) {
    session.CloseUnread();
    return;
  }
  if (session.ShowFirstFrame()) {
    do {
      if (!session.ShowNextFrame()) break;
    } while (session.AdvanceFrameNo());
  }
  session.SeekLoopPos();
  session.CloseInTextMode();
}

// --- FliLoopPlayer -----------------------------------------------------------------------------

FliLoopPlayer::~FliLoopPlayer() { GiveBackFrameDataBuffer(Buffer); }

bool FliLoopPlayer::Init() {
  Buffer = TakeFrameDataBuffer();
  if (Buffer == nullptr) return false;
  UseFileSpeed();
  return true;
}

void FliLoopPlayer::Done() { GiveBackFrameDataBuffer(Buffer); }

void FliLoopPlayer::SetSpeed(uint16_t jiffies) { Delay = JiffiesToUnits(jiffies); }

void FliLoopPlayer::UseFileSpeed() { Delay = -1; }

void FliLoopPlayer::Play(std::string file_name) {
  PlaySession session(Buffer, Delay, AnimFile, frame_observer, cut_short_observer,
                      std::move(file_name));
  if (!session.Open()) return;
  if (!session.ReadHeader()) {
    session.CloseUnread();
    return;
  }
  if (session.ShowFirstFrame()) {
    for (;;) {
      if (!session.ShowNextFrame()) {
        session.SeekLoopPos();
        break;
      }
      // At the end of a pass the key is not asked for here but below, before the restart.
      if (session.AdvanceFrameNo() && !console::KeyWaiting()) continue;
      session.SeekLoopPos();
      if (console::KeyWaiting()) break;
      session.RestartPass();
    }
  } else {
    session.SeekLoopPos();
  }
  session.CloseInTextMode();
}

}  // namespace playback
