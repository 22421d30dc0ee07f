#include "platform/hosts/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr uint8_t kEscByte = 0x1B;
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlZ = 0x1A;
// Longer than any key sequence or report a terminal sends: a sequence whose final byte does not
// come within it is none. Decided on these first bytes alone, so a read that ends inside a long
// sequence does not change what it is.
constexpr size_t kLongestSequence = 64;

constexpr KeyPress Extended(uint8_t scan_code) { return KeyPress{0, scan_code}; }
constexpr KeyPress kEnterKey{0x0D, scan::kEnter};
constexpr KeyPress kEscKey{0x1B, scan::kEsc};

// Scan codes of the printable characters on a US keyboard, row by row.
uint8_t ScanCodeOfPrintable(uint8_t c) {
  struct Row {
    std::string_view keys;
    uint8_t first_scan_code;
  };
  static constexpr std::array<Row, 8> kRows = {{
      {"1234567890-=", 0x02},
      {"!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", 0x10},
      {"QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", 0x1E},
      {"ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", 0x2B},
      {"|ZXCVBNM<>?", 0x2B},
  }};
  if (c == ' ') return 0x39;
  for (const Row& row : kRows) {
    if (const size_t at = row.keys.find(static_cast<char>(c)); at != std::string_view::npos) {
      return static_cast<uint8_t>(row.first_scan_code + at);
    }
  }
  return 0;
}

// The key of a "CSI n ~" sequence (and rxvt's "CSI n ^", "CSI n $", "CSI n @" with modifiers).
std::optional<KeyPress> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(scan::kHome);
    case 2:
      return Extended(scan::kInsert);
    case 3:
      return Extended(scan::kDelete);
    case 4:
    case 8:
      return Extended(scan::kEnd);
    case 5:
      return Extended(scan::kPageUp);
    case 6:
      return Extended(scan::kPageDown);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return Extended(static_cast<uint8_t>(scan::kF1 + number - 11));
  if (number >= 17 && number <= 21) return Extended(static_cast<uint8_t>(scan::kF1 + number - 12));
  return std::nullopt;
}

// The key of a sequence's final letter, shared by the CSI and SS3 forms ("ESC [ A", "ESC O A",
// "ESC [ 1 ; 5 A"); modifiers are dropped, as the BIOS gives Shift+Up the scan code of Up.
std::optional<KeyPress> LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A':
    case 'a':  // rxvt's shifted arrows
      return Extended(scan::kUp);
    case 'B':
    case 'b':
      return Extended(scan::kDown);
    case 'C':
    case 'c':
      return Extended(scan::kRight);
    case 'D':
    case 'd':
      return Extended(scan::kLeft);
    case 'H':
      return Extended(scan::kHome);
    case 'F':
      return Extended(scan::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Extended(static_cast<uint8_t>(scan::kF1 + (final_byte - 'P')));
    case 'Z':  // Shift+Tab
      return Extended(scan::kTab);
    default:
      return std::nullopt;
  }
}

int FirstNumber(std::string_view params) {
  int value = 0;
  const auto end = params.find(';');
  const std::string_view first = params.substr(0, end);
  if (first.empty()) return 1;
  std::from_chars(first.data(), first.data() + first.size(), value);
  return value;
}

bool IsFinalByte(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

std::optional<KeyPress> KeyOfByte(uint8_t byte) {
  switch (byte) {
    case 0x00:  // Ctrl-@, as Ctrl-2 on a PC
      return Extended(0x03);
    case kCtrlC:
    case kCtrlZ:
    case kEscByte:
      return std::nullopt;
    case 0x08:
    case 0x7F:  // what most terminals send for Backspace
      return KeyPress{0x08, scan::kBackspace};
    case 0x09:
      return KeyPress{0x09, scan::kTab};
    case 0x0A:  // Ctrl-J
      return KeyPress{0x0A, 0x24};
    case 0x0D:
      return kEnterKey;
    case 0x1C:
      return KeyPress{0x1C, 0x2B};
    case 0x1D:
      return KeyPress{0x1D, 0x1B};
    case 0x1E:
      return KeyPress{0x1E, 0x07};
    case 0x1F:
      return KeyPress{0x1F, 0x0C};
    default:
      break;
  }
  if (byte < 0x1B) return KeyPress{byte, ScanCodeOfPrintable(static_cast<uint8_t>('a' + byte - 1))};
  if (byte < 0x7F) return KeyPress{byte, ScanCodeOfPrintable(byte)};
  return std::nullopt;
}

void XtermKeyDecoder::AddSequence(std::string bytes, KeyPress key) {
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kEscByte) return;  // single bytes are fixed
  extra_.push_back(Sequence{std::move(bytes), key});
}

void XtermKeyDecoder::Feed(std::string_view bytes, TimePoint now, std::vector<KeyInput>& out) {
  if (pending_.empty()) pending_since_ = now;
  pending_.append(bytes);
  while (!pending_.empty()) {
    if (!DecodeFront(out)) return;
    pending_since_ = now;
  }
}

void XtermKeyDecoder::Expire(TimePoint now, std::vector<KeyInput>& out) {
  if (pending_.empty() || now - pending_since_ < kEscapeWait) return;
  // What waited gets no more bytes: the longest key string it holds, else an Esc on its own (its
  // followers are keys of their own), or the start of a UTF-8 character that never ended.
  DecodeFront(out, /*waited_out=*/true);
  while (!pending_.empty() && DecodeFront(out)) {
  }
  pending_since_ = now;
}

std::optional<KeyDecoder::TimePoint> XtermKeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return pending_since_ + kEscapeWait;
}

bool XtermKeyDecoder::DecodeFront(std::vector<KeyInput>& out, bool waited_out) {
  const auto first = static_cast<uint8_t>(pending_[0]);
  size_t length = 1;
  std::optional<KeyPress> key;
  if (first == kEscByte || first >= 0x80) {
    Match match =
        first == kEscByte ? MatchEscape(length, key, waited_out) : MatchUtf8(length, key);
    if (match == Match::NeedMore && waited_out) match = Match::None;
    if (match == Match::NeedMore) return false;
    if (match == Match::None) {
      // An Esc followed by something that is no sequence: the Esc key, then the rest as typed.
      length = 1;
      key = first == kEscByte ? std::optional<KeyPress>(kEscKey) : std::nullopt;
    }
  } else if (first == kCtrlC) {
    out.push_back(KeyInput{KeyInput::Kind::Break, {}});
  } else if (first == kCtrlZ) {
    out.push_back(KeyInput{KeyInput::Kind::Suspend, {}});
  } else {
    key = KeyOfByte(first);
  }
  if (key) out.push_back(KeyInput{KeyInput::Kind::Key, *key});
  pending_.erase(0, length);
  return true;
}

XtermKeyDecoder::Match XtermKeyDecoder::MatchEscape(size_t& length, std::optional<KeyPress>& key,
                                                    bool waited_out) const {
  const std::string_view text = pending_;
  bool extra_needs_more = false;  // a longer key string begins with what is here
  size_t best = 0;
  for (const Sequence& sequence : extra_) {
    if (text.starts_with(sequence.bytes) && sequence.bytes.size() > best) {
      best = sequence.bytes.size();
      key = sequence.key;
    } else if (sequence.bytes.starts_with(text)) {
      extra_needs_more = true;
    }
  }
  // What begins a longer key string waits for the rest of a split read, whatever it is on its own.
  if (extra_needs_more && !waited_out) return Match::NeedMore;
  if (best > 0) {
    length = best;
    return Match::Complete;
  }
  const Match built_in = [&] {
    if (text.size() < 2) return Match::NeedMore;
    const char introducer = text[1];
    // Alt+Enter, which a window takes for full screen: no key here.
    if (introducer == '\r') {
      length = 2;
      return Match::Complete;
    }
    if (introducer == 'O') {  // SS3: "ESC O A", also with a modifier, "ESC O 5 A"
      size_t at = 2;
      while (at < text.size() && at < kLongestSequence &&
             ((text[at] >= '0' && text[at] <= '9') || text[at] == ';')) {
        ++at;
      }
      if (at == kLongestSequence) return Match::None;
      if (at >= text.size()) return Match::NeedMore;
      if (!IsFinalByte(static_cast<uint8_t>(text[at]))) return Match::None;
      length = at + 1;
      key = text[at] == 'M' ? std::optional<KeyPress>(kEnterKey) : LetterKey(text[at]);
      return Match::Complete;
    }
    if (introducer == '_' || introducer == 'P' || introducer == ']' || introducer == '^') {
      // A string from the terminal (an APC, DCS, OSC or PM: the answer to a graphics query that
      // came late, say), up to its ST (or BEL for OSC): no key. Alt with one of these letters
      // sends the same two bytes, but nothing after them, and so is decided when the Esc waits
      // out.
      for (size_t at = 2; at < text.size(); ++at) {
        if (text[at] == '\a' && introducer == ']') {
          length = at + 1;
          return Match::Complete;
        }
        if (text[at] == '\x1b' && at + 1 < text.size()) {
          length = text[at + 1] == '\\' ? at + 2 : at;  // another sequence cuts it short
          return Match::Complete;
        }
      }
      return Match::NeedMore;
    }
    if (introducer != '[') return Match::None;
    if (text.size() < 3) return Match::NeedMore;
    if (text[2] == '[') {  // the Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E"
      if (text.size() < 4) return Match::NeedMore;
      length = 4;
      if (text[3] >= 'A' && text[3] <= 'E') {
        key = Extended(static_cast<uint8_t>(scan::kF1 + (text[3] - 'A')));
      }
      return Match::Complete;
    }
    // CSI: parameter bytes 30h-3Fh, intermediates 20h-2Fh, then a final byte 40h-7Eh. rxvt ends
    // its modified keys with '$', an intermediate by the standard, so a '$' right after plain
    // parameters ends the sequence too.
    size_t at = 2;
    while (at < text.size() && at < kLongestSequence && static_cast<uint8_t>(text[at]) >= 0x30 &&
           static_cast<uint8_t>(text[at]) <= 0x3F) {
      ++at;
    }
    if (at == kLongestSequence) return Match::None;
    const std::string_view params = text.substr(2, at - 2);
    const bool plain = params.empty() || (params[0] >= '0' && params[0] <= '9');
    if (at < text.size() && text[at] == '$' && plain) {
      length = at + 1;
      key = TildeKey(FirstNumber(params));
      return Match::Complete;
    }
    while (at < text.size() && at < kLongestSequence && static_cast<uint8_t>(text[at]) >= 0x20 &&
           static_cast<uint8_t>(text[at]) <= 0x2F) {
      ++at;
    }
    if (at == kLongestSequence) return Match::None;
    if (at >= text.size()) return Match::NeedMore;
    const auto final_byte = static_cast<uint8_t>(text[at]);
    if (!IsFinalByte(final_byte)) return Match::None;
    length = at + 1;
    if (!plain) return Match::Complete;  // a private report (mouse, focus, ...): no key
    switch (final_byte) {
      case '~':
      case '^':
      case '@':
        key = TildeKey(FirstNumber(params));
        break;
      default:
        key = LetterKey(static_cast<char>(final_byte));
        break;
    }
    return Match::Complete;
  }();
  return built_in;
}

XtermKeyDecoder::Match XtermKeyDecoder::MatchUtf8(size_t& length,
                                                  std::optional<KeyPress>& key) const {
  const auto lead = static_cast<uint8_t>(pending_[0]);
  size_t size = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code_point = lead & 0x07;
  } else {
    return Match::None;  // a stray byte: dropped
  }
  for (size_t i = 1; i < size; ++i) {
    if (i >= pending_.size()) return Match::NeedMore;
    const auto next = static_cast<uint8_t>(pending_[i]);
    if ((next & 0xC0) != 0x80) return Match::None;
    code_point = (code_point << 6) | (next & 0x3F);
  }
  length = size;
  if (const int byte = UnicodeToCp437(code_point); byte >= 0) {
    key = KeyPress{static_cast<uint8_t>(byte), 0};
  }
  return Match::Complete;
}

}  // namespace platform
