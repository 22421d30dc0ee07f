// Turns the bytes a terminal sends for typed keys into the PC's BIOS keys (character and scan
// code): escape sequences for the cursor and function keys in the forms terminals commonly send,
// Esc on its own, control keys, and UTF-8 text mapped back to code page 437.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace platform {

// One thing the keyboard did: a key for the BIOS buffer, Ctrl-Break, or Ctrl-Z (the terminal's
// suspend key, which stops the program as in any full-screen terminal program).
struct KeyInput {
  enum class Kind { Key, Break, Suspend };
  Kind kind = Kind::Key;
  KeyPress key;
  bool operator==(const KeyInput&) const = default;
};

class KeyDecoder {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~KeyDecoder() = default;
  // Bytes read from the terminal at `now`; every key they complete is appended to `out`. A
  // sequence cut off at the end of `bytes` waits for the next call or for Expire.
  virtual void Feed(std::string_view bytes, TimePoint now, std::vector<KeyInput>& out) = 0;
  // No more bytes came: what waits past its time is decided (an Esc alone is the Esc key).
  virtual void Expire(TimePoint now, std::vector<KeyInput>& out) = 0;
  // When Expire has something to decide; nullopt when nothing waits.
  virtual std::optional<TimePoint> Deadline() const = 0;
};

// The decoder for xterm-compatible terminals (xterm, tmux, screen, rxvt, the Linux console, VTE),
// with room for the terminal's own key strings from terminfo.
class XtermKeyDecoder final : public KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence. A terminal sends a sequence in one write, so
  // its bytes arrive together; this only has to bridge a split read.
  static constexpr std::chrono::milliseconds kEscapeWait{25};

  // A key string the terminal's description names (terminfo), tried before the built-in forms.
  void AddSequence(std::string bytes, KeyPress key);

  void Feed(std::string_view bytes, TimePoint now, std::vector<KeyInput>& out) override;
  void Expire(TimePoint now, std::vector<KeyInput>& out) override;
  std::optional<TimePoint> Deadline() const override;

 private:
  enum class Match { Complete, NeedMore, None };
  // Decodes from the front of pending_; returns false when the front must wait for more bytes.
  // `waited_out`: no more bytes will come for the front, which is decided on what is there.
  bool DecodeFront(std::vector<KeyInput>& out, bool waited_out = false);
  Match MatchEscape(size_t& length, std::optional<KeyPress>& key, bool waited_out) const;
  Match MatchUtf8(size_t& length, std::optional<KeyPress>& key) const;

  struct Sequence {
    std::string bytes;
    KeyPress key;
  };
  std::vector<Sequence> extra_;
  std::string pending_;
  TimePoint pending_since_{};
};

// The key a single byte from the terminal stands for (printable ASCII and control characters);
// nullopt for Esc, bytes of 80h and above, Ctrl-C (which is Ctrl-Break) and Ctrl-Z (suspend).
std::optional<KeyPress> KeyOfByte(uint8_t byte);

}  // namespace platform
