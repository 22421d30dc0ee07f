#include "platform/machine.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "platform/host.h"
#include "platform/vga_bios_palettes.h"

namespace platform {

namespace {
Machine* g_machine = nullptr;

// Below this gap between two tick reads the system is polling in a busy wait.
constexpr uint64_t kPollingGapClocks = ClocksFromMs(1);
// A timer unit: what the system reads of the count is its high byte.
constexpr uint64_t kClocksPerTimerUnit = 256;

// The 8-bit value a 6-bit DAC shows for component `value`.
constexpr uint8_t ShownSixBitComponent(uint8_t value) {
  return static_cast<uint8_t>(((value & 63) * 255 + 31) / 63);
}
}  // namespace

Machine& Pc() { return *g_machine; }
Machine* InstalledMachine() { return g_machine; }
void InstallMachine(Machine* machine) { g_machine = machine; }

void Host::Idle(std::chrono::microseconds at_most) { std::this_thread::sleep_for(at_most); }

Machine::Machine(std::unique_ptr<Clock> clock, Host* host) : clock_(std::move(clock)), host_(host) {
  pit_started_at_ = clock_->Now();
  for (size_t i = 0; i < colour_text_.size(); i += 2) {
    colour_text_[i] = 0x20;
    colour_text_[i + 1] = 0x07;
    mono_text_[i] = 0x20;
    mono_text_[i + 1] = 0x07;
  }
}

Machine::~Machine() {
  if (g_machine == this) g_machine = nullptr;
}

// --- Ports -------------------------------------------------------------------------------------

void Machine::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case kPortDacWriteIndex:
      dac_write_index_ = value;
      dac_component_ = 0;
      break;
    case kPortDacData:
      dac_[dac_write_index_][dac_component_] = value;  // kept as written; the VGA shows 6 bits
      ++dac_writes_;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;  // wraps 255 -> 0
      }
      break;
    case kPortPitCommand: {
      if ((value >> 6) != 0) break;  // only channel 0 is modelled
      const uint8_t access = (value >> 4) & 3;
      if (access == 0) {  // counter latch command
        clock_->Poll();
        last_latch_at_ = clock_->Now();
        last_latch_in_other_tick_ = TickTotal() != last_tick_read_ticks_;
        if (!pit_latch_) {
          pit_latch_ = static_cast<uint16_t>(PitCountNow());
          pit_read_high_next_ = false;
        }
        break;
      }
      uint8_t mode = (value >> 1) & 7;
      if (mode >= 6) mode -= 4;  // modes 6 and 7 are 2 and 3
      pit_mode_ = mode;
      pit_write_high_next_ = false;
      pit_latch_.reset();
      pit_read_high_next_ = false;
      break;
    }
    case kPortPitChannel0:
      if (!pit_write_high_next_) {
        pit_pending_reload_ = value;
        pit_write_high_next_ = true;
      } else {
        // A new count starts now: keep the tick count where it stands, restart the period.
        const uint64_t now = clock_->Now();
        ticks_at_start_ += static_cast<int64_t>(TicksSinceStart());
        pit_started_at_ = now;
        const uint16_t reload = static_cast<uint16_t>(pit_pending_reload_ | (value << 8));
        pit_reload_ = reload == 0 ? 65536u : reload;
        pit_write_high_next_ = false;
        timer_wait_ends_at_ = 0;  // a word given about the old count says nothing of this one
      }
      break;
    default:
      break;
  }
}

uint8_t Machine::In(uint16_t port) {
  if (port != kPortPitChannel0) return 0xFF;
  const uint16_t count = pit_latch_ ? *pit_latch_ : static_cast<uint16_t>(PitCountNow());
  if (!pit_read_high_next_) {
    pit_read_high_next_ = true;
    return static_cast<uint8_t>(count & 0xFF);
  }
  pit_read_high_next_ = false;
  pit_latch_.reset();
  return static_cast<uint8_t>(count >> 8);
}

uint32_t Machine::PitCountNow() const {
  const uint64_t elapsed = clock_->Now() - pit_started_at_;
  if (pit_mode_ == 3) {  // square wave: the count falls by two, twice per period
    const uint64_t half = std::max<uint64_t>(pit_reload_ / 2, 1);
    return static_cast<uint32_t>(pit_reload_ - 2 * (elapsed % half));
  }
  return static_cast<uint32_t>(pit_reload_ - elapsed % pit_reload_);
}

uint64_t Machine::TicksSinceStart() const {
  return (clock_->Now() - pit_started_at_) / pit_reload_;
}

// --- Memory ------------------------------------------------------------------------------------

std::span<uint8_t> Machine::Segment(uint16_t segment) {
  ++video_memory_writes_;
  switch (segment) {
    case kSegmentVga:
      return vga_;
    case kSegmentColourText:
      return colour_text_;
    case kSegmentMonoText:
      return mono_text_;
    default:
      return {};
  }
}

uint16_t Machine::TextCell(bool colour, int index) const {
  const auto& mem = colour ? colour_text_ : mono_text_;
  const size_t at = static_cast<size_t>(index) * 2 % mem.size();
  return static_cast<uint16_t>(mem[at] | (mem[at + 1] << 8));
}

void Machine::SetTextCell(bool colour, int index, uint16_t cell) {
  auto& mem = colour ? colour_text_ : mono_text_;
  const size_t at = static_cast<size_t>(index) * 2 % mem.size();
  ++video_memory_writes_;
  mem[at] = static_cast<uint8_t>(cell & 0xFF);
  mem[at + 1] = static_cast<uint8_t>(cell >> 8);
}

// --- BIOS video --------------------------------------------------------------------------------

void Machine::SetVideoMode(uint8_t mode) {
  const uint8_t number = mode & 0x7F;  // bit 7 asks to keep memory
  const bool clear = (mode & 0x80) == 0;
  video_mode_ = number;
  ++video_memory_writes_;
  dac_width_ = 6;
  linear_ = {};
  linear_width_ = linear_height_ = 0;
  if (number == kModeGraphics320x200) {
    if (clear) vga_.fill(0);
    LoadDac(VgaDefaultPalette());
  } else if (number <= kModeText80x25 || number == kModeMono80x25) {
    if (number == kModeText80x25) LoadDac(VgaTextPalette());
    auto& mem = number == kModeMono80x25 ? mono_text_ : colour_text_;
    if (clear) {
      for (size_t i = 0; i < mem.size(); i += 2) {
        mem[i] = 0x20;
        mem[i + 1] = 0x07;
      }
    }
    cursor_column = 0;
    cursor_row = 0;
  }
}

bool Machine::SetLinearMode(int width, int height) {
  if (width < 1 || height < 1 || width > kLinearModeMaxSide || height > kLinearModeMaxSide) {
    return false;
  }
  video_mode_ = kModeLinearGraphics;
  ++video_memory_writes_;
  dac_width_ = 6;
  linear_width_ = width;
  linear_height_ = height;
  linear_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  LoadDac(VgaDefaultPalette());  // as a VESA BIOS does for its 256-colour modes
  return true;
}

// As the BIOS loads it, through the ports: the write index ends after the last entry.
template <size_t kEntries>
void Machine::LoadDac(const std::array<std::array<uint8_t, 3>, kEntries>& entries) {
  Out(kPortDacWriteIndex, 0);
  for (const auto& entry : entries) {
    for (const uint8_t component : entry) Out(kPortDacData, component);
  }
}

bool Machine::SetDacWidth(int bits) {
  if (bits != 6 && bits != 8) return false;
  // What the DAC holds is then read the other way; each entry is carried over so that it shows
  // the colour it showed (a VESA BIOS leaves the contents to the program, which sets them anew).
  if (bits != dac_width_) {
    for (auto& entry : dac_) {
      for (uint8_t& c : entry) {
        c = bits == 8 ? ShownSixBitComponent(c) : static_cast<uint8_t>(c >> 2);
      }
    }
  }
  dac_width_ = bits;
  ++dac_writes_;  // the colours shown change as a write to the DAC changes them
  return true;
}

std::optional<PictureView> Machine::Picture() const {
  if (video_mode_ == kModeGraphics320x200) return PictureView{vga_.data(), 320, 200};
  if (video_mode_ == kModeLinearGraphics) {
    return PictureView{linear_.data(), linear_width_, linear_height_, linear_width_,
                       linear_height_};
  }
  return std::nullopt;
}

std::array<uint8_t, 3> Machine::ShownColour(uint8_t index) const {
  std::array<uint8_t, 3> colour = dac_[index];
  if (dac_width_ == 6) {
    for (uint8_t& c : colour) c = ShownSixBitComponent(c);
  }
  return colour;
}

DacPalette Machine::ShownColours() const {
  if (dac_width_ != 6) return dac_;
  // Each of the 64 values a 6-bit component shows, looked up: fli2png and the window convert
  // the whole DAC whenever it changes, and the arithmetic per component showed in their time.
  static constexpr std::array<uint8_t, 64> kShown = [] {
    std::array<uint8_t, 64> shown{};
    for (uint8_t v = 0; v < 64; ++v) shown[v] = ShownSixBitComponent(v);
    return shown;
  }();
  DacPalette colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    for (size_t c = 0; c < 3; ++c) colours[i][c] = kShown[dac_[i][c] & 63];
  }
  return colours;
}

uint8_t Machine::ReadDisplayCombination(uint8_t preset) {
  ++display_code_reads_;
  return display_code_.value_or(preset);
}

// --- BIOS time of day --------------------------------------------------------------------------

uint32_t Machine::ReadTickCount() {
  Service(TurnReason::TimerRead);
  MaybeIdleBetweenPolls();
  clock_->Poll();
  last_tick_read_at_ = clock_->Now();
  const int64_t total = TickTotal();
  last_tick_read_ticks_ = total;
  const int64_t day = kTicksPerDay;
  return static_cast<uint32_t>(((total % day) + day) % day);
}

// In a busy wait, every poll before the timer's reading next changes would read what the last
// one read: the host may have the processor until then, or, where the wait has said when it can
// end at the earliest, until that moment. Each deadline is still seen at the first poll that can
// see it.
void Machine::MaybeIdleBetweenPolls() {
  if (clock_->IsVirtual() || host_ == nullptr || interrupts_masked_) return;
  const uint64_t now = clock_->Now();
  if (now < timer_wait_ends_at_) {
    host_->Idle(std::chrono::microseconds((timer_wait_ends_at_ - now) * 1'000'000 / kTimerInputHz));
    return;
  }
  if (now - last_tick_read_at_ >= kPollingGapClocks) return;
  const uint64_t clocks = ClocksUntilTimerReadingChanges();
  host_->Idle(std::chrono::microseconds(clocks * 1'000'000 / kTimerInputHz));
}

void Machine::ExpectTimerWait(uint64_t clocks) {
  if (last_latch_in_other_tick_ || last_latch_at_ < last_tick_read_at_) return;
  const uint64_t midnight = clock_->Now() + ClocksUntilMidnight();
  timer_wait_ends_at_ = std::min(last_latch_at_ + clocks, midnight);
}

int64_t Machine::TickTotal() const {
  return ticks_at_start_ + static_cast<int64_t>(TicksSinceStart());
}

// Until the tick count next starts again from 0.
uint64_t Machine::ClocksUntilMidnight() const {
  const uint64_t elapsed = clock_->Now() - pit_started_at_;
  const int64_t day = kTicksPerDay;
  const int64_t total = TickTotal();
  const auto ticks_today = static_cast<uint64_t>(((total % day) + day) % day);
  const uint64_t whole_ticks_left = kTicksPerDay - 1 - ticks_today;
  return whole_ticks_left * pit_reload_ + (pit_reload_ - elapsed % pit_reload_);
}

// Until the tick count or the high byte of channel 0's count next changes (rounded down).
uint64_t Machine::ClocksUntilTimerReadingChanges() const {
  const uint64_t elapsed = clock_->Now() - pit_started_at_;
  const uint64_t until_tick = pit_reload_ - elapsed % pit_reload_;
  const uint32_t count = PitCountNow();
  // The high byte drops when the count goes below the multiple of 256 it stands on or above;
  // in square-wave mode the count falls by two a clock.
  uint64_t until_high_byte = count % kClocksPerTimerUnit + 1;
  if (pit_mode_ == 3) until_high_byte = (until_high_byte + 1) / 2;
  return std::min(until_tick, until_high_byte);
}

void Machine::SetTickCount(uint32_t ticks) {
  ticks_at_start_ = static_cast<int64_t>(ticks) - static_cast<int64_t>(TicksSinceStart());
}

void Machine::SetTickCountFromLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 +
                           local.tm_sec;
  SetTickCount(static_cast<uint32_t>(seconds * kTimerInputHz / 65536 % kTicksPerDay));
}

// --- Processor ---------------------------------------------------------------------------------

uint16_t Machine::ReadFlags() const {
  uint16_t flags = static_cast<uint16_t>(flags_ | 0x0002);
  if (cpu_ == Cpu::Intel8086) flags |= 0xF000;  // an 8086/80186 always shows bits 12-15 set
  return flags;
}

void Machine::WriteFlags(uint16_t flags) { flags_ = flags; }

void Machine::MaskInterrupts() { interrupts_masked_ = true; }
void Machine::UnmaskInterrupts() { interrupts_masked_ = false; }

// --- Heap --------------------------------------------------------------------------------------

uint8_t* Machine::HeapTake(size_t bytes) {
  if (heap_free_ < 0 || static_cast<size_t>(heap_free_) < bytes) return nullptr;
  heap_free_ -= static_cast<int32_t>(bytes);
  ++blocks_taken_;
  return new uint8_t[bytes]();
}

void Machine::HeapGiveBack(uint8_t* block, size_t bytes) {
  if (block == nullptr) return;
  delete[] block;
  heap_free_ += static_cast<int32_t>(bytes);
  --blocks_taken_;
}

// --- Keyboard ----------------------------------------------------------------------------------

bool Machine::PushKey(KeyPress key) {
  if (keys_.size() >= (keep_every_key_ ? kKeptKeys : 15)) return false;
  keys_.push_back(key);
  // What a wait said about its time held while no key came: a waiter that takes this key may
  // change the screen, which is shown at its next timer reading, not after the old wait's end.
  timer_wait_ends_at_ = 0;
  return true;
}

KeyPress Machine::PopKey() {
  if (keys_.empty()) return {};
  const KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

// --- Host turns --------------------------------------------------------------------------------

void Machine::Service(TurnReason reason) {
  if (host_ == nullptr || interrupts_masked_) return;
  host_->Service(*this, reason);
  if (key_watch && (KeyAvailable() || break_pending_)) key_watch(*this);
}

void Machine::Wait(uint64_t clocks) {
  const uint64_t end = clock_->Now() + clocks;
  for (;;) {
    Service(TurnReason::Delay);
    const uint64_t now = clock_->Now();
    if (now >= end) break;
    clock_->WaitFor(std::min<uint64_t>(end - now, ClocksFromMs(2)));
  }
}

}  // namespace platform
