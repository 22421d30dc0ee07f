/*
 * Holds the letter shapes as string literals, so the returned views stay valid for the whole run.
 */
#include "tools/make_animations/title_letters.h"

namespace animations {

// DrawLetter indexes every row up to kLetterColumns without a length check, so each string must
// keep exactly five characters.
std::array<std::string_view, kLetterRows> LetterCells(char letter) {
  switch (letter) {
    case 'P':
      return {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."};
    case 'E':
      return {"#####", "#....", "#....", "####.", "#....", "#....", "#####"};
    case 'L':
      return {"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
    case 'V':
      return {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."};
    case 'A':
      return {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
    case 'N':
      return {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"};
    case 'O':
      return {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
    default:
      // An unknown letter draws nothing but still takes its width in the title.
      return {".....", ".....", ".....", ".....", ".....", ".....", "....."};
  }
}

}  // namespace animations
