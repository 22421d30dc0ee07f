// Running pelvano's main flow on the headless machine in a folder of its own, with scripted keys,
// and keeping what the screen showed whenever the program waited for a typed key.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine.h"

namespace player_journey {

// The text screen and the cursor as a key arrived, and whether an animation was shown since the
// key before.
struct Snapshot {
  std::vector<uint16_t> cells;  // 2000 cells of the colour buffer
  int cursor_x = 0;             // 1-based, as the console gives them
  int cursor_y = 0;
  uint8_t video_mode = 0;
  int graphics_turns = 0;       // host turns in mode 13h since the previous key

  uint8_t Char(int row, int column) const { return static_cast<uint8_t>(cells[row * 80 + column] & 0xFF); }
  uint8_t Attr(int row, int column) const { return static_cast<uint8_t>(cells[row * 80 + column] >> 8); }
  std::string Text(int row, int column, int count) const {
    std::string out;
    for (int c = column; c < column + count; ++c) out.push_back(static_cast<char>(Char(row, c)));
    return out;
  }
};

class Journey {
 public:
  Journey();
  ~Journey();
  Journey(const Journey&) = delete;
  Journey& operator=(const Journey&) = delete;

  // Files in the program's current folder.
  void WriteFile(const std::string& name, const std::string& bytes);
  void WriteAnimation(const std::string& name);  // a short, well-made FLI file
  void MakeReadOnly(const std::string& name);
  // The file with its last `bytes` dropped; kRingRecordBytes drops the animation's ring frame.
  void CutShort(const std::string& name, size_t bytes);
  static constexpr size_t kRingRecordBytes = 16 + 6 + 64000;

  platform::HeadlessHost& host() { return pc_.host(); }
  platform::Machine& machine() { return pc_.machine(); }

  // A key pressed while an animation is on the screen, once the program has read `after_keys`
  // typed keys (so the intro is left alone).
  void PressDuringPlayback(size_t after_keys, platform::KeyPress key);

  platform::HeadlessPc::Outcome Run();

  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  int total_graphics_turns() const { return total_graphics_turns_; }
  // One entry per collapse transition seen, in order: the character its fold brought to row 12,
  // column 25 (the former top row's), so that it tells which screen was folded away.
  const std::vector<uint8_t>& collapses() const { return collapses_; }
  int graphics_turns_since_last_key() const { return graphics_turns_; }

 private:
  void OnTurn(platform::Machine& machine, platform::TurnReason reason);

  std::filesystem::path folder_;
  std::filesystem::path previous_folder_;
  platform::HeadlessPc pc_;
  std::vector<Snapshot> snapshots_;
  std::vector<uint8_t> collapses_;
  bool folded_ = false;  // a collapse has folded the screen: rows 0 to 11 hold 0700h
  int graphics_turns_ = 0;
  int total_graphics_turns_ = 0;
  std::optional<platform::KeyPress> playback_key_;
  size_t playback_key_after_ = 0;
};

}  // namespace player_journey
