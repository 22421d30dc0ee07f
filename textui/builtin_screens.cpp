// The streams are built at compile time from the screens' layout, so that every run, blank count
// and text is stated once; the static_asserts hold them to their exact lengths.
#include "textui/builtin_screens.h"

namespace textui {

namespace {

// kLineCode stands alone, kBlankRun is followed by a count byte, and kCharacterRun by a count byte
// and the character.
constexpr uint8_t kLineCode = 0x18;
constexpr uint8_t kBlankRun = 0x19;
constexpr uint8_t kCharacterRun = 0x1A;
constexpr uint8_t kBlack = 0x00, kCyan = 0x03, kLightGrey = 0x07, kDarkGrey = 0x08,
                  kLightCyan = 0x0B, kWhite = 0x0F;
// A background is 0x10 plus the colour's number, so light grey, 0x07, becomes 0x17.
constexpr uint8_t kOnBlack = 0x10, kOnLightGrey = 0x17;
// Code page 437 characters, written as numbers because they lie outside ASCII.
constexpr uint8_t kLowerHalf = 0xDC, kFullBlock = 0xDB, kUpperHalf = 0xDF, kLine = 0xC4;

constexpr std::string_view kMenuTitleText =
    "Pelvano v1.20 By: Iska Tarrow - (C) 1994 Orrinvale Software - Freeware     ";
constexpr std::string_view kInfoTitleText = "Pelvano v1.20 By: Iska Tarrow ";
constexpr std::string_view kInfoNoticeText = "(C)1994 Orrinvale Software";
// The menu title and its trailing blanks fill 75 cells; with two blocks before and three after,
// the row is exactly 80 wide.
static_assert(kMenuTitleText.size() == 75);
static_assert(kInfoTitleText.size() == 30);
static_assert(kInfoNoticeText.size() == 26);

// Collects a stream of exactly N bytes through chained calls. It knows nothing of columns or rows,
// so the layout must add up in the calls; what it checks is the length, against overrun in Put and
// against a shortfall in Finish.
template <size_t N>
class StreamBuilder {
 public:
  constexpr StreamBuilder& Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Put(b);
    return *this;
  }
  constexpr StreamBuilder& Text(std::string_view text) {
    for (char c : text) Put(static_cast<uint8_t>(c));
    return *this;
  }
  constexpr StreamBuilder& Blanks(int count) { return Bytes({kBlankRun, Count(count)}); }
  constexpr StreamBuilder& Run(int count, uint8_t character) {
    return Bytes({kCharacterRun, Count(count), character});
  }
  constexpr StreamBuilder& Lines(int count) {
    for (int i = 0; i < count; ++i) Put(kLineCode);
    return *this;
  }
  constexpr std::array<uint8_t, N> Finish() const {
    if (size_ != N) throw "stream length differs from its layout";  // stops the compilation
    return bytes_;
  }

 private:
  // Counts are stored less one: a run of 80 is written as 79. The range is 1 to 256; a count of 0
  // would wrap to 255 and mean 256 cells.
  static constexpr uint8_t Count(int cells) { return static_cast<uint8_t>(cells - 1); }
  constexpr void Put(uint8_t b) {
    // Reached during constant evaluation, a throw is a compile error, so one byte too many stops
    // the build before it is written past the array.
    if (size_ == N) throw "stream longer than its layout";
    bytes_[size_++] = b;
  }
  std::array<uint8_t, N> bytes_{};
  size_t size_ = 0;
};

// The three widths vary while the fixed parts of a row take 10 cells: two lone dashes, a run of
// four and four blanks. 67 + 10 = 77 cells, columns 0 to 76.
struct ArrowRow {
  int lead_blanks;  // s
  int middle;       // m
  int tail;         // k; s + m + k = 67, so every row ends at column 76
};

constexpr std::array<ArrowRow, 10> kArrowRows{{
    {5, 57, 5}, {18, 45, 4}, {28, 32, 7}, {37, 25, 5}, {46, 15, 6},
    {55, 7, 5}, {52, 11, 4}, {46, 15, 6}, {37, 25, 5}, {28, 35, 4},
}};

constexpr std::array<uint8_t, kMenuScreenBytes> BuildMenuScreen() {
  StreamBuilder<kMenuScreenBytes> s;
  s.Bytes({kWhite, kOnBlack}).Run(80, kLowerHalf).Lines(1);
  s.Bytes({kLightGrey, kFullBlock, kFullBlock, kBlack, kOnLightGrey}).Text(kMenuTitleText);
  s.Bytes({kLightGrey, kOnBlack, kFullBlock, kFullBlock, kFullBlock}).Lines(1);
  // Three line codes end this row and leave two empty ones, so the arrow starts on row 5, counting
  // from 0. Its rows set no colour and keep this dark grey.
  s.Bytes({kDarkGrey}).Run(80, kUpperHalf).Lines(3);
  for (size_t row = 0; row < kArrowRows.size(); ++row) {
    const ArrowRow& r = kArrowRows[row];
    s.Blanks(r.lead_blanks).Bytes({kLine, ' '}).Run(4, kLine).Bytes({' '});
    s.Run(r.middle, kLine).Bytes({' '}).Run(r.tail, kLine).Bytes({' ', kLine});
    // The last arrow row is row 14, and nine line codes take the cursor to row 23, where the info
    // screen ends too.
    s.Lines(row + 1 < kArrowRows.size() ? 1 : 9);
  }
  return s.Finish();
}

// Draws 5 + 25 = 30 cells from column 25, just under the 30 characters of the title. It leaves the
// colour at cyan, so text after it must set its own.
template <size_t N>
constexpr void RuleRow(StreamBuilder<N>& s) {
  s.Blanks(25).Bytes({kLightCyan}).Run(5, kLine).Bytes({kCyan}).Run(25, kLine);
}

struct InfoLine {
  int lead_blanks;
  std::string_view text;
};

// Rows 4 to 11.
constexpr std::array<InfoLine, 8> kInfoLines{{
    {23, "Pelvano is a Simple but Useful FLI"},
    {24, "Player for DOS Based Machines.."},
    {25, "This Fli Player Can run Almost"},
    {23, "Any FLI out there Today, Now with"},
    {23, "a Setup to chose Non-Stop viewing"},
    {24, "or One time viewing, this makes"},
    {24, "this Fli Player one of the Best"},
    {36, "around.."},
}};

constexpr std::array<uint8_t, kInfoScreenBytes> BuildInfoScreen() {
  StreamBuilder<kInfoScreenBytes> s;
  s.Bytes({kCyan, kOnBlack}).Blanks(25).Bytes({kWhite}).Text(kInfoTitleText).Lines(1);
  RuleRow(s);
  s.Lines(1);
  s.Blanks(27).Bytes({kWhite}).Text(kInfoNoticeText).Lines(1);
  RuleRow(s);
  s.Lines(1);
  // The first line's blanks are still cyan after the rule; the white that follows its text holds
  // for the rest.
  s.Blanks(kInfoLines[0].lead_blanks).Bytes({kWhite}).Text(kInfoLines[0].text).Lines(1);
  for (size_t i = 1; i < kInfoLines.size(); ++i) {
    s.Blanks(kInfoLines[i].lead_blanks).Text(kInfoLines[i].text).Lines(1);
  }
  RuleRow(s);
  // The closing rule is on row 12, and 12 + 11 = 23.
  s.Lines(11);
  return s.Finish();
}

}  // namespace

// constinit demands that the streams be built at compile time, which is what turns the builder's
// throws into build errors. It also means that other static initialisers can read them at any
// point.
constinit const std::array<uint8_t, kMenuScreenBytes> MenuScreen = BuildMenuScreen();
constinit const std::array<uint8_t, kInfoScreenBytes> InfoScreen = BuildInfoScreen();

// These views share the literals that went into the streams, so the two cannot drift apart.
const std::string_view kMenuTitle = kMenuTitleText;
const std::string_view kInfoTitle = kInfoTitleText;
const std::string_view kInfoNotice = kInfoNoticeText;

}  // namespace textui
