// The small PC that pelvano runs on: only the parts, and only the behaviour, that the system uses.
//
// The system's code talks to "the machine" through Pc(): ports, video memory, the BIOS services it
// calls, the processor flags, the heap and the BIOS keyboard buffer. A host (headless, terminal or
// window) shows the machine to a person and feeds its keyboard; it gets its turns inside the
// system's own calls (key tests and reads, timer reads, waits) through Machine::Service().
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace platform {

class Host;

// The console's own state (platform/console.h); it belongs to the machine it writes to.
struct ConsoleState {
  uint8_t text_attr = 0x07;
  bool monochrome = false;                 // writes to B000h instead of B800h
  int pending_scan_code = -1;              // an extended key's scan code still to be read
  bool reading_line = false;               // a line is being typed (hosts may offer a text field)
};

// The file services' state (platform/files.h): the number that IOResult() fetches.
struct FileServiceState {
  int io_result = 0;
};

inline constexpr uint16_t kPortPitChannel0 = 0x40;
inline constexpr uint16_t kPortPitCommand = 0x43;
inline constexpr uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr uint16_t kPortDacData = 0x3C9;

inline constexpr uint16_t kSegmentVga = 0xA000;
inline constexpr uint16_t kSegmentMonoText = 0xB000;
inline constexpr uint16_t kSegmentColourText = 0xB800;

inline constexpr size_t kVgaWindowBytes = 65536;
inline constexpr size_t kTextMemoryBytes = 32768;
inline constexpr size_t kFrameBufferBytes = 64000;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

inline constexpr uint8_t kModeText80x25 = 0x03;
inline constexpr uint8_t kModeMono80x25 = 0x07;
inline constexpr uint8_t kModeGraphics320x200 = 0x13;
// What VideoMode() says while a VESA linear frame buffer mode is set.
inline constexpr uint8_t kModeLinearGraphics = 0x7F;
inline constexpr int kLinearModeMaxSide = 4096;

inline constexpr uint8_t kDisplayVgaColour = 0x08;  // display combination code: VGA, analog colour

// Ticks the BIOS counts from midnight to midnight (1800B0h).
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// What a DOS machine with 640 KB leaves a program of this size as free heap.
inline constexpr int32_t kDefaultHeapFree = 550000;

enum class Cpu { Intel8086, Intel286OrLater };

// Why the host is given a turn; the headless host delivers scripted keys by it.
enum class TurnReason { KeyTest, KeyWait, TimerRead, Delay, Present };

struct KeyPress {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan_code = 0;
  bool operator==(const KeyPress&) const = default;
};

using DacPalette = std::array<std::array<uint8_t, 3>, 256>;

// The picture of a graphics mode: one palette index a pixel, row by row, and the shape a monitor
// gives it: mode 13h's 320 x 200 fill a 4:3 screen, a linear frame buffer's pixels are square.
struct PictureView {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int aspect_width = 4;
  int aspect_height = 3;
};

class Machine {
 public:
  Machine(std::unique_ptr<Clock> clock, Host* host);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- I/O ports: PIT 40h/43h, VGA DAC 3C8h/3C9h. Other ports are ignored / read FFh.
  void Out(uint16_t port, uint8_t value);
  uint8_t In(uint16_t port);

  // --- Memory. A000h: the 64 KiB VGA window (the frame buffer is its first 64,000 bytes);
  // B800h and B000h: 32 KiB of text memory each, cells of (character, attribute) bytes.
  // Handing out memory to write counts as a change of video memory (see video_memory_writes());
  // hosts read through the const forms, which do not.
  std::span<uint8_t> Segment(uint16_t segment);  // one of the three segments above
  uint8_t* FrameBuffer() { return ++video_memory_writes_, vga_.data(); }
  uint8_t* ColourText() { return ++video_memory_writes_, colour_text_.data(); }
  uint8_t* MonoText() { return ++video_memory_writes_, mono_text_.data(); }
  const uint8_t* FrameBuffer() const { return vga_.data(); }
  const uint8_t* ColourText() const { return colour_text_.data(); }
  const uint8_t* MonoText() const { return mono_text_.data(); }
  uint16_t TextCell(bool colour, int index) const;
  void SetTextCell(bool colour, int index, uint16_t cell);

  // --- BIOS video (int 10h).
  // Function 00h: clears memory as a PC does (unless bit 7 of `mode` asks to keep it), and loads
  // the DAC with the VGA BIOS's default palette for the mode: mode 13h all 256 entries, mode 03h
  // the 64 EGA colours (the rest as they were).
  void SetVideoMode(uint8_t mode);
  uint8_t VideoMode() const { return video_mode_; }
  // Function 1Ah/00h: returns the active-display code, or `preset` when the BIOS does not know the
  // function (as an older BIOS leaves the register untouched).
  uint8_t ReadDisplayCombination(uint8_t preset);
  int display_code_reads() const { return display_code_reads_; }
  // VESA BIOS extension (int 10h function 4Fh), as far as FLC playback uses it. Function 02h: a
  // linear frame buffer of 1 x 1 to 4096 x 4096 pixels of 256 colours, cleared, the DAC loaded
  // as for mode 13h (false, and nothing changed, for other sizes); function 08h: the DAC's
  // width, 6 or 8 bits, each entry kept at the colour it shows. A mode set through function 00h
  // ends both.
  bool SetLinearMode(int width, int height);
  bool SetDacWidth(int bits);
  int DacWidth() const { return dac_width_; }
  uint8_t* LinearFrameBuffer() { return ++video_memory_writes_, linear_.data(); }
  // The current graphics mode's picture (mode 13h: the first 64,000 bytes at A000h), or nullopt
  // in a text mode.
  std::optional<PictureView> Picture() const;
  // The 8-bit colour the display shows for DAC entry `index`: a 6-bit DAC shows the low 6 bits
  // of each component widened (((v AND 63) x 255 + 31) / 63), an 8-bit DAC the value itself.
  std::array<uint8_t, 3> ShownColour(uint8_t index) const;
  DacPalette ShownColours() const;  // all 256 of them
  // BIOS cursor (0-based); the console keeps it, hosts show it.
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = true;

  // --- BIOS time of day (int 1Ah function 00h): ticks since midnight.
  uint32_t ReadTickCount();
  bool midnight_passed = false;  // the flag the service returns; kept for completeness

  // --- Processor.
  uint16_t ReadFlags() const;
  void WriteFlags(uint16_t flags);
  void MaskInterrupts();
  void UnmaskInterrupts();
  bool InterruptsMasked() const { return interrupts_masked_; }

  // --- Heap: one free total; blocks are real memory.
  int32_t HeapFree() const { return heap_free_; }
  uint8_t* HeapTake(size_t bytes);  // nullptr when the free total is short
  void HeapGiveBack(uint8_t* block, size_t bytes);
  int blocks_taken() const { return blocks_taken_; }

  // --- BIOS keyboard buffer (15 keys, as the BIOS keeps them; a key beyond that is dropped).
  bool PushKey(KeyPress key);  // the host's side
  bool KeyAvailable() const { return !keys_.empty(); }
  // Both give an empty KeyPress when the buffer is empty.
  KeyPress PeekKey() const { return keys_.empty() ? KeyPress{} : keys_.front(); }
  KeyPress PopKey();
  void ClearKeys() { keys_.clear(); }
  // Direct play acts on every key pressed, however quickly they come: the buffer then holds up
  // to kKeptKeys rather than the BIOS's 15.
  static constexpr size_t kKeptKeys = 4096;
  void KeepEveryKey(bool on) { keep_every_key_ = on; }
  void SignalBreak() { break_pending_ = true; }  // Ctrl-Break, from the host
  bool BreakPending() const { return break_pending_; }
  void ClearBreak() { break_pending_ = false; }

  // --- The host's turn. Does nothing while interrupts are masked.
  void Service(TurnReason reason);
  // Called after a host's turn that leaves a key (or Ctrl-Break) waiting, while set: direct play
  // watches the keys during a playback that never looks at them, and ends it by throwing.
  std::function<void(Machine&)> key_watch;
  // A wait of the system (console delay): services the host until `clocks` have passed.
  void Wait(uint64_t clocks);
  // A busy wait's word that what it waits for cannot come within `clocks` input clocks of the
  // timer reading it last took (the tick count, then channel 0's latched count): until then the
  // host may keep the processor (input still wakes it), rather than be woken every time the
  // reading changes. What the wait reads is not touched; a word about a reading whose tick
  // count and count were taken on either side of a tick is not taken, and a midnight on the way
  // still ends the idle, as the wait looks out for it.
  void ExpectTimerWait(uint64_t clocks);

  ConsoleState console;
  FileServiceState files;

  // --- State that hosts and tests read.
  const DacPalette& Dac() const { return dac_; }
  // Change counters, so that a host tells whether the screen changed without comparing memory:
  // each grows whenever what it counts may have changed (a host compares them for equality only).
  uint32_t dac_writes() const { return dac_writes_; }  // grows with every component written
  // Grows with every text cell set, every mode set, and every time memory is handed out to write
  // (FrameBuffer(), ColourText(), MonoText(), Segment()): the system writes through those at
  // once, and the frame decoder with interrupts masked, so no host turn sees a write half done.
  uint32_t video_memory_writes() const { return video_memory_writes_; }
  // A playback's word that the picture now in video memory has no frame time of its own (a
  // speed of 0): a screen host shows it for a whole refresh before what replaces it, so that no
  // frame goes unseen. It holds for this picture only: any later change of video memory or the
  // DAC ends it. A picture with a frame time, however short, is never held: what falls due
  // within one refresh is applied, and the screen shows the newest of it.
  void MarkPictureStandsForRefresh() { marked_picture_ = {video_memory_writes_, dac_writes_}; }
  bool PictureStandsForRefresh() const {
    return marked_picture_ == std::pair(video_memory_writes_, dac_writes_);
  }
  Clock& clock() { return *clock_; }
  Host* host() const { return host_; }
  void set_host(Host* host) { host_ = host; }

  // --- Configuration (tests, and the programs' start-up).
  void SetCpu(Cpu cpu) { cpu_ = cpu; }
  void SetDisplayCode(std::optional<uint8_t> code) { display_code_ = code; }  // nullopt: unknown fn
  void SetHeapFree(int32_t bytes) { heap_free_ = bytes; }
  void SetTickCount(uint32_t ticks);  // ticks since midnight, now
  void SetTickCountFromLocalTime();

  // Timer channel 0 as programmed (for tests).
  uint8_t timer_mode() const { return pit_mode_; }
  uint32_t timer_reload() const { return pit_reload_; }

 private:
  uint32_t PitCountNow() const;  // the counter value now, 1..reload (reload 65536 reads as 0)
  uint64_t TicksSinceStart() const;
  void MaybeIdleBetweenPolls();
  uint64_t ClocksUntilTimerReadingChanges() const;
  uint64_t ClocksUntilMidnight() const;
  int64_t TickTotal() const;  // ticks since midnight, before the wrap at the day's end
  template <size_t kEntries>
  void LoadDac(const std::array<std::array<uint8_t, 3>, kEntries>& entries);

  std::unique_ptr<Clock> clock_;
  Host* host_ = nullptr;

  std::array<uint8_t, kVgaWindowBytes> vga_{};
  std::array<uint8_t, kTextMemoryBytes> colour_text_{};
  std::array<uint8_t, kTextMemoryBytes> mono_text_{};
  uint8_t video_mode_ = kModeText80x25;
  uint32_t video_memory_writes_ = 0;
  std::optional<std::pair<uint32_t, uint32_t>> marked_picture_;  // the change counters then
  std::optional<uint8_t> display_code_ = kDisplayVgaColour;
  int display_code_reads_ = 0;

  DacPalette dac_{};
  int dac_width_ = 6;
  std::vector<uint8_t> linear_;
  int linear_width_ = 0;
  int linear_height_ = 0;
  uint8_t dac_write_index_ = 0;
  uint8_t dac_component_ = 0;
  uint32_t dac_writes_ = 0;

  // PIT channel 0.
  uint8_t pit_mode_ = 3;  // the BIOS sets up a square wave
  uint32_t pit_reload_ = 65536;
  uint64_t pit_started_at_ = 0;   // the clock when the current count began
  int64_t ticks_at_start_ = 0;    // ticks since midnight when the current count began
  bool pit_write_high_next_ = false;
  uint16_t pit_pending_reload_ = 0;
  std::optional<uint16_t> pit_latch_;
  bool pit_read_high_next_ = false;

  uint64_t last_tick_read_at_ = 0;
  int64_t last_tick_read_ticks_ = 0;  // the tick count that read returned, before the day wrap
  uint64_t last_latch_at_ = 0;
  bool last_latch_in_other_tick_ = false;  // than the tick count read before it
  uint64_t timer_wait_ends_at_ = 0;        // see ExpectTimerWait()

  Cpu cpu_ = Cpu::Intel286OrLater;
  uint16_t flags_ = 0x0202;
  bool interrupts_masked_ = false;

  int32_t heap_free_ = kDefaultHeapFree;
  int blocks_taken_ = 0;

  std::deque<KeyPress> keys_;
  bool keep_every_key_ = false;
  bool break_pending_ = false;
};

// The machine the system runs on. Exactly one is installed at a time.
Machine& Pc();
Machine* InstalledMachine();  // nullptr when none is installed
void InstallMachine(Machine* machine);

}  // namespace platform
