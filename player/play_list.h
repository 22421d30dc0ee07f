// What `pelvano FILE...` plays: the files as given, a folder as the FLI and FLC files in it in
// name order (numbers in names in number order: 2.fli before 10.fli), "-" as standard input.
#pragma once

#include <string>
#include <vector>

namespace player {

// The arguments with each folder replaced by its animations; a folder that has none adds a
// line to `messages` ("FOLDER: no FLI or FLC files in it").
std::vector<std::string> ExpandFolders(const std::vector<std::string>& arguments,
                                       std::vector<std::string>& messages);

// Name order with runs of digits compared as numbers, letters without regard to case.
bool NameOrderLess(const std::string& a, const std::string& b);

}  // namespace player
