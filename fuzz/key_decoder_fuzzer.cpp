// The terminal's key decoder on arbitrary bytes, in reads and with pauses between them that the
// input chooses, driven as the terminal host drives it (Expire after every read and whenever its
// deadline passes before the next byte). Aborts when the decoder is stuck: when, once the Esc wait
// has passed after the input, something still waits or a plain key typed does not come out as
// itself. When no wait ran out in between, the keys must be those of the same bytes in one read.
//
// Input: one byte of set-up (bit 0: the terminal's key strings of an xterm description; bits 1-4:
// the length of one more key string from the input, which follows, led by an Esc), then reads,
// each a control byte (bits 0-4: how many bytes follow; bits 5-7: the pause before them) and its
// bytes.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/key_decoder_driver.h"
#include "platform/hosts/terminal/key_decoder.h"
#include "platform/scan_codes.h"

namespace {

using fuzz::AddXtermKeyStrings;
using fuzz::Driver;
using fuzz::Fail;
using platform::KeyInput;
using platform::KeyPress;
using platform::XtermKeyDecoder;
using std::chrono::milliseconds;

// Around the Esc wait: a pause of one of these either bridges a split sequence or ends it.
constexpr std::array<milliseconds, 8> kPauses = {
    milliseconds{0},  milliseconds{1},  milliseconds{10}, milliseconds{24},
    milliseconds{25}, milliseconds{26}, milliseconds{60}, milliseconds{1000}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const uint8_t setup = data[0];
  size_t at = 1;
  const auto make_decoder = [&](XtermKeyDecoder& decoder) {
    if ((setup & 0x01) != 0) AddXtermKeyStrings(decoder);
    const size_t extra = (setup >> 1) & 0x0F;
    if (extra > 0) {
      decoder.AddSequence("\x1b" + std::string(input.substr(1, extra)),
                          KeyPress{0, platform::scan::kF1});
    }
  };
  at += std::min<size_t>((setup >> 1) & 0x0F, size - 1);

  XtermKeyDecoder decoder;
  make_decoder(decoder);
  Driver driver(decoder);
  std::string all_bytes;
  while (at < size) {
    const uint8_t control = data[at++];
    const size_t count = std::min<size_t>(control & 0x1F, size - at);
    driver.PauseUntil(driver.now() + kPauses[control >> 5], all_bytes.size());
    const std::string_view bytes = input.substr(at, count);
    at += count;
    driver.Read(bytes);
    all_bytes.append(bytes);
  }
  const bool waits_ran_out = driver.waits_ran_out();

  // Long after the input: everything that waited is decided, and the decoder is ready for keys.
  driver.PauseUntil(driver.now() + std::chrono::seconds(1), all_bytes.size());
  if (decoder.Deadline()) Fail("stuck: bytes still wait long after the input");
  std::vector<KeyInput> decoded = std::move(driver.keys());

  std::vector<KeyInput> typed;
  decoder.Feed("a", driver.now(), typed);
  const KeyInput a{KeyInput::Kind::Key, KeyPress{'a', 0x1E}};
  if (typed.size() != 1 || typed[0] != a) Fail("stuck: a plain 'a' typed after the input is lost");
  if (decoder.Deadline()) Fail("stuck: a plain 'a' waits for more");

  if (!waits_ran_out) {
    // Without a wait that ran out, how the bytes were split into reads must not matter.
    XtermKeyDecoder whole;
    make_decoder(whole);
    Driver at_once(whole);
    at_once.Read(all_bytes);
    at_once.PauseUntil(at_once.now() + std::chrono::seconds(1), all_bytes.size());
    if (at_once.keys() != decoded) Fail("the keys depend on how the bytes were split into reads");
  }
  return 0;
}
