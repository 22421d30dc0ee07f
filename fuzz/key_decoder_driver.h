// Drives a key decoder as the terminal host does: Expire after every read, and whenever its
// deadline passes while the host waits for the next byte. Shared by the key decoder's fuzz targets,
// which abort through Fail, with the key strings a terminal description may add.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/hosts/terminal/key_decoder.h"
#include "platform/scan_codes.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

// The key strings of an xterm description, as terminfo gives them.
inline void AddXtermKeyStrings(platform::XtermKeyDecoder& decoder) {
  decoder.AddSequence("\x1bOA", platform::KeyPress{0, platform::scan::kUp});
  decoder.AddSequence("\x1bOB", platform::KeyPress{0, platform::scan::kDown});
  decoder.AddSequence("\x1bOH", platform::KeyPress{0, platform::scan::kHome});
  decoder.AddSequence("\x1bOP", platform::KeyPress{0, platform::scan::kF1});
  decoder.AddSequence("\x1b[3~", platform::KeyPress{0, platform::scan::kDelete});
  decoder.AddSequence("\x1b[15~", platform::KeyPress{0, 0x3F});  // F5
}

class Driver {
 public:
  using TimePoint = platform::KeyDecoder::TimePoint;

  explicit Driver(platform::XtermKeyDecoder& decoder) : decoder_(decoder) {}

  // The host sleeps until the next byte or the decoder's deadline, whichever comes first.
  void PauseUntil(TimePoint until, size_t bytes_fed) {
    size_t expiries = 0;
    while (const auto deadline = decoder_.Deadline()) {
      if (*deadline > until) break;
      if (*deadline < now_) Fail("a deadline in the past");
      now_ = *deadline;
      decoder_.Expire(now_, keys_);
      waits_ran_out_ = true;
      // Each expiry decides at least the first byte that waited.
      if (++expiries > bytes_fed + 1) Fail("stuck: the deadline passes and nothing is decided");
    }
    now_ = until;
  }

  void Read(std::string_view bytes) {
    decoder_.Feed(bytes, now_, keys_);
    decoder_.Expire(now_, keys_);
  }

  TimePoint now() const { return now_; }
  bool waits_ran_out() const { return waits_ran_out_; }
  std::vector<platform::KeyInput>& keys() { return keys_; }

 private:
  platform::XtermKeyDecoder& decoder_;
  TimePoint now_{};
  bool waits_ran_out_ = false;
  std::vector<platform::KeyInput> keys_;
};

}  // namespace fuzz
