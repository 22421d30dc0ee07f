// pelvano's main flow: the play mode from PELVANO.CFG, the intro, then the menu loop (play a
// typed FLI file, the information screen, exit) until Exit, and the credits line.
#pragma once

#include <cstdint>

#include "textui/lightbar_menu.h"

namespace player {

// The menu record, filled anew before every menu run, and the selection, which keeps the item
// chosen last between runs.
extern textui::LightbarMenu MenuRecord;
extern uint8_t MenuSelection;

// Everything a program start finds zeroed: the two globals above and the collapse's buffer flag.
void ResetPlayerGlobals();

// The whole program on the installed machine. Returns after Exit (exit code 0); a configuration
// that is missing or not accepted ends the program with exit code 2.
void PlayerMain();

}  // namespace player
