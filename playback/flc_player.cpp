#include "playback/flc_player.h"

#include <algorithm>
#include <array>

#include "platform/console.h"
#include "platform/machine.h"
#include "playback/flc_frame_decoder.h"

namespace playback {
namespace {

// The largest read the file services take at once.
constexpr size_t kReadPiece = 0xFFFF;
// Within a tick a reading may come up to 255 units below the one before (the last input clocks
// of a period read fraction 0).
constexpr int64_t kUnitsPerTick = 256;

}  // namespace

bool IsFlcFile(const std::string& file_name) {
  // Through the file services, which open only regular files and never wait on one.
  dos::UntypedFile file;
  file.Assign(file_name);
  file.Reset(dos::IoCheck::Off);
  if (dos::IOResult() != 0) return false;
  std::array<uint8_t, 6> start{};
  file.BlockRead(start.data(), static_cast<uint16_t>(start.size()), dos::IoCheck::Off);
  const bool read = dos::IOResult() == 0;
  file.Close(dos::IoCheck::Off);
  dos::IOResult();
  return read && ReadU16(start.data() + 4) == kFlcMagic;
}

// Unchecked: a file cut short ends its playback, not the program.
bool FlcPlayer::ReadExactly(uint8_t* into, size_t count) { return ReadUpTo(into, count) == count; }

size_t FlcPlayer::ReadUpTo(uint8_t* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t piece = std::min(count - done, kReadPiece);
    uint16_t got = 0;
    file_.BlockRead(into + done, static_cast<uint16_t>(piece), got, dos::IoCheck::Off);
    if (dos::IOResult() != 0) return done;
    done += got;
    position_ += got;
    if (got < piece) break;
  }
  return done;
}

bool FlcPlayer::CutShort() {
  if (cut_short_observer) cut_short_observer(record_number_ + 1);
  return false;
}

void FlcPlayer::SkipTo(uint64_t position) {
  position_ = position;
  file_.Seek(static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX)), dos::IoCheck::Off);
}

int32_t FlcPlayer::NextFrameUnits() {
  return TimelineUnits(jiffies_ ? JiffiesToUnits(*jiffies_) : frame_times_.NextUnits());
}

bool FlcPlayer::ShowNextRecord() {
  for (;;) {
    std::array<uint8_t, FlcRecordHeader::kBytes> bytes{};
    const uint64_t record_at = position_;
    if (!ReadExactly(bytes.data(), bytes.size())) return CutShort();
    const FlcRecordHeader record = FlcRecordHeader::FromBytes(bytes);
    // A size below the header's own would step backwards or stand still.
    if (record.Size < FlcRecordHeader::kBytes) return false;
    if (record.Type != kRecordFrame) {
      SkipTo(record_at + record.Size);
      continue;
    }
    // Grown as the bytes arrive, so that a stated size far beyond the file's end costs no more
    // memory than the file holds before the read comes short.
    const size_t data_size = record.Size - FlcRecordHeader::kBytes;
    data_.clear();
    for (size_t done = 0; done < data_size;) {
      const size_t piece = std::min(data_size - done, kReadPiece);
      data_.resize(done + piece);
      const size_t got = ReadUpTo(data_.data() + done, piece);
      done += got;
      if (got == piece) continue;
      // A record that lacks only the padding after its chunks is shown; the file then ends at
      // the next record.
      data_.resize(done);
      if (!FlcFrameChunksWhole(data_, record.ChunkCount, picture_.width, picture_.height)) {
        return CutShort();
      }
      break;
    }
    // Taken afresh for each frame, so that the machine counts the change and a screen host shows it.
    platform::Machine& pc = platform::Pc();
    picture_.pixels = pc.VideoMode() == platform::kModeGraphics320x200 ? pc.FrameBuffer()
                                                                        : pc.LinearFrameBuffer();
    DecodeFlcFrame(data_, record.ChunkCount, picture_);
    ++record_number_;
    if (frame_observer) frame_observer(record_number_);
    return true;
  }
}

FlcPlayer::Outcome FlcPlayer::Play(const std::string& file_name, bool loop) {
  file_.Assign(file_name);
  file_.Reset(dos::IoCheck::Off);
  if (dos::IOResult() != 0) return Outcome::NotOpened;
  position_ = 0;
  record_number_ = 0;
  std::array<uint8_t, FlcHeader::kBytes> bytes{};
  // A file shorter than its header is no animation to play.
  const bool header_read = ReadExactly(bytes.data(), bytes.size());
  header_ = FlcHeader::FromBytes(bytes);
  if (!header_read || header_.Magic != kFlcMagic) {
    file_.Close(dos::IoCheck::Off);
    return Outcome::NotFlc;
  }
  if (auto refusal = header_.Refusal()) {
    refusal_ = *refusal;
    file_.Close(dos::IoCheck::Off);
    return Outcome::Refused;
  }

  platform::Machine& pc = platform::Pc();
  if (header_.Width == 320 && header_.Height == 200) {
    pc.SetVideoMode(platform::kModeGraphics320x200);
    picture_ = {pc.FrameBuffer(), 320, 200};
  } else {
    pc.SetLinearMode(header_.Width, header_.Height);
    picture_ = {pc.LinearFrameBuffer(), header_.Width, header_.Height};
  }
  pc.SetDacWidth(8);
  frame_times_ = MillisecondFrameTimes(header_.SpeedMs);
  ProgramTimer();

  SkipTo(header_.FirstFrameAt());
  if (ShowNextRecord()) {
    const uint64_t frame_two_at = header_.FrameTwoOffset != 0 ? header_.FrameTwoOffset : position_;
    uint16_t frame_no = 1;
    // Each record falls due at its time on the file's timeline: frame 1 now, every later one a
    // frame time after the one before. Once, the playback ends as the ring frame falls due.
    int32_t deadline = TimerNow();
    for (;;) {
      const int32_t taken_at = TimerNow();
      const int32_t units = NextFrameUnits();
      // A frame counts its time from the deadline before it, not from when the wait saw that
      // pass (a unit or so later, and later still after a slow turn of the host): so the pace
      // over many frames is the file's to the unit. A frame late by its own time or more is not
      // made up for: its time counts from now.
      const int64_t late = int64_t{taken_at} - deadline;
      const bool on_time = late > -kUnitsPerTick && late < units;
      deadline = (on_time ? deadline : taken_at) + units;
      WaitPastDeadline(deadline, taken_at);
      if (loop && console::KeyWaiting()) break;
      if (!ShowNextRecord()) break;
      ++frame_no;
      const bool pass_goes_on = frame_no != 0 && frame_no <= header_.FrameCount;
      if (pass_goes_on) continue;
      if (!loop) break;
      SkipTo(frame_two_at);
      frame_no = 1;
    }
  }
  pc.SetVideoMode(platform::kModeText80x25);
  file_.Close(dos::IoCheck::Off);
  return Outcome::Played;
}

}  // namespace playback
