#include "platform/hosts/host_choice.h"
#include "player/player_main.h"

int main() { return platform::RunOnChosenHost(player::PlayerMain); }
