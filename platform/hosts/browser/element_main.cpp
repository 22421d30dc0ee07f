// The web player's core, one instance for each <pelvano-player> (web/player/): a machine of its
// own, the animation the element was given, and the calls the element makes to drive it and to
// read the picture. Nothing here waits: the element asks for the due frame when it is due.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/hosts/window/vga_picture_renderer.h"
#include "platform/machine.h"
#include "player/animation_info.h"
#include "player/controlled_playback.h"
#include "player/status_line.h"

namespace {

// A 0x00RRGGBB colour as the canvas's bytes (red, green, blue, alpha) read as one word of the
// WebAssembly's little-endian memory.
uint32_t CanvasWord(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

struct Core {
  platform::Machine machine{std::make_unique<platform::VirtualClock>(), nullptr};
  std::unique_ptr<player::ControlledPlayback> playback;
  std::string problem;
  std::string info;
  std::string status;
  std::vector<uint32_t> canvas;
  bool changed = false;
};

Core& TheCore() {
  static Core core;
  return core;
}

player::ControlledPlayback& Playback() { return *TheCore().playback; }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* pelvano_alloc(size_t bytes) {
  return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
}

EMSCRIPTEN_KEEPALIVE void pelvano_free(void* block) { std::free(block); }

// Takes the `size` bytes at `bytes` as the animation named `name` (both from pelvano_alloc, and
// freed here): 1 when it plays, 0 with pelvano_problem() telling why not.
EMSCRIPTEN_KEEPALIVE int pelvano_open(uint8_t* bytes, size_t size, char* name_text) {
  Core& core = TheCore();
  platform::InstallMachine(&core.machine);
  core.playback.reset();
  core.problem.clear();
  core.info.clear();
  std::vector<uint8_t> data(bytes, bytes + size);
  std::free(bytes);
  const std::string name = name_text;
  std::free(name_text);
  core.playback = player::ControlledPlayback::Open(std::move(data), core.problem);
  if (!core.playback) return 0;
  core.info = player::AnimationInfoJson(name, core.playback->animation());
  if (core.playback->warning()) core.problem = *core.playback->warning();
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* pelvano_problem() { return TheCore().problem.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* pelvano_info_json() { return TheCore().info.c_str(); }

EMSCRIPTEN_KEEPALIVE int pelvano_width() { return TheCore().machine.Picture()->width; }
EMSCRIPTEN_KEEPALIVE int pelvano_height() { return TheCore().machine.Picture()->height; }
EMSCRIPTEN_KEEPALIVE int pelvano_aspect_width() {
  return TheCore().machine.Picture()->aspect_width;
}
EMSCRIPTEN_KEEPALIVE int pelvano_aspect_height() {
  return TheCore().machine.Picture()->aspect_height;
}

EMSCRIPTEN_KEEPALIVE int pelvano_frame() { return static_cast<int>(Playback().frame()); }
EMSCRIPTEN_KEEPALIVE int pelvano_frames() { return static_cast<int>(Playback().frames()); }
EMSCRIPTEN_KEEPALIVE double pelvano_file_frame_ms() { return Playback().file_frame_ms(); }
EMSCRIPTEN_KEEPALIVE int pelvano_paused() { return Playback().paused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int pelvano_ended() { return Playback().ended() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void pelvano_play(double now_ms) { Playback().Play(now_ms); }
EMSCRIPTEN_KEEPALIVE void pelvano_pause() { Playback().Pause(); }
EMSCRIPTEN_KEEPALIVE void pelvano_show_frame(int frame, double now_ms) {
  Playback().ShowFrame(static_cast<uint32_t>(frame < 1 ? 1 : frame), now_ms);
}
EMSCRIPTEN_KEEPALIVE void pelvano_set_loop(int loop) { Playback().SetLoop(loop != 0); }
EMSCRIPTEN_KEEPALIVE void pelvano_set_rate(double rate) { Playback().SetRate(rate); }
EMSCRIPTEN_KEEPALIVE int pelvano_most_colourful_frame() {
  return static_cast<int>(Playback().MostColourfulFrame());
}

// Direct play's status line for the frame on the screen.
EMSCRIPTEN_KEEPALIVE const char* pelvano_status_line(const char* name) {
  Core& core = TheCore();
  const player::ControlledPlayback& playback = Playback();
  core.status = player::StatusLine(player::StatusFacts{
      .name = name,
      .frame = playback.frame(),
      .frames = playback.animation().frames,
      .file_frame_ms = playback.file_frame_ms(),
      .frame_ms = playback.frame_ms(),
      .paused = playback.paused(),
      .looping = playback.loop(),
  });
  return core.status.c_str();
}

// The due frame shown, if one is: the milliseconds until the next call, or -1 for none (paused
// or ended). pelvano_changed() then says whether the picture changed.
EMSCRIPTEN_KEEPALIVE double pelvano_advance(double now_ms) {
  bool changed = false;
  const std::optional<double> next = Playback().Advance(now_ms, changed);
  TheCore().changed = changed;
  return next ? *next : -1;
}
EMSCRIPTEN_KEEPALIVE int pelvano_changed() { return TheCore().changed ? 1 : 0; }

// The picture on the screen in the colours the display shows, 4 bytes a pixel (red, green,
// blue, alpha), pelvano_width() x pelvano_height().
EMSCRIPTEN_KEEPALIVE const uint32_t* pelvano_picture() {
  Core& core = TheCore();
  const std::optional<platform::PictureView> picture = core.machine.Picture();
  std::array<uint32_t, 256> words = platform::PixelColours(core.machine.ShownColours());
  for (uint32_t& word : words) word = CanvasWord(word);
  const size_t count = static_cast<size_t>(picture->width) * picture->height;
  core.canvas.resize(count);
  for (size_t i = 0; i < count; ++i) core.canvas[i] = words[picture->pixels[i]];
  return core.canvas.data();
}

}  // extern "C"

int main() { return 0; }
