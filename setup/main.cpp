#include "platform/hosts/host_choice.h"
#include "setup/setup_main.h"

int main() { return platform::RunOnChosenHost(setup::SetupMain); }
