// How a terminal is to draw the picture, as --graphics asks: found out from the terminal's
// answers (auto), or one way whatever it answers.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class GraphicsChoice { Auto, Kitty, Sixel, Blocks };

// "auto", "kitty", "sixel" or "blocks".
inline std::optional<GraphicsChoice> ParseGraphicsChoice(std::string_view text) {
  if (text == "auto") return GraphicsChoice::Auto;
  if (text == "kitty") return GraphicsChoice::Kitty;
  if (text == "sixel") return GraphicsChoice::Sixel;
  if (text == "blocks") return GraphicsChoice::Blocks;
  return std::nullopt;
}

}  // namespace platform
