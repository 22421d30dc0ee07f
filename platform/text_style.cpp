/*
 * Translates a text cell's attribute byte into terminal codes in two steps. StyleOfAttribute
 * reduces the byte to a TextStyle for the adapter in use, and AppendTextStyle writes codes for
 * what differs between two styles, so a caller that remembers the last style gets short sequences.
 */
#include "platform/text_style.h"

namespace platform {

namespace {

// PC colour numbers (blue is 1, red 4) to ANSI ones (red is 1, blue 4): bits 0 and 2 swap.
constexpr uint8_t AnsiColour(uint8_t pc_colour) {
  // Blue 1 becomes 4, and brown 6 (binary 110) becomes 3.
  return static_cast<uint8_t>((pc_colour & 2) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2));
}

constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kWhite = 15;

}  // namespace

TextStyle StyleOfAttribute(uint8_t attribute, bool monochrome) {
  TextStyle style;
  style.blink = (attribute & 0x80) != 0;
  if (!monochrome) {
    style.foreground = attribute & 0x0F;
    style.background = (attribute >> 4) & 0x07;
    return style;
  }
  const bool intense = (attribute & 0x08) != 0;
  // The mask drops blink and intensity, which are read separately, so 0x08 is as invisible as
  // 0x00.
  switch (attribute & 0x77) {
    case 0x00:  // invisible
      style.foreground = 0;
      break;
    case 0x70:  // reverse
      style.foreground = intense ? 8 : 0;
      style.background = kLightGrey;
      break;
    default:
      style.foreground = intense ? kWhite : kLightGrey;
      style.underline = (attribute & 0x07) == 0x01;
      break;
  }
  return style;
}

void AppendTextStyle(std::string& out, const TextStyle* from, const TextStyle& to,
                     bool bright_colours) {
  if (from != nullptr && *from == to) return;
  std::string codes;
  const auto add = [&codes](int code) {
    if (!codes.empty()) codes += ';';
    codes += std::to_string(code);
  };
  // An unknown state is reset first, so the attributes that are off need no code: light grey on
  // black becomes "0;37;40".
  if (from == nullptr) add(0);
  const bool bright = to.foreground >= 8;
  // Here bold stands in for brightness: going from colour 7 to 15 gives "1;37", and back gives
  // "22;37".
  if (!bright_colours) {
    const bool was_bright = from != nullptr && from->foreground >= 8;
    if (bright && (from == nullptr || !was_bright)) add(1);
    if (!bright && was_bright) add(22);
  }
  if (from == nullptr || from->foreground != to.foreground) {
    const uint8_t ansi = AnsiColour(to.foreground & 7);
    add((bright && bright_colours ? 90 : 30) + ansi);
  }
  if (from == nullptr || from->background != to.background) add(40 + AnsiColour(to.background));
  if (from == nullptr ? to.blink : from->blink != to.blink) add(to.blink ? 5 : 25);
  if (from == nullptr ? to.underline : from->underline != to.underline) {
    add(to.underline ? 4 : 24);
  }
  out += "\x1b[";
  out += codes;
  out += 'm';
}

}  // namespace platform
