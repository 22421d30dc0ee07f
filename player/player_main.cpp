#include "player/player_main.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/installed_data.h"
#include "platform/machine.h"
#include "platform/run_error.h"
#include "playback/playback_entries.h"
#include "textui/builtin_screens.h"
#include "textui/collapse.h"
#include "textui/crunched_screen.h"
#include "textui/pipe_writer.h"

namespace player {

textui::LightbarMenu MenuRecord{};
uint8_t MenuSelection = 0;

namespace {

enum class PlayMode : uint8_t { Once = 0, Continuous = 1 };

constexpr std::string_view kConfigFile = "PELVANO.CFG";
constexpr std::string_view kConfigMissingMessage = "Invalid Config File, Please Run Setup.Exe";
constexpr std::string_view kConfigRefusedMessage = "Invalid Config File, Please Run Setup.exe";
// For standard error after the screen's message: the way on from here on this system.
constexpr std::string_view kConfigMissingHint =
    "pelvano: no PELVANO.CFG in this folder: run pelvano-setup here first, or play a file "
    "directly with pelvano FILE";
constexpr std::string_view kIntroFile = "OXTA.DAT";
constexpr std::string_view kFileNamePrompt = "|15E|07n|08ter The FileName [No .FLI] : ";
constexpr std::string_view kExtension = ".fli";
constexpr std::string_view kInfoPrompt = "|15H|07i|08t |15A|07n|08y |15K|07e|08y";
constexpr std::string_view kCreditsLine =
    "|15Pel|07vano |15v|071|08.|0720 |15By|07: |15Iska Tarrow |08[(C) 1994 Orrinvale Software]";

constexpr int kExitConfig = 2;
constexpr size_t kConfigLineLength = 255;
constexpr size_t kFileNameLength = 8;
constexpr int kInfoPromptColumn = 35;
constexpr int kInfoPromptRow = 24;

constexpr uint8_t kChoicePlay = 1;
constexpr uint8_t kChoiceInfo = 2;
constexpr uint8_t kChoiceExit = 3;

[[noreturn]] void EndWithConfigMessage(std::string_view message, std::string_view hint = {}) {
  console::WriteLine(message);
  if (!hint.empty()) platform::Halt(kExitConfig, std::string(hint));
  platform::Halt(kExitConfig);
}

// Why PELVANO.CFG could not be read, for standard error: the screen says the same for every
// reason, as on DOS, where the file was either there or not.
std::string ConfigUnreadableHint(const dos::TextFile& config) {
  struct stat st {};
  if (stat(dos::HostPath(kConfigFile).c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::string(kConfigMissingHint);
    return "pelvano: cannot read PELVANO.CFG: " + std::string(std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) {
    return std::string("pelvano: PELVANO.CFG in this folder is ") +
           (S_ISDIR(st.st_mode) ? "a folder" : "not a regular file") +
           ": remove it and run pelvano-setup here, or play a file directly with pelvano FILE";
  }
  const int error = config.host_error() != 0 ? config.host_error() : EACCES;
  return "pelvano: cannot read PELVANO.CFG: " + std::string(std::strerror(error));
}

// What the refused first line holds, for standard error: bytes that a terminal would take as
// something else written as \xNN.
std::string ConfigRefusedHint(const std::string& line) {
  if (line.empty()) {
    return "pelvano: PELVANO.CFG in this folder starts with an empty line, not 1 or 2: run "
           "pelvano-setup here to write it anew";
  }
  std::string shown;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      shown.append("\\x").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
    }
  }
  return "pelvano: PELVANO.CFG in this folder holds '" + shown +
         "', not 1 or 2: run pelvano-setup here to write it anew";
}

PlayMode ReadPlayMode() {
  dos::TextFile config;
  config.Assign(kConfigFile);
  config.Reset(dos::IoCheck::Off);
  if (dos::IOResult() != 0) {
    EndWithConfigMessage(kConfigMissingMessage, ConfigUnreadableHint(config));
  }
  const std::string line = config.ReadLine(kConfigLineLength);
  if (line == "1") return PlayMode::Continuous;
  if (line == "2") return PlayMode::Once;
  EndWithConfigMessage(kConfigRefusedMessage, ConfigRefusedHint(line));
}

// The built-in screens always go to the colour buffer's first cell.
void PaintScreen(std::span<const uint8_t> stream) {
  textui::Uncrunch(stream, platform::Pc().Segment(platform::kSegmentColourText));
}

void NewScreen() {
  textui::CollapseScreen();
  console::ClearScreen();
}

void FillMenuRecord() {
  MenuRecord = textui::LightbarMenu{};
  MenuRecord.Items[0] = "1 - Play FLi File ";
  MenuRecord.Items[1] = "2 - Pelvano Info ";
  MenuRecord.Items[2] = "X - Exit Pelvano v1.20 ";
  for (int i = 0; i < 3; ++i) {
    MenuRecord.ItemX[i] = 25;
    MenuRecord.ItemY[i] = static_cast<uint8_t>(10 + i);
  }
  MenuRecord.Count = 3;
  MenuRecord.HiAttr = 15;
  MenuRecord.LoAttr = 8;
  MenuRecord.HotkeySelects = true;
}

void PromptAndPlay(PlayMode mode) {
  NewScreen();
  textui::WritePipe(kFileNamePrompt);
  std::string name = console::ReadLine(kFileNameLength);
  name += kExtension;
  // A file that cannot be played is passed over quietly; the loop goes on with the menu.
  if (mode == PlayMode::Continuous) {
    playback::PlayFliContinuous(name);
  } else {
    playback::PlayFliOnce(name);
  }
}

void ShowInformation() {
  NewScreen();
  PaintScreen(textui::InfoScreen);
  console::GotoXY(kInfoPromptColumn, kInfoPromptRow);
  textui::WritePipe(kInfoPrompt);
  // One key: of an extended key only its leading 0, so the menu reads the scan code next.
  console::ReadKey();
}

}  // namespace

void ResetPlayerGlobals() {
  MenuRecord = textui::LightbarMenu{};
  MenuSelection = 0;
  textui::ColourBufferActive = 0;
}

void PlayerMain() {
  ResetPlayerGlobals();
  const PlayMode mode = ReadPlayMode();
  playback::PlayFliOnce(platform::IntroFile(kIntroFile));
  for (;;) {
    NewScreen();
    PaintScreen(textui::MenuScreen);
    FillMenuRecord();
    textui::RunMenu(MenuRecord, MenuSelection);
    if (MenuSelection == kChoiceExit) break;
    if (MenuSelection == kChoicePlay) {
      PromptAndPlay(mode);
    } else if (MenuSelection == kChoiceInfo) {
      ShowInformation();
    }
    // 0, Esc: the menu again.
  }
  NewScreen();
  textui::WritePipeLine(kCreditsLine);
}

}  // namespace player
