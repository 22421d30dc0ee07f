/*
 * Turns a key going down into an action for the host, and typed text into character and scan-code
 * pairs, from fixed US-keyboard tables. A host asks KeyDownToBios first and hands the key's text
 * to TextToBios only when the answer is Text, so that one key press is not queued twice. Neither
 * function keeps state between calls; everything follows from the position, the modifiers and the
 * text. The tests in KeyDownToBios run from special to general, and several of them rely on
 * earlier ones having returned.
 */
#include "platform/hosts/bios_keys.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr uint8_t kExtended = 0;

// Meaningful only inside a run of consecutive positions, such as A to Z: C is 6 and A is 4, which
// gives 2.
int Offset(KeyPosition position, KeyPosition from) {
  return static_cast<int>(position) - static_cast<int>(from);
}
// May give a position without an enumerator, such as B; the enum's fixed underlying type makes
// such values valid.
KeyPosition Advance(KeyPosition from, int by) {
  return static_cast<KeyPosition>(static_cast<int>(from) + by);
}

// Scan codes of the US keyboard's typing keys, by key position.
std::optional<uint8_t> TypingScanCode(KeyPosition position) {
  // Indexed by letter, because scan codes follow the keyboard's rows rather than the alphabet: C
  // has index 2 and gives 0x2E.
  static constexpr std::array<uint8_t, 26> kLetters = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (position >= KeyPosition::A && position <= KeyPosition::Z) {
    return kLetters[static_cast<size_t>(Offset(position, KeyPosition::A))];
  }
  // 0 comes after 9 in both numberings, so one range serves all ten digits: Digit0 has offset 9
  // and gives 0x0B.
  if (position >= KeyPosition::Digit1 && position <= KeyPosition::Digit0) {
    return static_cast<uint8_t>(0x02 + Offset(position, KeyPosition::Digit1));
  }
  // Enter, Escape, Backspace, Tab, function and cursor keys end in nullopt here; KeyDownToBios
  // holds their codes itself.
  switch (position) {
    case KeyPosition::Minus: return 0x0C;
    case KeyPosition::Equals: return 0x0D;
    case KeyPosition::LeftBracket: return 0x1A;
    case KeyPosition::RightBracket: return 0x1B;
    case KeyPosition::Semicolon: return 0x27;
    case KeyPosition::Apostrophe: return 0x28;
    case KeyPosition::Grave: return 0x29;
    case KeyPosition::Backslash: return 0x2B;
    case KeyPosition::NonUsBackslash: return 0x56;
    case KeyPosition::Comma: return 0x33;
    case KeyPosition::Period: return 0x34;
    case KeyPosition::Slash: return 0x35;
    case KeyPosition::Space: return 0x39;
    case KeyPosition::KeypadMultiply: return 0x37;
    case KeyPosition::KeypadMinus: return 0x4A;
    case KeyPosition::KeypadPlus: return 0x4E;
    case KeyPosition::KeypadDivide: return 0x35;
    case KeyPosition::Keypad7: return 0x47;
    case KeyPosition::Keypad8: return 0x48;
    case KeyPosition::Keypad9: return 0x49;
    case KeyPosition::Keypad4: return 0x4B;
    case KeyPosition::Keypad5: return 0x4C;
    case KeyPosition::Keypad6: return 0x4D;
    case KeyPosition::Keypad1: return 0x4F;
    case KeyPosition::Keypad2: return 0x50;
    case KeyPosition::Keypad3: return 0x51;
    case KeyPosition::Keypad0: return 0x52;
    case KeyPosition::KeypadPeriod: return 0x53;
    default: return std::nullopt;
  }
}

// The range takes in KeypadEnter too, which KeyDownToBios has already dealt with before it asks.
bool IsKeypad(KeyPosition position) {
  return position >= KeyPosition::KeypadDivide && position <= KeyPosition::KeypadPeriod;
}

// The scan code the US keyboard types an ASCII character with.
std::optional<uint8_t> AsciiScanCode(char32_t c) {
  // Both cases of a letter come from one key, so 'c' and 'C' both give 0x2E.
  if (c >= U'a' && c <= U'z') return TypingScanCode(Advance(KeyPosition::A, static_cast<int>(c - U'a')));
  if (c >= U'A' && c <= U'Z') return TypingScanCode(Advance(KeyPosition::A, static_cast<int>(c - U'A')));
  if (c >= U'1' && c <= U'9') return static_cast<uint8_t>(0x02 + (c - U'1'));
  switch (c) {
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
  KeyPosition position;
  uint8_t plain;
  uint8_t with_ctrl;
};
constexpr std::array<ExtendedKey, 10> kCursorKeys = {{
    {KeyPosition::Up, 0x48, 0x00},
    {KeyPosition::Down, 0x50, 0x00},
    {KeyPosition::Left, 0x4B, 0x73},
    {KeyPosition::Right, 0x4D, 0x74},
    {KeyPosition::Home, 0x47, 0x77},
    {KeyPosition::End, 0x4F, 0x75},
    {KeyPosition::PageUp, 0x49, 0x84},
    {KeyPosition::PageDown, 0x51, 0x76},
    {KeyPosition::Insert, 0x52, 0x00},
    {KeyPosition::Delete, 0x53, 0x00},
}};

// The keypad's keys with Num Lock off act as the cursor keys.
std::optional<KeyPosition> KeypadAsCursorKey(KeyPosition position) {
  // Keypad5 and the operator keys give nullopt, and the caller then keeps the position it had.
  switch (position) {
    case KeyPosition::Keypad8: return KeyPosition::Up;
    case KeyPosition::Keypad2: return KeyPosition::Down;
    case KeyPosition::Keypad4: return KeyPosition::Left;
    case KeyPosition::Keypad6: return KeyPosition::Right;
    case KeyPosition::Keypad7: return KeyPosition::Home;
    case KeyPosition::Keypad1: return KeyPosition::End;
    case KeyPosition::Keypad9: return KeyPosition::PageUp;
    case KeyPosition::Keypad3: return KeyPosition::PageDown;
    case KeyPosition::Keypad0: return KeyPosition::Insert;
    case KeyPosition::KeypadPeriod: return KeyPosition::Delete;
    default: return std::nullopt;
  }
}

KeyDownMeaning Press(uint8_t character, uint8_t scan_code) {
  return {KeyAction::Press, KeyPress{character, scan_code}};
}

// Decodes one UTF-8 sequence at `at`, moving past it; U+FFFD for a malformed one.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass for
  // ASCII below.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // Needs `at` to be inside the text. The lead byte is consumed even when it is malformed, so the
  // caller's loop always advances.
  const uint8_t lead = byte(at++);
  if (lead < 0x80) return lead;
  int length = 0;
  char32_t code = 0;
  // `length` counts the bytes after the lead. For C3 A9 the lead leaves 3, and (3 << 6) | 0x29
  // gives 0xE9.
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
    // The byte that breaks a sequence is not consumed, so decoding resumes with it: E2 41 gives
    // U+FFFD, then 'A'.
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return U'\uFFFD';
    code = (code << 6) | (byte(at++) & 0x3F);
  }
  return code;
}

}  // namespace

KeyDownMeaning KeyDownToBios(KeyPosition position, KeyModifiers modifiers) {
  const bool shift = modifiers.shift;
  const bool ctrl = modifiers.ctrl;
  // Right Alt is AltGr on many layouts: it types characters, so only left Alt makes Alt keys.
  const bool alt = modifiers.left_alt && !ctrl;
  const bool num_lock = modifiers.num_lock;
  const bool is_enter = position == KeyPosition::Enter || position == KeyPosition::KeypadEnter;

  // Looks at the raw modifiers, so right Alt counts here although it makes no Alt keys further
  // down.
  if (is_enter && (modifiers.left_alt || modifiers.right_alt)) return {KeyAction::ToggleFullScreen, {}};
  // Has to precede the Ctrl+letter case, which would turn Ctrl-C into an ordinary key with
  // character 3.
  if (ctrl && (position == KeyPosition::C || position == KeyPosition::Pause ||
               position == KeyPosition::Cancel)) {
    return {KeyAction::Break, {}};
  }

  if (is_enter) return ctrl ? Press(0x0A, 0x1C) : Press(0x0D, 0x1C);
  switch (position) {
    case KeyPosition::Escape: return Press(0x1B, 0x01);
    case KeyPosition::Backspace: return ctrl ? Press(0x7F, 0x0E) : Press(0x08, 0x0E);
    case KeyPosition::Tab: return shift ? Press(kExtended, 0x0F) : Press(0x09, 0x0F);
    default: break;
  }
  if (position >= KeyPosition::F1 && position <= KeyPosition::F10) {
    const auto n = static_cast<uint8_t>(Offset(position, KeyPosition::F1));
    // Each set is ten consecutive codes: Shift+F3 is 0x54 + 2 = 0x56. With Ctrl and Alt both down
    // `alt` is false, so the Ctrl set applies.
    const uint8_t base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
    return Press(kExtended, static_cast<uint8_t>(base + n));
  }

  KeyPosition cursor_key = position;
  // With Num Lock on and no Shift the position stays a keypad one, misses the cursor table and can
  // reach Text as a digit.
  if (IsKeypad(position) && (!num_lock || shift)) {
    if (const auto as_cursor = KeypadAsCursorKey(position)) cursor_key = *as_cursor;
  }
  for (const ExtendedKey& key : kCursorKeys) {
    if (key.position != cursor_key) continue;
    // A cursor key without a Ctrl code, such as Ctrl+Up, gives the default meaning, Ignore, rather
    // than its plain code.
    if (ctrl) return key.with_ctrl != 0 ? Press(kExtended, key.with_ctrl) : KeyDownMeaning{};
    return Press(kExtended, key.plain);
  }
  // Keypad5 has no cursor key to become, so without this it would go on to the Text answer.
  if (IsKeypad(position) && position == KeyPosition::Keypad5 && !num_lock) return {};

  if (ctrl && position >= KeyPosition::A && position <= KeyPosition::Z) {
    const auto letter = static_cast<uint8_t>(Offset(position, KeyPosition::A));
    // Ctrl+A to Ctrl+Z give characters 1 to 26. The scan code still tells keys apart: Ctrl+H and
    // Backspace share character 8 but have 0x23 and 0x0E. The dereference holds because every
    // letter has a code.
    return Press(static_cast<uint8_t>(letter + 1), *TypingScanCode(position));
  }
  if (alt && position >= KeyPosition::A && position <= KeyPosition::Z) {
    return Press(kExtended, *TypingScanCode(position));
  }
  if (alt && position >= KeyPosition::Digit1 && position <= KeyPosition::Digit0) {
    // Alt digits have a run of their own instead of the typing codes: Alt+1 is 0x78 and Alt+0 is
    // 0x81.
    return Press(kExtended, static_cast<uint8_t>(0x78 + Offset(position, KeyPosition::Digit1)));
  }
  if (ctrl || alt) return {};  // no BIOS key, and the text that may follow is not typed
  // Right Alt alone also ends here, so the character it selects is taken from the text.
  return {KeyAction::Text, {}};
}

std::vector<KeyPress> TextToBios(std::string_view utf8, KeyPosition typed_by) {
  std::vector<KeyPress> keys;
  size_t at = 0;
  while (at < utf8.size()) {
    const char32_t code_point = NextCodePoint(utf8, at);
    const int character = UnicodeToCp437(code_point);
    if (character < 0x20) continue;  // none, or a control character
    std::optional<uint8_t> scan_code;
    // The keypad goes first because its characters also exist on the main keys: '+' from
    // KeypadPlus must give 0x4E, not 0x0D.
    if (IsKeypad(typed_by)) scan_code = TypingScanCode(typed_by);
    // The character outranks the position, so a 'z' gives 0x2C wherever the user's layout puts
    // that key.
    if (!scan_code) scan_code = AsciiScanCode(code_point);
    // For characters the US keyboard lacks, the key's place decides: an é typed at the 2 key gives
    // 0x03. If that fails too, the scan code is 0 and the character is still delivered.
    if (!scan_code) scan_code = TypingScanCode(typed_by);
    keys.push_back(KeyPress{static_cast<uint8_t>(character), scan_code.value_or(0)});
  }
  return keys;
}

}  // namespace platform
