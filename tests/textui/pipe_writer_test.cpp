#include "textui/pipe_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/hosts/headless/headless_host.h"
#include "tests/textui/text_screen.h"
#include "textui/integer_reading.h"

namespace {

using text_screen::Attr;
using text_screen::Char;

class PipeWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(0x07); }
  void Reset(uint8_t attribute) {
    console::SetTextAttr(0x07);
    console::ClearScreen();
    console::SetTextAttr(attribute);
  }
  platform::HeadlessPc pc_;
};

// The codes a bar and two characters can spell, as the number reading takes them: two decimal
// digits; a blank, "+" or "-" and one digit; "$" and one hexadecimal digit. Nothing else reads.
std::optional<int> CodeValue(char first, char second) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (digit(first) && digit(second)) return (first - '0') * 10 + (second - '0');
  if ((first == ' ' || first == '+') && digit(second)) return second - '0';
  if (first == '-' && digit(second)) return -(second - '0');
  if (first == '$' && std::isxdigit(static_cast<unsigned char>(second))) {
    return std::stoi(std::string(1, second), nullptr, 16);
  }
  return std::nullopt;
}

uint8_t AttributeAfter(uint8_t attribute, std::optional<int> value) {
  if (!value || *value < 0 || *value > 23) return attribute;
  if (*value <= 15) return static_cast<uint8_t>((attribute & 0x70) | *value);
  return static_cast<uint8_t>((attribute & 0x8F) | ((*value - 16) << 4));
}

TEST_F(PipeWriterTest, EveryTwoCharacterCodeActsOnlyAsTheNumberReadingAllows) {
  // Blink set and two different backgrounds, so that every acting code changes one of them.
  constexpr uint8_t kStarts[] = {0xC5, 0x9A};
  int acting = 0;
  for (int first = 0x20; first < 0x7F; ++first) {
    for (int second = 0x20; second < 0x7F; ++second) {
      const std::string code{static_cast<char>(first), static_cast<char>(second)};
      SCOPED_TRACE("code \"" + code + "\"");
      bool changed = false;
      for (const uint8_t start : kStarts) {
        Reset(start);
        textui::WritePipe("|" + code + "Z");
        const uint8_t expected = AttributeAfter(start, CodeValue(code[0], code[1]));
        // The three code characters are never written, whether the code acts or not.
        ASSERT_EQ(Char(0, 0), 'Z');
        ASSERT_EQ(Attr(0, 0), expected);
        ASSERT_EQ(console::TextAttr(), expected);
        ASSERT_EQ(console::WhereX(), 2);
        changed = changed || expected != start;
      }
      acting += changed;
    }
  }
  // 00-23, " 0"-" 9", "+0"-"+9", "-0", "$0"-"$F" and "$a"-"$f".
  EXPECT_EQ(acting, 24 + 10 + 10 + 1 + 16 + 6);
}

TEST_F(PipeWriterTest, ACodeCutShortByTheEndOfTheText) {
  struct Case {
    std::string text;
    uint8_t attribute;  // after the call, from 0x4A
  };
  const std::vector<Case> cases = {
      {"x|7", 0x47},   // one digit reads
      {"x|$e", 0x4E},  // still two characters
      {"x|", 0x4A},    // nothing to read
      {"x| ", 0x4A},   // only a blank
      {"x|+", 0x4A},   // a sign with no digit
      {"x|$", 0x4A},   // "$" with no digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reset(0x4A);
    textui::WritePipe(c.text);
    EXPECT_EQ(console::TextAttr(), c.attribute);
    EXPECT_EQ(console::WhereX(), 2);  // only the "x"
    EXPECT_EQ(Char(0, 1), ' ');
  }
}

TEST_F(PipeWriterTest, EachCharacterTakesTheAttributeInForceWhenWritten) {
  struct Case {
    std::string text;
    std::string shown;
    std::vector<uint8_t> attributes;  // one per shown character, from 0x17
    uint8_t attribute_after;
  };
  const std::vector<Case> cases = {
      {"|15E|07n|08ter", "Enter", {0x1F, 0x17, 0x18, 0x18, 0x18}, 0x18},
      // The first bar takes "|1" as its code, which fails; the next character looked at is "5".
      {"||15", "5", {0x17}, 0x17},
      {"a|20b|03c", "abc", {0x17, 0x47, 0x43}, 0x43},
      {"|99a|-1b|7xc|ABd|  e", "abcde", {0x17, 0x17, 0x17, 0x17, 0x17}, 0x17},
      {"| 9a|+9b|09c|$Ed|$ee", "abcde", {0x19, 0x19, 0x19, 0x1E, 0x1E}, 0x1E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reset(0x17);
    textui::WritePipe(c.text);
    ASSERT_EQ(text_screen::Text(0, 0, static_cast<int>(c.shown.size())), c.shown);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(Attr(0, static_cast<int>(i)), c.attributes[i]) << "character " << i;
    }
    EXPECT_EQ(Char(0, static_cast<int>(c.shown.size())), ' ');
    EXPECT_EQ(console::WhereX(), static_cast<int>(c.shown.size()) + 1);
    EXPECT_EQ(console::TextAttr(), c.attribute_after);
  }
}

TEST_F(PipeWriterTest, ForegroundCodesClearTheBlinkBitAndBackgroundCodesKeepIt) {
  Reset(0x8F);
  textui::WritePipe("|17");
  EXPECT_EQ(console::TextAttr(), 0x9F);
  textui::WritePipe("|15");
  EXPECT_EQ(console::TextAttr(), 0x1F);
}

TEST_F(PipeWriterTest, LineEndsOnlyAfterANonEmptyText) {
  console::GotoXY(5, 3);
  textui::WritePipeLine("");
  textui::WritePipe("");
  EXPECT_EQ(console::WhereX(), 5);
  EXPECT_EQ(console::WhereY(), 3);

  textui::WritePipeLine("|14ab");
  EXPECT_EQ(text_screen::Text(2, 4, 2), "ab");
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(console::WhereY(), 4);
  // The colour stays for whatever the console writes next.
  console::Write("c");
  EXPECT_EQ(Attr(3, 0), 0x0E);
}

TEST_F(PipeWriterTest, TextsAreBoundedTo255Characters) {
  std::string text(300, 'a');
  text[254] = 'b';
  textui::WritePipe(text);
  EXPECT_EQ(Char(3, 14), 'b');  // character 255: row 3, column 14
  EXPECT_EQ(Char(3, 15), ' ');
  EXPECT_EQ(console::WhereY(), 4);
  EXPECT_EQ(console::WhereX(), 16);
}

TEST(IntegerReadingTest, ReadsLongerNumbersAsTheCodesDo) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {"  -$7fFF", -0x7FFF}, {"+0042", 42}, {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}, {"12 ", std::nullopt},
      {"", std::nullopt}, {"   ", std::nullopt}, {"$", std::nullopt}, {"+-1", std::nullopt},
      {"$-1", std::nullopt}, {"1$0", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textui::ReadInteger(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
