// The window host on a real display (the journey script runs this under Xvfb).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/playback_entries.h"
#include "tools/fli_writer/fli_writer.h"

#include "platform/hosts/window/monitor_area.h"
#include "platform/hosts/window/window_host.h"

namespace platform {
namespace {

// Skips its tests when DISPLAY is unset or empty: GTEST_SKIP in SetUp keeps the test body from
// running.
class OnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  }
};

// The filled error is what separates this from having no display, where Open also gives null but
// leaves the error empty.
TEST_F(OnDisplay, AMissingFontIsAClearErrorNotATerminal) {
  std::string error;
  EXPECT_EQ(WindowHost::Open(error, {"/nonexistent/default8x16.psf.gz"}), nullptr);
  EXPECT_NE(error.find("/nonexistent/default8x16.psf.gz"), std::string::npos) << error;
  EXPECT_NE(error.find("console-data"), std::string::npos) << error;
}

TEST_F(OnDisplay, TheWindowStartsAtAWholeMultipleOfTheMonitorArea) {
  std::string error;
  const auto host = WindowHost::Open(error);
  ASSERT_NE(host, nullptr) << error;
  // Counts on the host's window having id 1, the first that SDL hands out.
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  // The expected size comes from the same usable area, without panels and the like, so the test
  // holds on a display of another size.
  const int scale = WindowScaleToFit(usable.w, usable.h);
  EXPECT_EQ(width, kMonitorBaseWidth * scale);
  EXPECT_EQ(height, kMonitorBaseHeight * scale);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
}

void PushKeyDown(SDL_Scancode scancode, uint16_t modifiers) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  event.key.keysym.mod = modifiers;
  // SDL_PushEvent gives 1 when the event is queued and 0 when a filter drops it, so a lost event
  // is reported here.
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // At most size - 1 bytes are copied into a zeroed event, so the text stays terminated.
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST_F(OnDisplay, EventsBecomeBiosKeysBreaksAndFullScreen) {
  std::string error;
  const auto host = WindowHost::Open(error);
  ASSERT_NE(host, nullptr) << error;
  // The host is declared before the machine that gets its raw pointer, and so is destroyed after
  // it.
  Machine machine(std::make_unique<VirtualClock>(), host.get());
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);

  PushKeyDown(SDL_SCANCODE_A, KMOD_LSHIFT);
  PushText("A");
  PushKeyDown(SDL_SCANCODE_X, KMOD_LALT);
  PushText("x");  // X11 types the letter under Alt too; it is not a key of its own
  PushKeyDown(SDL_SCANCODE_F1, 0);
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  host->Service(machine, TurnReason::KeyTest);
  EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Seven events leave three keys: A takes its character from the text event, Alt+X and F1 come
  // from the key event alone with character 0, and Alt+Enter switches to full screen.
  const std::vector<KeyPress> expected = {{'A', 0x1E}, {0, 0x2D}, {0, 0x3B}};
  for (const KeyPress& key : expected) {
    ASSERT_TRUE(machine.KeyAvailable());
    EXPECT_EQ(machine.PopKey(), key);
  }
  EXPECT_FALSE(machine.KeyAvailable()) << "Alt+Enter is the window's own";

  // The second Alt+Enter, now with the keypad's Enter and right Alt, leaves full screen again.
  // Ctrl+C sets the pending break and puts no key in the buffer.
  PushKeyDown(SDL_SCANCODE_KP_ENTER, KMOD_RALT);
  PushKeyDown(SDL_SCANCODE_C, KMOD_LCTRL);
  host->Service(machine, TurnReason::KeyWait);  // a key wait always takes the events
  EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_TRUE(machine.BreakPending());
  EXPECT_FALSE(machine.KeyAvailable());
}

TEST_F(OnDisplay, ClosingTheWindowEndsTheProgramAsCtrlBreakDoes) {
  std::string error;
  const auto host = WindowHost::Open(error);
  ASSERT_NE(host, nullptr) << error;
  Machine machine(std::make_unique<VirtualClock>(), host.get());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  try {
    // The close request must be noticed even on a timer read, since a program busy with an
    // animation may not ask for keys. It arrives as a ProgramEnd thrown out of Service.
    host->Service(machine, TurnReason::TimerRead);
    FAIL() << "the program went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 255);
    EXPECT_FALSE(end.run_time_error);
  }
  host->Shutdown(machine);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the window is closed before the last words";
}

// `frames` pictures, each with one more column of white than the one before.
std::filesystem::path WriteGrowingBar(int frames, uint16_t speed) {
  std::vector<fli_writer::Picture> pictures;
  // Counting from 1 gives the first picture one white column already, so it differs from a black
  // screen.
  for (int f = 1; f <= frames; ++f) {
    fli_writer::Picture picture(fli_writer::kPixels, 0);
    for (int y = 0; y < fli_writer::kHeight; ++y) {
      for (int x = 0; x < f; ++x) picture[static_cast<size_t>(y * fli_writer::kWidth + x)] = 1;
    }
    pictures.push_back(std::move(picture));
  }
  fli_writer::Palette palette{};
  // 63 is the top of a 6-bit DAC component, so index 1 is full white.
  palette[1] = {63, 63, 63};
  const std::vector<fli_writer::Palette> palettes(pictures.size(), palette);
  // Process id and speed in the name keep parallel runs and the two speeds apart.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("bar-" + std::to_string(getpid()) + "-" +
                                      std::to_string(speed) + ".fli");
  fli_writer::WriteFile(path, fli_writer::EncodeFile(
                                  fli_writer::EncodeAnimation(pictures, palettes, speed)));
  return path;
}

TEST_F(OnDisplay, EveryFrameOfASpeedZeroAnimationReachesTheWindow) {
  constexpr int kFrames = 40;
  std::string error;
  const auto host = WindowHost::Open(error);
  ASSERT_NE(host, nullptr) << error;
  Machine machine(std::make_unique<RealClock>(), host.get());
  // PlayFliOnce takes no machine argument, so the one under test is installed for it beforehand.
  InstallMachine(&machine);
  for (const int speed : {0, 1}) {
    const std::filesystem::path file = WriteGrowingBar(kFrames, static_cast<uint16_t>(speed));
    // The host's counter runs on across both speeds, so the difference is compared: 40 frames and
    // the ring frame make 41.
    const uint64_t before = host->pictures_presented();
    playback::PlayFliOnce(file.string());
    machine.Service(TurnReason::KeyTest);  // the text screen after it, as the menu shows it
    std::filesystem::remove(file);
    // Frames 1 to 40 and the ring frame, each different from the one before.
    EXPECT_EQ(host->pictures_presented() - before, kFrames + 1u) << "speed " << speed;
  }
  // Uninstalled before the local machine is destroyed, so that no pointer to it stays behind.
  InstallMachine(nullptr);
}

}  // namespace
}  // namespace platform
