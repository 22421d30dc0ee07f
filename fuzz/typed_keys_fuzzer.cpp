// The terminal's key decoder on keys as terminals send them: the input picks keys from a table of
// what xterm, rxvt, tmux and the Linux console send for them, and how their bytes arrive (in one
// read with their neighbours, or split in two with a pause shorter than the Esc wait between the
// parts, and how long the terminal was quiet before each). Every key must come out as itself, in
// order, and nothing may wait afterwards: however the reads split them, no key is lost, doubled or
// changed, and replies to queries make none.
//
// Input: one byte of set-up (bit 0: the terminal's key strings of an xterm description, which agree
// with the forms built in), then two bytes per key: its place in the table, and how it arrives
// (bits 0-3: where its bytes are split, 0 for not at all; bits 4-5: the pause between the parts;
// bits 6-7: the pause before it, 0 for none, which puts it in the read before).
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/key_decoder_driver.h"
#include "platform/hosts/terminal/key_decoder.h"
#include "platform/scan_codes.h"

namespace {

using fuzz::Driver;
using fuzz::Fail;
using platform::KeyInput;
using platform::KeyPress;
using std::chrono::milliseconds;
namespace scan = platform::scan;

struct TypedKey {
  std::string_view bytes;
  std::optional<KeyInput> key;  // nullopt: a reply or a character code page 437 lacks, no key
};

constexpr KeyInput Key(uint8_t character, uint8_t scan_code) {
  return KeyInput{KeyInput::Kind::Key, KeyPress{character, scan_code}};
}
constexpr KeyInput Extended(uint8_t scan_code) { return Key(0, scan_code); }

// Written out rather than taken from the decoder's own tables, so that they check them.
const std::array<TypedKey, 42> kTypedKeys = {{
    {"a", Key('a', 0x1E)},
    {"Z", Key('Z', 0x2C)},
    {"1", Key('1', 0x02)},
    {" ", Key(' ', 0x39)},
    {"[", Key('[', 0x1A)},
    {"O", Key('O', 0x18)},
    {"~", Key('~', 0x29)},
    {"\r", Key(0x0D, scan::kEnter)},
    {"\t", Key(0x09, scan::kTab)},
    {"\x7f", Key(0x08, scan::kBackspace)},
    {"\x01", Key(0x01, 0x1E)},  // Ctrl-A
    {"\x03", KeyInput{KeyInput::Kind::Break, {}}},
    {"\x1a", KeyInput{KeyInput::Kind::Suspend, {}}},
    {"\x1b\r", std::nullopt},  // Alt+Enter
    {"\x1b", Key(0x1B, scan::kEsc)},
    {"\x1b[A", Extended(scan::kUp)},
    {"\x1bOB", Extended(scan::kDown)},
    {"\x1b[1;5C", Extended(scan::kRight)},  // Ctrl+Right
    {"\x1b[D", Extended(scan::kLeft)},
    {"\x1b[H", Extended(scan::kHome)},
    {"\x1bOF", Extended(scan::kEnd)},
    {"\x1b[2~", Extended(scan::kInsert)},
    {"\x1b[3~", Extended(scan::kDelete)},
    {"\x1b[5~", Extended(scan::kPageUp)},
    {"\x1b[6~", Extended(scan::kPageDown)},
    {"\x1bOP", Extended(scan::kF1)},
    {"\x1b[15~", Extended(0x3F)},             // F5
    {"\x1b[21~", Extended(0x44)},             // F10
    {"\x1b[[A", Extended(scan::kF1)},         // the Linux console's F1
    {"\x1bOM", Key(0x0D, scan::kEnter)},      // Enter on the keypad
    {"\x1b[Z", Extended(scan::kTab)},         // Shift+Tab
    {"\x1b[3$", Extended(scan::kDelete)},     // rxvt's Shift+Delete
    {"\x1b[a", Extended(scan::kUp)},          // rxvt's Shift+Up
    {"\x1b[<0;10;5M", std::nullopt},          // a mouse report
    {"\x1b[I", std::nullopt},                 // focus in
    {"\x1b[?1;2c", std::nullopt},             // the reply to a device attributes query
    {"\x1b]11;rgb:0000/0000/0000\a", std::nullopt},  // the reply to a colour query
    {"\x1b_Gi=1;OK\x1b\\", std::nullopt},     // the reply to a graphics query
    {"\xc3\xa9", Key(0x82, 0)},               // é
    {"\xc2\xa3", Key(0x9C, 0)},               // £
    {"\xe2\x94\x80", Key(0xC4, 0)},           // ─
    {"\xf0\x9f\x98\x80", std::nullopt},       // an emoji: no character of code page 437
}};

// Shorter than the Esc wait, so that the parts of a split key still make one key.
constexpr std::array<milliseconds, 4> kInnerPauses = {milliseconds{0}, milliseconds{1},
                                                      milliseconds{10}, milliseconds{20}};
// Quiet before a key: none (the same read), a moment, past the Esc wait, long.
constexpr std::array<milliseconds, 4> kPausesBefore = {milliseconds{0}, milliseconds{1},
                                                       milliseconds{30}, milliseconds{1000}};

struct Read {
  milliseconds pause;
  std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<Read> reads;
  std::vector<KeyInput> expected;
  size_t bytes_typed = 0;
  bool after_esc = false;
  for (size_t at = 1; at + 1 < size; at += 2) {
    const TypedKey& typed = kTypedKeys[data[at] % kTypedKeys.size()];
    const uint8_t how = data[at + 1];
    milliseconds pause = kPausesBefore[how >> 6];
    // An Esc key is told from the start of a sequence by the quiet after it.
    if (after_esc && pause < platform::XtermKeyDecoder::kEscapeWait) pause = milliseconds{30};
    after_esc = typed.bytes == "\x1b";
    const size_t split = (how & 0x0F) % typed.bytes.size();
    if (reads.empty() || pause.count() != 0) reads.push_back(Read{pause, {}});
    reads.back().bytes.append(typed.bytes.substr(0, split == 0 ? typed.bytes.size() : split));
    if (split != 0) {
      reads.push_back(Read{kInnerPauses[(how >> 4) & 0x03], std::string(typed.bytes.substr(split))});
    }
    bytes_typed += typed.bytes.size();
    if (typed.key) expected.push_back(*typed.key);
  }

  platform::XtermKeyDecoder decoder;
  if ((data[0] & 0x01) != 0) fuzz::AddXtermKeyStrings(decoder);
  Driver driver(decoder);
  for (const Read& read : reads) {
    driver.PauseUntil(driver.now() + read.pause, bytes_typed);
    driver.Read(read.bytes);
  }
  driver.PauseUntil(driver.now() + std::chrono::seconds(1), bytes_typed);
  if (decoder.Deadline()) Fail("stuck: bytes still wait long after the keys");
  if (driver.keys() != expected) Fail("the keys typed did not come out as themselves");
  return 0;
}
