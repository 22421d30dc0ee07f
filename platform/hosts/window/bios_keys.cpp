/*
 * Translates SDL keyboard input into the character and scan code pairs a PC BIOS reports. A
 * key-down goes to KeyDownToBios, which settles keys with a fixed BIOS meaning and answers
 * KeyAction::Text for the rest. The text those keys produce goes to TextToBios, which makes one
 * key press of each character that code page 437 has. This split leaves the keyboard layout to
 * SDL, while both paths share the US scan code table. No state is kept between calls, so the
 * caller passes the scancode that typed the text.
 */
#include "platform/hosts/window/bios_keys.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace platform {

namespace {

// The character byte of a key that types no character; the scan code alone then tells which key it
// was.
constexpr uint8_t kExtended = 0;

// Scan codes of the US keyboard's typing keys, by SDL's (position-based) scancode.
std::optional<uint8_t> TypingScanCode(SDL_Scancode scancode) {
  // Indexed by letter, A to Z, because SDL numbers letters alphabetically while PC scan codes
  // follow the rows of the keyboard.
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return kLetters[static_cast<size_t>(scancode - SDL_SCANCODE_A)];
  }
  // SDL places 0 after 9, as the keyboard does, so the 0 key gives 0x02 + 9 = 0x0B.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    return static_cast<uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
  }
  switch (scancode) {
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x35;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    default: return std::nullopt;
  }
}

bool IsKeypad(SDL_Scancode scancode) {
  // Relies on SDL numbering the keypad in one run from divide to period; keypad Enter lies within
  // it.
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
}

// The scan code the US keyboard types an ASCII character with.
std::optional<uint8_t> AsciiScanCode(char32_t c) {
  if (c >= U'a' && c <= U'z') return TypingScanCode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - U'a')));
  if (c >= U'A' && c <= U'Z') return TypingScanCode(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - U'A')));
  if (c >= U'1' && c <= U'9') return static_cast<uint8_t>(0x02 + (c - U'1'));
  switch (c) {
    // Zero sits after 9 on the keyboard but before 1 in ASCII, so the range above cannot cover it.
    case U'0': case U')': return 0x0B;
    case U'!': return 0x02;
    case U'@': return 0x03;
    case U'#': return 0x04;
    case U'$': return 0x05;
    case U'%': return 0x06;
    case U'^': return 0x07;
    case U'&': return 0x08;
    case U'*': return 0x09;
    case U'(': return 0x0A;
    case U'-': case U'_': return 0x0C;
    case U'=': case U'+': return 0x0D;
    case U'[': case U'{': return 0x1A;
    case U']': case U'}': return 0x1B;
    case U';': case U':': return 0x27;
    case U'\'': case U'"': return 0x28;
    case U'`': case U'~': return 0x29;
    case U'\\': case U'|': return 0x2B;
    case U',': case U'<': return 0x33;
    case U'.': case U'>': return 0x34;
    case U'/': case U'?': return 0x35;
    case U' ': return 0x39;
    default: return std::nullopt;
  }
}

// Scan codes of the keys that type no character; F1-F10 come in four sets (plain, Shift, Ctrl,
// Alt), the cursor keys with a Ctrl variant where the BIOS has one (0 where it has none).
struct ExtendedKey {
  SDL_Scancode scancode;
  uint8_t plain;
  uint8_t with_ctrl;
};
constexpr std::array<ExtendedKey, 10> kCursorKeys = {{
    {SDL_SCANCODE_UP, 0x48, 0x00},
    {SDL_SCANCODE_DOWN, 0x50, 0x00},
    {SDL_SCANCODE_LEFT, 0x4B, 0x73},
    {SDL_SCANCODE_RIGHT, 0x4D, 0x74},
    {SDL_SCANCODE_HOME, 0x47, 0x77},
    {SDL_SCANCODE_END, 0x4F, 0x75},
    {SDL_SCANCODE_PAGEUP, 0x49, 0x84},
    {SDL_SCANCODE_PAGEDOWN, 0x51, 0x76},
    {SDL_SCANCODE_INSERT, 0x52, 0x00},
    {SDL_SCANCODE_DELETE, 0x53, 0x00},
}};

// The keypad's keys with Num Lock off act as the cursor keys.
std::optional<SDL_Scancode> KeypadAsCursorKey(SDL_Scancode scancode) {
  // Keypad 5 and the operator keys have no cursor twin and yield nothing.
  switch (scancode) {
    case SDL_SCANCODE_KP_8: return SDL_SCANCODE_UP;
    case SDL_SCANCODE_KP_2: return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_KP_4: return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_KP_6: return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_KP_7: return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_KP_1: return SDL_SCANCODE_END;
    case SDL_SCANCODE_KP_9: return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_KP_3: return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_KP_0: return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return SDL_SCANCODE_DELETE;
    default: return std::nullopt;
  }
}

KeyDownMeaning Press(uint8_t character, uint8_t scan_code) {
  return {KeyAction::Press, KeyPress{character, scan_code}};
}

// Decodes one UTF-8 sequence at `at`, moving past it; U+FFFD for a malformed one.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  // The caller must ensure `at` is inside the text, as the lead byte is read unchecked.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at++);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 1;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3;
    code = lead & 0x07;
  } else {
    return U'\uFFFD';
  }
  for (int i = 0; i < length; ++i) {
    // The offending byte is not consumed, so decoding resumes with it as the next lead byte.
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return U'\uFFFD';
    // Each continuation byte adds six bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    code = (code << 6) | (byte(at++) & 0x3F);
  }
  return code;
}

}  // namespace

// The order of the tests is the precedence: full screen and Break come first, then fixed keys,
// cursor keys, Ctrl and Alt combinations, and last plain text. Moving a test changes which meaning
// wins.
KeyDownMeaning KeyDownToBios(SDL_Scancode scancode, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // Right Alt is AltGr on many layouts: it types characters, so only left Alt makes Alt keys.
  const bool alt = (modifiers & KMOD_LALT) != 0 && !ctrl;
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  const bool is_enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;

  // Either Alt counts here, unlike in `alt`, and the test precedes the Ctrl one, so Ctrl+Alt+Enter
  // also toggles.
  if (is_enter && (modifiers & KMOD_ALT) != 0) return {KeyAction::ToggleFullScreen, {}};
  // Must come before the Ctrl+letter case, which would otherwise turn Ctrl+C into character 0x03.
  if (ctrl && (scancode == SDL_SCANCODE_C || scancode == SDL_SCANCODE_PAUSE ||
               scancode == SDL_SCANCODE_CANCEL)) {
    return {KeyAction::Break, {}};
  }

  if (is_enter) return ctrl ? Press(0x0A, 0x1C) : Press(0x0D, 0x1C);
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return Press(0x1B, 0x01);
    case SDL_SCANCODE_BACKSPACE: return ctrl ? Press(0x7F, 0x0E) : Press(0x08, 0x0E);
    case SDL_SCANCODE_TAB: return shift ? Press(kExtended, 0x0F) : Press(0x09, 0x0F);
    default: break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    const auto n = static_cast<uint8_t>(scancode - SDL_SCANCODE_F1);
    // Each set is ten consecutive codes, with Alt before Ctrl before Shift: Alt+F3 gives 0x68 + 2
    // = 0x6A.
    const uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Press(kExtended, static_cast<uint8_t>(base + n));
  }

  SDL_Scancode cursor_key = scancode;
  // With Num Lock on, holding Shift still selects the cursor meaning; otherwise the digit arrives
  // as text.
  if (IsKeypad(scancode) && (!num_lock || shift)) {
    if (const auto as_cursor = KeypadAsCursorKey(scancode)) cursor_key = *as_cursor;
  }
  for (const ExtendedKey& key : kCursorKeys) {
    if (key.scancode != cursor_key) continue;
    // A zero entry means the combination is dropped, not reported as a plain cursor key.
    if (ctrl) return key.with_ctrl != 0 ? Press(kExtended, key.with_ctrl) : KeyDownMeaning{};
    return Press(kExtended, key.plain);
  }
  if (IsKeypad(scancode) && scancode == SDL_SCANCODE_KP_5 && !num_lock) return {};

  if (ctrl && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    const auto letter = static_cast<uint8_t>(scancode - SDL_SCANCODE_A);
    // Ctrl+A to Ctrl+Z become characters 1 to 26: Ctrl+Z is 0x1A with scan code 0x2C. The
    // dereference holds because the table covers every letter.
    return Press(static_cast<uint8_t>(letter + 1), *TypingScanCode(scancode));
  }
  if (alt && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return Press(kExtended, *TypingScanCode(scancode));
  }
  if (alt && scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    // Alt+1 is 0x78 and Alt+0, ninth after it, 0x81.
    return Press(kExtended, static_cast<uint8_t>(0x78 + (scancode - SDL_SCANCODE_1)));
  }
  if (ctrl || alt) return {};  // no BIOS key, and the text that may follow is not typed
  return {KeyAction::Text, {}};
}

std::vector<KeyPress> TextToBios(std::string_view utf8, SDL_Scancode typed_by) {
  std::vector<KeyPress> keys;
  size_t at = 0;
  while (at < utf8.size()) {
    // Advances at least one byte even on malformed input, so the loop ends.
    const char32_t code_point = NextCodePoint(utf8, at);
    const int character = UnicodeToCp437(code_point);
    if (character < 0x20) continue;  // none, or a control character
    std::optional<uint8_t> scan_code;
    // The keypad goes first because its digits have their own codes: a 7 typed there gets 0x47,
    // not the top row's 0x08.
    if (IsKeypad(typed_by)) scan_code = TypingScanCode(typed_by);
    // Goes by character before position, so on a layout with Y and Z swapped a typed z still gets
    // the US Z code, 0x2C.
    if (!scan_code) scan_code = AsciiScanCode(code_point);
    // A character outside the US keyboard, such as é, takes the code of the key that typed it, or
    // 0 if that has none.
    if (!scan_code) scan_code = TypingScanCode(typed_by);
    keys.push_back(KeyPress{static_cast<uint8_t>(character), scan_code.value_or(0)});
  }
  return keys;
}

}  // namespace platform
