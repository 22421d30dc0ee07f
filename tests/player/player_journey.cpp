/*
 * Runs the player's main function on a headless machine, inside a temporary folder made the
 * current one, and records what it shows. Files, typed keys and the playback key are set up before
 * Run; during it the host calls OnTurn, which notes collapses, counts graphics turns, pushes the
 * playback key and takes a snapshot at each key wait.
 */
#include "tests/player/player_journey.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "platform/console.h"
#include "player/player_main.h"
#include "tools/fli_writer/fli_writer.h"

namespace player_journey {

namespace {
// Enough host turns of playback for the continuous player to have gone round more than once.
constexpr int kTurnsBeforePlaybackKey = 600;
}  // namespace

Journey::Journey() : previous_folder_(std::filesystem::current_path()) {
  // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "pelvano-player-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  // The current folder belongs to the whole process, so journeys must not overlap.
  std::filesystem::current_path(folder_);
  pc_.host().on_turn = [this](platform::Machine& m, platform::TurnReason r) { OnTurn(m, r); };
}

Journey::~Journey() {
  pc_.host().on_turn = nullptr;
  // Step out of the folder before deleting it; the error_code overload keeps a failed removal from
  // throwing in a destructor.
  std::filesystem::current_path(previous_folder_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void Journey::WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

void Journey::WriteAnimation(const std::string& name) {
  using namespace fli_writer;
  Animation animation;
  animation.header.speed = 1;
  const std::vector<Rgb> colours(256, Rgb{10, 20, 30});
  Bytes pixels(kPixels, 7);
  // The last record is the ring frame, a lone copy chunk, so its size is kRingRecordBytes: 16 + 6
  // + 64000 = 64022.
  animation.frames = {FrameOf({PaletteChunk({PalettePacket{0, colours}}), CopyChunk(pixels)}),
                      FrameOf({BlackChunk()}), FrameOf({CopyChunk(pixels)})};
  // Qualified because the member WriteFile would hide the writer's function.
  fli_writer::WriteFile(folder_ / name, EncodeFile(animation));
}

// `bytes` must not exceed the file's size: the subtraction is unsigned and would wrap.
void Journey::CutShort(const std::string& name, size_t bytes) {
  const std::filesystem::path path = folder_ / name;
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

void Journey::MakeReadOnly(const std::string& name) {
  std::filesystem::permissions(folder_ / name, std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_write |
                                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
}

void Journey::PressDuringPlayback(size_t after_keys, platform::KeyPress key) {
  // One key is held at a time; a second call replaces it.
  playback_key_ = key;
  playback_key_after_ = after_keys;
}

platform::HeadlessPc::Outcome Journey::Run() { return pc_.Run(player::PlayerMain); }

void Journey::OnTurn(platform::Machine& machine, platform::TurnReason reason) {
  // Only a collapse leaves 0700h cells (a clear writes blanks, 20h): its first timed wait comes
  // once the twelve passes have folded the screen.
  if (machine.VideoMode() == platform::kModeText80x25) {
    bool folded = true;
    for (int i = 0; i < 12 * 80 && folded; ++i) folded = machine.TextCell(true, i) == 0x0700;
    if (!folded) {
      // folded_ lets one collapse count once, however many delays follow, until a top half with
      // other cells rearms it.
      folded_ = false;
    } else if (!folded_ && reason == platform::TurnReason::Delay) {
      collapses_.push_back(static_cast<uint8_t>(machine.TextCell(true, 12 * 80 + 25) & 0xFF));
      folded_ = true;
    }
  }
  if (machine.VideoMode() == platform::kModeGraphics320x200) {
    ++graphics_turns_;
    ++total_graphics_turns_;
    // One snapshot is taken per key wait, so their number stands for the keys read: 6 after
    // "1anim" and Enter.
    if (playback_key_ && snapshots_.size() >= playback_key_after_ &&
        graphics_turns_ >= kTurnsBeforePlaybackKey) {
      machine.PushKey(*playback_key_);
      playback_key_.reset();
    }
  }
  if (reason != platform::TurnReason::KeyWait) return;
  Snapshot shot;
  for (int i = 0; i < 2000; ++i) shot.cells.push_back(machine.TextCell(true, i));
  shot.cursor_x = machine.cursor_column + 1;
  shot.cursor_y = machine.cursor_row + 1;
  shot.video_mode = machine.VideoMode();
  shot.graphics_turns = graphics_turns_;
  // Restart the count, so each snapshot covers only the turns since the one before.
  graphics_turns_ = 0;
  snapshots_.push_back(std::move(shot));
}

}  // namespace player_journey
