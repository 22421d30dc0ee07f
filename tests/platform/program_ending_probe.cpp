// Ends the way its argument asks, on a headless machine, writing where the programs write:
// the text screen and then any run-time error line to standard output.
#include <iostream>
#include <memory>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/run_error.h"

int main(int argc, char** argv) {
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  platform::HeadlessHost host;
  platform::Machine machine(std::make_unique<platform::VirtualClock>(), &host);
  if (scenario == "break") machine.SignalBreak();
  return platform::RunProgram(
      machine,
      [&] {
        console::WriteLine("probe");
        if (scenario == "missing-file") {
          dos::UntypedFile file;
          file.Assign("MISSING.FLI");
          file.Reset();
          char header[128];
          file.BlockRead(header, sizeof header);
        } else if (scenario == "short-read") {
          dos::UntypedFile file;
          file.Assign("SHORT.FLI");
          file.Reset();
          char header[128];
          file.BlockRead(header, sizeof header);
        } else if (scenario == "break") {
          console::ReadKey();
        }
      },
      std::cout, std::cout);
}
