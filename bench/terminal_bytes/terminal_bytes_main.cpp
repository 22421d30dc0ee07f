// Plays one animation once on the terminal host, as pelvano does, and then tells what the host
// wrote: updates and bytes for the picture, counted apart from the redraws of the whole screen.
// Usage: terminal_bytes FILE REPORT (REPORT gets "name value" lines; the screen is the terminal).
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/hosts/terminal/terminal_host.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/playback_entries.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: terminal_bytes FILE REPORT\n";
    return 1;
  }
  std::string error;
  std::unique_ptr<platform::TerminalHost> host = platform::TerminalHost::Open(error);
  if (!host) {
    std::cerr << error << '\n';
    return 1;
  }
  const std::string file = argv[1];
  platform::Machine machine(std::make_unique<platform::RealClock>(), host.get());
  machine.SetTickCountFromLocalTime();
  const int exit_code =
      platform::RunProgram(machine, [&] { playback::PlayFliOnce(file); }, std::cout, std::cerr);
  const platform::TerminalHost::Statistics& s = host->statistics();
  std::ofstream report(argv[2]);
  report << "picture_updates " << s.picture_updates << "\npicture_bytes " << s.picture_bytes
         << "\nfull_redraws " << s.full_redraws << "\nfull_redraw_bytes " << s.full_redraw_bytes
         << "\ntext_updates " << s.text_updates << "\nupdates_held_back " << s.updates_held_back
         << "\ndirect_colour "
         << (host->capabilities().picture_colours == platform::ColourDepth::Direct) << '\n';
  return exit_code;
}
