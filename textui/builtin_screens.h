// The player's two full-screen pictures, as crunched streams (textui/crunched_screen.h), made for
// the first cell of the colour text buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace textui {

inline constexpr size_t kMenuScreenBytes = 287;
inline constexpr size_t kInfoScreenBytes = 365;

// The menu screen: a title bar over rows 0-2 and a right-pointing arrowhead of lines over rows
// 5-14, whose blank left side takes the three menu items (console column 25, rows 10-12).
extern const std::array<uint8_t, kMenuScreenBytes> MenuScreen;
// The information screen: title, notice and eight lines about the program between rules.
extern const std::array<uint8_t, kInfoScreenBytes> InfoScreen;

// The texts in the screens' title bars (75, 30 and 26 characters).
extern const std::string_view kMenuTitle;
extern const std::string_view kInfoTitle;
extern const std::string_view kInfoNotice;

}  // namespace textui
