// The setup program: plays the intro, asks for the play type and writes it as the one line of
// the configuration file that pelvano reads at start.
#pragma once

namespace setup {

// The whole program on the installed machine. Returns normally after the file is written (exit
// code 0); a failed file operation ends the program with its run-time error.
void SetupMain();

}  // namespace setup
