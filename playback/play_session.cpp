#include "playback/play_session.h"

#include <array>
#include <span>
#include <utility>

#include "platform/machine.h"
#include "playback/frame_clock.h"
#include "playback/frame_decoder.h"

namespace playback {
namespace {

constexpr size_t kMaxFileNameLength = 255;
constexpr int32_t kFrameOneRecordOffset = FliHeader::kBytes + FliFrameHeader::kBytes;

}  // namespace

uint8_t* TakeFrameDataBuffer() {
  platform::Machine& pc = platform::Pc();
  if (pc.HeapFree() < static_cast<int32_t>(kFrameBufferBytes)) return nullptr;
  return pc.HeapTake(kFrameBufferBytes);
}

void GiveBackFrameDataBuffer(uint8_t*& buffer) {
  if (buffer == nullptr) return;
  platform::Pc().HeapGiveBack(buffer, kFrameBufferBytes);
  buffer = nullptr;
}

std::string BoundedFileName(std::string file_name) {
  if (file_name.size() > kMaxFileNameLength) file_name.resize(kMaxFileNameLength);
  return file_name;
}

PlaySession::PlaySession(uint8_t* buffer, int16_t& delay, dos::UntypedFile& anim_file,
                         const FrameObserver& observer, const CutShortObserver& cut_short_observer,
                         std::string name)
    : file_name(BoundedFileName(std::move(name))),
      buffer_(buffer),
      delay_(delay),
      anim_file_(anim_file),
      observer_(observer),
      cut_short_observer_(cut_short_observer) {}

bool PlaySession::Open() {
  anim_file_.Assign(file_name);
  anim_file_.Reset(dos::IoCheck::Off);
  return dos::IOResult() == 0;
}

// The reads of one playback run unchecked: a file cut short ends its playback, not the program.
bool PlaySession::ReadBlock(void* into, uint16_t count) {
  anim_file_.BlockRead(into, count, dos::IoCheck::Off);
  return dos::IOResult() == 0;
}

bool PlaySession::ReadHeader() {
  std::array<uint8_t, FliHeader::kBytes> bytes{};
  // A file shorter than its header is no animation to play.
  if (!ReadBlock(bytes.data(), FliHeader::kBytes)) return false;
  Header = FliHeader::FromBytes(bytes);
  if (Header.Magic != kFliMagic) return false;
  if (delay_ == -1) delay_ = JiffiesToUnits(Header.Speed);
  return true;
}

bool PlaySession::ReadFrameHeader() {
  std::array<uint8_t, FliFrameHeader::kBytes> bytes{};
  if (!ReadBlock(bytes.data(), FliFrameHeader::kBytes)) return CutShort();
  FrameHeader = FliFrameHeader::FromBytes(bytes);
  DataSize = static_cast<int32_t>(FrameHeader.Size - FliFrameHeader::kBytes);
  return true;
}

bool PlaySession::ReadFrame() {
  const auto count = static_cast<uint16_t>(DataSize & 0xFFFF);
  uint16_t got = 0;
  anim_file_.BlockRead(buffer_, count, got, dos::IoCheck::Off);
  if (dos::IOResult() != 0) return CutShort();
  const std::span<const uint8_t> data(buffer_, got);
  // Part of a record is not shown: the picture stays at the last whole one. A record that lacks
  // only the padding after its chunks (a writer counted a pad byte it never wrote) is shown; the
  // file then ends at the next record.
  if (got < count && !FrameChunksWhole(data, FrameHeader.ChunkCount)) return CutShort();
  DecodeFrame(data, FrameHeader.ChunkCount);
  return true;
}

bool PlaySession::CutShort() {
  if (cut_short_observer_) cut_short_observer_(record_number_ + 1);
  return false;
}

// A record whose data does not fit the buffer (or whose Size is below 16) has no place to go;
// where the next record starts is then anyone's guess, so the playback ends there.
bool PlaySession::FrameFitsBuffer() const {
  return DataSize >= 0 && DataSize <= static_cast<int32_t>(kFrameBufferBytes);
}

void PlaySession::Notify() {
  // A frame that waits for nothing is shown for one refresh by a screen host.
  if (delay_ <= 0) platform::Pc().MarkPictureStandsForRefresh();
  ++record_number_;
  if (observer_) observer_(record_number_);
}

bool PlaySession::ShowFirstFrame() {
  platform::Pc().SetVideoMode(platform::kModeGraphics320x200);
  ProgramTimer();
  if (!ReadFrameHeader()) return false;
  // 32-bit arithmetic that wraps, as the record's own Size does: any Size is a valid input.
  LoopPos = static_cast<int32_t>(static_cast<uint32_t>(DataSize) + kFrameOneRecordOffset);
  if (!FrameFitsBuffer()) return false;
  if (!ReadFrame()) return false;
  FrameNo = 1;
  Notify();
  return true;
}

bool PlaySession::ShowNextFrame() {
  const int32_t taken_at = TimerNow();
  Deadline = taken_at + delay_;
  if (!ReadFrameHeader()) return false;
  if (!FrameFitsBuffer()) return false;
  if (DataSize != 0 && !ReadFrame()) return false;
  Notify();
  WaitPastDeadline(Deadline, taken_at);
  return true;
}

bool PlaySession::AdvanceFrameNo() {
  ++FrameNo;
  return FrameNo != 0 && FrameNo <= Header.FrameCount;
}

void PlaySession::SeekLoopPos() { anim_file_.Seek(LoopPos, dos::IoCheck::Off); }

void PlaySession::CloseInTextMode() {
  platform::Pc().SetVideoMode(platform::kModeText80x25);
  anim_file_.Close(dos::IoCheck::Off);
}

void PlaySession::CloseUnread() { anim_file_.Close(dos::IoCheck::Off); }

}  // namespace playback
