// Reading a whole number from text, the way the system reads every integer: leading blanks,
// an optional sign, then decimal digits or "$" and hexadecimal digits, and nothing left over.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textui {

// The value, or nothing when the text is not a whole number (or does not fit 32 bits).
std::optional<int32_t> ReadInteger(std::string_view text);

}  // namespace textui
