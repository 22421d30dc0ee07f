// The programs' entry for the web page: the folder that the DOS flow runs in (PELVANO.CFG from
// the page's storage, the intro and the demo animations drawn now by the project's writer), then
// whatever the page asks for, one program after another: the DOS flow, Setup, a file played
// directly as `pelvano FILE` plays it.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/browser/browser_host.h"
#include "platform/hosts/browser/page_bridge.h"
#include "platform/hosts/window/psf_font.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "player/direct_play.h"
#include "player/player_main.h"
#include "setup/setup_main.h"
#include "tools/fli_writer/fli_writer.h"
#include "tools/make_animations/demo_animations.h"
#include "tools/make_animations/intro_animation.h"

extern const uint8_t kPageFontPsf[];
extern const size_t kPageFontPsfBytes;

namespace {

// The page's current folder (page.js puts PELVANO.CFG and the files given to the page there).
constexpr const char* kFolder = "/dos";

void DrawAnimations() {
  const std::filesystem::path folder = kFolder;
  fli_writer::WriteFile(folder / "OXTA.DAT",
                        fli_writer::EncodeFile(animations::MakeIntroAnimation()));
  for (const auto& demo : animations::MakeDemoAnimations()) {
    fli_writer::WriteFile(folder / demo.file_name, fli_writer::EncodeFile(demo.animation));
  }
}

// Each line of `text` to the page, and to the browser's console.
void TellPage(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::cerr << line << '\n';
    platform::page::Message(line);
  }
}

// A message of direct play names the file by its path in the folder; the page names it as the
// user knows it.
std::string WithDisplayName(const std::string& message, const platform::page::Event& request) {
  if (request.display_name.empty() || message.rfind(request.path + ":", 0) != 0) return message;
  return request.display_name + message.substr(request.path.size());
}

class PageRunner {
 public:
  explicit PageRunner(platform::BrowserHost& host) : host_(host) {
    host_.play_inside = [this](platform::Machine&) {
      // Anything else asked for stays asked: the program the file played inside ends for it.
      while (host_.PlayRequested()) Run(*host_.TakeRunRequest());
    };
  }

  [[noreturn]] void RunForever() {
    for (;;) {
      std::optional<platform::page::Event> request = host_.TakeRunRequest();
      if (!request) {
        platform::page::State("ended");
        request = host_.WaitForRunRequest();
      }
      Run(*request);
    }
  }

 private:
  void Run(const platform::page::Event& request) {
    using platform::page::RunWhat;
    const bool play = request.what == RunWhat::Play;
    const bool was_playing = playing_;
    playing_ = play;
    host_.set_playing(play);
    running_.push_back(play ? "play" : request.what == RunWhat::Setup ? "setup" : "dos");
    platform::page::State(running_.back());
    std::vector<std::string> messages;
    std::function<void()> flow;
    switch (request.what) {
      case RunWhat::DosFlow:
        flow = [] {
          player::ResetPlayerGlobals();
          player::PlayerMain();
        };
        break;
      case RunWhat::Setup:
        flow = setup::SetupMain;
        break;
      case RunWhat::Play:
        flow = [&] { player::DirectPlay({request.path}, {.loop = request.loop}, messages); };
        break;
    }
    platform::Machine machine(std::make_unique<platform::PageClock>(), &host_);
    machine.SetTickCountFromLocalTime();
    std::ostringstream out;
    std::ostringstream errors;
    platform::RunProgramToEnd(machine, flow, out, errors);
    std::cout << out.str() << std::flush;  // what the program left on its screen
    TellPage(errors.str());
    for (const std::string& message : messages) TellPage(WithDisplayName(message, request));
    platform::page::State(request.what == RunWhat::Setup ? "setup ended" : "program ended");
    running_.pop_back();
    if (!running_.empty()) platform::page::State(running_.back());  // the program it was inside
    playing_ = was_playing;
    host_.set_playing(was_playing);
  }

  platform::BrowserHost& host_;
  bool playing_ = false;
  std::vector<std::string> running_;  // what runs, the outermost first
};

}  // namespace

int main() {
  std::string error;
  std::optional<platform::Cp437Font> font =
      platform::ParsePsfFont(std::span(kPageFontPsf, kPageFontPsfBytes), error);
  if (!font) {
    platform::page::Message("the page's font cannot be used: " + error);
    return 1;
  }
  try {
    std::filesystem::create_directories(kFolder);
    DrawAnimations();
  } catch (const std::exception& e) {
    platform::page::Message(std::string("cannot make the demo folder: ") + e.what());
  }
  if (chdir(kFolder) != 0) platform::page::Message("cannot enter the demo folder");
  // The page's Keys button lists direct play's keys, whatever runs.
  platform::page::KeysHelp(player::DirectPlayKeys(), false);
  platform::BrowserHost host(*font);
  PageRunner runner(host);
  runner.RunForever();
}
