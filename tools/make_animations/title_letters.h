// The letters of the title, drawn on a grid of 5 x 7 cells of our own design: only the seven
// letters the intro needs.
#pragma once

#include <array>
#include <string_view>

namespace animations {

inline constexpr int kLetterColumns = 5;
inline constexpr int kLetterRows = 7;

// Rows of the letter, '#' for a filled cell; every row blank for a letter not in the set.
std::array<std::string_view, kLetterRows> LetterCells(char letter);

}  // namespace animations
