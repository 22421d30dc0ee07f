// The terminal's key bytes as the BIOS keys the system reads.
#include "platform/hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// KeyInput and outside the unnamed one below. The int{} conversions make a failure show the two
// bytes as numbers; streamed as they are, they would come out as raw characters.
void PrintTo(const KeyInput& k, std::ostream* os) {
  *os << (k.kind == KeyInput::Kind::Break ? "Break" : "Key") << '{' << int{k.key.character} << ','
      << int{k.key.scan_code} << '}';
}

namespace {

using namespace std::chrono_literals;
using TimePoint = KeyDecoder::TimePoint;

// The character comes first and the scan code second, both as bytes, so swapped arguments would
// still compile.
KeyInput Key(uint8_t character, uint8_t scan_code) {
  return KeyInput{KeyInput::Kind::Key, KeyPress{character, scan_code}};
}
// A key with no character has 0 there and is told apart by its scan code alone, as with 0x48 for
// the up arrow.
KeyInput Ext(uint8_t scan_code) { return Key(0, scan_code); }
const KeyInput kBreak{KeyInput::Kind::Break, {}};
const KeyInput kSuspend{KeyInput::Kind::Suspend, {}};
const KeyInput kEsc = Key(0x1B, 0x01);

// Time is passed in, so nothing here sleeps. Feed may hold back bytes that could still grow into a
// sequence; Expire one second later, well past the wait, forces them out as keys. The decoder
// comes from the caller so that a test can add sequences to it first.
std::vector<KeyInput> DecodeAll(std::string_view bytes, XtermKeyDecoder& decoder) {
  std::vector<KeyInput> out;
  const TimePoint start{};
  decoder.Feed(bytes, start, out);
  decoder.Expire(start + 1s, out);
  return out;
}

// A fresh decoder for each call keeps held bytes and added sequences of one case out of the next.
std::vector<KeyInput> DecodeAll(std::string_view bytes) {
  XtermKeyDecoder decoder;
  return DecodeAll(bytes, decoder);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyInput> keys;
};

// The scan code names the physical key, so '1' and '!' share 0x02, while characters reached
// through UTF-8 carry scan code 0: C3 A9 becomes 0x82. An ESC that starts nothing known is a key
// of its own, and the bytes after it are typed keys: ESC [ 1 ; gives four keys once the wait is
// over. ESC with Enter is swallowed as a pair, so ESC CR a ESC CR CR leaves 'a' and one Enter.
TEST(XtermKeyDecoder, DecodesEveryCommonEncoding) {
  // Some literals are split in two because a hex escape takes in as many hex digits as follow:
  // "\x1a" "b" written as one would be read as the single escape \x1ab.
  const Case cases[] = {
      {"enter", "\r", {Key(0x0D, 0x1C)}},
      {"keypad enter SS3", "\x1bOM", {Key(0x0D, 0x1C)}},
      {"backspace DEL", "\x7f", {Key(0x08, 0x0E)}},
      {"backspace BS", "\x08", {Key(0x08, 0x0E)}},
      {"tab", "\t", {Key(0x09, 0x0F)}},
      {"shift tab", "\x1b[Z", {Ext(0x0F)}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(0x48), Ext(0x50), Ext(0x4D), Ext(0x4B)}},
      {"modified arrows", "\x1b[1;5A\x1b[1;2D\x1bO5B", {Ext(0x48), Ext(0x4B), Ext(0x50)}},
      {"rxvt shifted arrows", "\x1b[a\x1b[d", {Ext(0x48), Ext(0x4B)}},
      {"home forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[1;5H",
       {Ext(0x47), Ext(0x47), Ext(0x47), Ext(0x47), Ext(0x47)}},
      {"end forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {Ext(0x4F), Ext(0x4F), Ext(0x4F), Ext(0x4F)}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Ext(0x52), Ext(0x53), Ext(0x49), Ext(0x51)}},
      {"rxvt modified", "\x1b[5^\x1b[3$\x1b[2@", {Ext(0x49), Ext(0x53), Ext(0x52)}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E)}},
      {"F1-F4 CSI", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[1;2P",
       {Ext(0x3B), Ext(0x3C), Ext(0x3D), Ext(0x3E), Ext(0x3B)}},
      {"F1-F5 linux console", "\x1b[[A\x1b[[E", {Ext(0x3B), Ext(0x3F)}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(0x3F), Ext(0x40), Ext(0x41), Ext(0x42), Ext(0x43), Ext(0x44)}},
      {"printable with US scan codes", "aZ1!  /", {Key('a', 0x1E), Key('Z', 0x2C), Key('1', 0x02),
                                                  Key('!', 0x02), Key(' ', 0x39), Key(' ', 0x39),
                                                  Key('/', 0x35)}},
      {"control letters", "\x01\x18", {Key(0x01, 0x1E), Key(0x18, 0x2D)}},
      {"ctrl-z suspends", "a\x1a" "b", {Key('a', 0x1E), kSuspend, Key('b', 0x30)}},
      {"alt+enter gives nothing, not esc", "\x1b\r" "a\x1b\r\r",
       {Key('a', 0x1E), Key(0x0D, 0x1C)}},
      {"ctrl-c is break", "a\x03" "b", {Key('a', 0x1E), kBreak, Key('b', 0x30)}},
      {"utf-8 to code page 437", "\xc3\xa9\xe2\x96\x91\xc3\x9f", {Key(0x82, 0), Key(0xB0, 0),
                                                                  Key(0xE1, 0)}},
      {"utf-8 without a code page 437 glyph", "\xe2\x82\xac" "x", {Key('x', 0x2D)}},
      {"invalid utf-8 dropped", "\xff\x80\xc3" "a", {Key('a', 0x1E)}},
      {"esc alone", "\x1b", {kEsc}},
      {"esc esc", "\x1b\x1b", {kEsc, kEsc}},
      {"esc then a letter", "\x1bx", {kEsc, Key('x', 0x2D)}},
      {"esc then an unfinished CSI", "\x1b[1;", {kEsc, Key('[', 0x1A), Key('1', 0x02),
                                                 Key(';', 0x27)}},
      {"answers of the terminal that came late give nothing",
       "\x1b_Gi=31;OK\x1b\\a\x1bP1$r0m\x1b\\\x1b]11;rgb:0/0/0\x07\x1b_G;x\x1b[A"
       "\x1b[6;17;8t\x1b[?1;0;256S\x1b[?2026;2$y\x1b[?63;4c",
       {Key('a', 0x1E), Ext(0x48)}},
      {"alt with a string's letter", "\x1bP", {kEsc, Key('P', 0x19)}},
      {"reports and unknown keys give nothing", "\x1b[I\x1b[<0;3;4M\x1b[200~\x1b[23~\x1b[?1;2c",
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.name;
  }
}

// The string is 14 bytes long, so the 13 cuts leave neither read empty. Expire is not called: all
// three keys must be out after the second Feed. A cut after 7 bytes leaves a bare ESC at the end
// of the first read, which must be held for the 5 ms and not given as Esc.
TEST(XtermKeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  const std::string bytes = "\x1b[1;5A\x1b[21~\xe2\x96\x91";
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    XtermKeyDecoder decoder;
    std::vector<KeyInput> out;
    const TimePoint start{};
    decoder.Feed(std::string_view(bytes).substr(0, cut), start, out);
    decoder.Feed(std::string_view(bytes).substr(cut), start + 5ms, out);
    EXPECT_EQ(out, (std::vector<KeyInput>{Ext(0x48), Ext(0x44), Key(0xB0, 0)})) << cut;
  }
}

TEST(XtermKeyDecoder, WhereAReadEndsInsideALongSequenceDoesNotChangeIt) {
  // A report of the terminal is no key; a run of parameters far longer than any key's is no
  // sequence, so its bytes are keys as typed, whether its final byte came or not.
  const std::vector<std::pair<std::string, std::optional<size_t>>> cases = {
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", 0},
      {"\x1b[" + std::string(70, '2') + "~", std::nullopt},
      {"\x1bO" + std::string(70, '5') + "A", std::nullopt},
  };
  for (const auto& [bytes, key_count] : cases) {
    // The result of a single read is the reference for every cut below. For the two overlong runs
    // it is the only expectation, as their count is left empty.
    const std::vector<KeyInput> at_once = DecodeAll(bytes);
    // This asks whether a count is present, not whether it is nonzero, so the expected 0 of the
    // first case is checked too.
    if (key_count) {
      EXPECT_EQ(at_once.size(), *key_count) << bytes;
    }
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      XtermKeyDecoder decoder;
      std::vector<KeyInput> out;
      const TimePoint start{};
      decoder.Feed(std::string_view(bytes).substr(0, cut), start, out);
      decoder.Feed(std::string_view(bytes).substr(cut), start + 5ms, out);
      // Bytes may still be held after the second read, and the reference went through Expire as
      // well, so both sides are settled before they are compared.
      decoder.Expire(start + 1s, out);
      ASSERT_EQ(out, at_once) << bytes << " cut after " << cut;
    }
  }
}

TEST(XtermKeyDecoder, EscAloneIsDecidedWithinFiftyMilliseconds) {
  XtermKeyDecoder decoder;
  std::vector<KeyInput> out;
  const TimePoint start{};
  decoder.Feed("\x1b", start, out);
  EXPECT_TRUE(out.empty());
  // An assertion that ends the test, because the next line dereferences the optional.
  ASSERT_TRUE(decoder.Deadline().has_value());
  EXPECT_LE(*decoder.Deadline() - start, 50ms);
  decoder.Expire(start + 1ms, out);
  EXPECT_TRUE(out.empty()) << "a sequence's bytes may still be on their way";
  // Expiry includes the deadline itself: a caller that wakes exactly then gets the key and need
  // not wait longer.
  decoder.Expire(*decoder.Deadline(), out);
  EXPECT_EQ(out, std::vector<KeyInput>{kEsc});
  EXPECT_FALSE(decoder.Deadline().has_value());
}

// The second string also has a built-in meaning, F1 with scan code 0x3B in the table above; the
// expected 0x44 shows that the added one wins.
TEST(XtermKeyDecoder, TerminfoKeyStringsComeFirst) {
  XtermKeyDecoder decoder;
  decoder.AddSequence("\x1b[Q~", KeyPress{0, 0x52});   // a string no built-in form knows
  decoder.AddSequence("\x1b[11~", KeyPress{0, 0x44});  // the description's word is the one kept
  EXPECT_EQ(DecodeAll("\x1b[Q~\x1b[11~", decoder), (std::vector<KeyInput>{Ext(0x52), Ext(0x44)}));
}

TEST(XtermKeyDecoder, WhatBeginsALongerKeyStringWaitsForTheRest) {
  // Key strings that begin with another one, or with a built-in form: a read that ends after the
  // shorter one still gives the longer key; the shorter is decided once the wait runs out.
  struct Split {
    std::string short_string;  // F1, when there is one
    std::string key_string;    // Delete
    std::string first_read;
    std::string second_read;
    // What comes out when the second read arrives in time, and what the first read gives by itself
    // after the wait. With ESC [ as F1 and ESC [ 3 ~ as Delete, the read ESC [ 3 ends as F1
    // followed by a typed '3'. In the second case the shorter form is the built-in up arrow, ESC [
    // A.
    std::vector<KeyInput> split_keys;
    std::vector<KeyInput> first_alone;
  };
  const Split cases[] = {
      {"\x1b[", "\x1b[3~", "\x1b[3", "~", {Ext(0x53)}, {Ext(0x3B), Key('3', 0x04)}},
      {"", "\x1b[Ab", "\x1b[A", "b", {Ext(0x53)}, {Ext(0x48)}},
  };
  for (const Split& c : cases) {
    XtermKeyDecoder decoder;
    decoder.AddSequence(c.short_string, KeyPress{0, 0x3B});
    decoder.AddSequence(c.key_string, KeyPress{0, 0x53});
    std::vector<KeyInput> out;
    const TimePoint start{};
    decoder.Feed(c.first_read, start, out);
    decoder.Feed(c.second_read, start + 5ms, out);
    // Checked before any Expire, so the longer key must come from the second Feed itself.
    EXPECT_EQ(out, c.split_keys) << c.key_string;

    // The same decoder goes on, so the finished key must have left nothing held that would mix
    // with this read. The later time keeps the clock moving forward.
    out.clear();
    decoder.Feed(c.first_read, start + 1s, out);
    EXPECT_TRUE(out.empty()) << c.key_string;
    decoder.Expire(*decoder.Deadline(), out);
    EXPECT_EQ(out, c.first_alone) << c.key_string;
    // One Expire settles everything held, including the '3' left over behind F1, so no further
    // deadline remains.
    EXPECT_FALSE(decoder.Deadline()) << c.key_string;
  }
}

}  // namespace
}  // namespace platform
