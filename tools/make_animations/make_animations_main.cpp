// Writes the intro and the demo animations into the folder named on the command line.
#include <exception>
#include <filesystem>
#include <iostream>

#include "tools/fli_writer/fli_writer.h"
#include "tools/make_animations/demo_animations.h"
#include "tools/make_animations/intro_animation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_animations OUTDIR\n";
    return 1;
  }
  try {
    // An existing folder is accepted, and missing parents are made.
    const std::filesystem::path out_dir = argv[1];
    std::filesystem::create_directories(out_dir);
    // Each animation is encoded completely before its write begins, so an encoding error leaves
    // that file untouched; files finished earlier stay in the folder.
    fli_writer::WriteFile(out_dir / "OXTA.DAT",
                          fli_writer::EncodeFile(animations::MakeIntroAnimation()));
    for (const auto& demo : animations::MakeDemoAnimations()) {
      fli_writer::WriteFile(out_dir / demo.file_name, fli_writer::EncodeFile(demo.animation));
    }
  } catch (const std::exception& error) {
    // Any standard exception ends the run with status 1, skipping the animations still to come.
    std::cerr << "make_animations: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
