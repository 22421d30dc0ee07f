// Where the programs find the data installed with them: ../share/pelvano beside the program's own
// file (as /proc/self/exe names it, links resolved), so that an installed, unpacked or moved tree
// finds its own data wherever it lies.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The running program's file, or "" when the system does not say.
std::string ProgramFile();

// ../share/pelvano/NAME beside `program_file`, or "" when `program_file` is empty.
std::string InstalledDataFile(std::string_view name, const std::string& program_file);

// The intro a DOS flow plays: `dos_name` in the current folder (in any letters' case) when there
// is such an entry there; else the installed one when it exists; else `dos_name` as it stands,
// which the playback entry passes over quietly.
std::string IntroFile(std::string_view dos_name, const std::string& program_file = ProgramFile());

}  // namespace platform
