// Direct play's frame stepper against the system's own players: every frame it shows, reached by
// stepping forwards, by replaying backwards or by a jump, is the picture and palette the player
// (and so fli2png) shows for that frame record, on real files and on a fixture of every chunk kind.
#include "player/frame_stepper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "playback/flc_player.h"
#include "playback/fli_player.h"
#include "player/animation_in_memory.h"
#include "tools/fli_writer/fli_writer.h"

namespace {

namespace fs = std::filesystem;

// What the screen shows: the picture's indices and the colours the display shows for them.
std::vector<uint8_t> Screen(const platform::Machine& machine) {
  const auto picture = machine.Picture();
  std::vector<uint8_t> screen(
      picture->pixels, picture->pixels + static_cast<size_t>(picture->width) * picture->height);
  for (const auto& colour : machine.ShownColours())
    screen.insert(screen.end(), colour.begin(), colour.end());
  return screen;
}

// Each frame record's screen as the system's player shows it, frame 1 to the ring frame.
std::vector<std::vector<uint8_t>> PlayerScreens(const std::string& path,
                                                player::AnimationFormat format) {
  platform::HeadlessPc pc;
  std::vector<std::vector<uint8_t>> screens;
  pc.Run([&] {
    const auto observe = [&](uint32_t) { screens.push_back(Screen(pc.machine())); };
    if (format == player::AnimationFormat::Fli) {
      playback::FliPlayer player;
      ASSERT_TRUE(player.Init());
      player.frame_observer = observe;
      player.SetSpeed(0);
      player.Play(path);
      player.Done();
    } else {
      playback::FlcPlayer player;
      player.frame_observer = observe;
      player.SetSpeed(0);
      player.Play(path, false);
    }
  });
  return screens;
}

void ExpectEveryWayToAFrameShowsThePlayersPicture(const std::string& path) {
  SCOPED_TRACE(path);
  std::string problem;
  const auto animation = player::ReadAnimation(path, problem);
  ASSERT_TRUE(animation) << problem;
  const auto expected = PlayerScreens(path, animation->format);
  platform::HeadlessPc pc;
  pc.Run([&] {
    player::FrameStepper stepper(*animation);
    ASSERT_EQ(stepper.positions(), expected.size());
    // Forwards, record after record, as a playback goes.
    for (uint32_t position = 0; position < stepper.positions(); ++position) {
      if (position > 0) {
        ASSERT_TRUE(stepper.Advance());
      }
      ASSERT_EQ(Screen(pc.machine()), expected[position]) << "record " << position + 1;
    }
    // Backwards one at a time (each a replay from frame 1), then jumps either way.
    for (uint32_t position = stepper.positions() - 1; position-- > 0;) {
      stepper.ShowPosition(position);
      ASSERT_EQ(Screen(pc.machine()), expected[position]) << "back to record " << position + 1;
    }
    std::mt19937 random(7);
    for (int jump = 0; jump < 20; ++jump) {
      const auto position = static_cast<uint32_t>(random() % stepper.positions());
      stepper.ShowPosition(position);
      ASSERT_EQ(Screen(pc.machine()), expected[position]) << "jump to record " << position + 1;
    }
  });
}

TEST(FrameStepper, EveryWayToAFrameShowsThePlayersPictureInRealFiles) {
  const fs::path folder = PELVANO_REAL_FLI_DIR;
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no " << folder;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".fli") continue;
    ++files;
    ExpectEveryWayToAFrameShowsThePlayersPicture(entry.path().string());
  }
  if (files == 0) GTEST_SKIP() << "no .fli files in " << folder;
}

TEST(FrameStepper, EveryWayToAFrameShowsThePlayersPictureInFixtures) {
  using namespace fli_writer;
  const fs::path folder = fs::temp_directory_path() / ("frame-stepper-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // FLI: a byte run, line deltas, a palette change, black, a copy, an empty record.
  Animation fli;
  Bytes picture(kPixels, 0);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7 / 320);
  fli.frames.push_back(
      FrameOf({PaletteChunk({PalettePacket{0, std::vector<Rgb>(256, Rgb{10, 20, 30})}}),
               CopyChunk(picture)}));
  const LineDeltaLine changed_line = {LineDeltaPacket::Fill(10, 40, 3),
                                      LineDeltaPacket::Literal(5, Bytes{1, 2, 3})};
  fli.frames.push_back(
      FrameOf({LineDeltaChunk(50, {changed_line, LineDeltaLine{}, changed_line})}));
  const ByteRunLine run_line = {ByteRunPacket::Run(127, 9), ByteRunPacket::Literal(Bytes(66, 4)),
                                ByteRunPacket::Run(127, 2)};
  fli.frames.push_back(FrameOf({ByteRunChunk(std::vector<ByteRunLine>(200, run_line))}));
  fli.frames.push_back(FrameOf({LineDeltaChunk(199, {changed_line})}));
  fli.frames.push_back(FrameOf({PaletteChunk({PalettePacket{5, {Rgb{63, 0, 0}, Rgb{0, 63, 0}}}})}));
  fli.frames.push_back(FrameOf({}));
  fli.frames.push_back(FrameOf({BlackChunk()}));
  fli.frames.push_back(FrameOf({CopyChunk(picture)}));
  WriteFile(folder / "kinds.fli", EncodeFile(fli));
  // FLC: word deltas and 8-bit palette changes between pictures of an odd size.
  std::vector<Picture> pictures;
  std::vector<Palette256> palettes;
  for (int k = 0; k < 6; ++k) {
    Picture p(static_cast<size_t>(37) * 23);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * (k + 1)) % 11);
    pictures.push_back(p);
    Palette256 palette{};
    palette[static_cast<size_t>(k)] = Rgb{200, static_cast<uint8_t>(40 * k), 9};
    palettes.push_back(palette);
  }
  WriteFile(folder / "deltas.flc",
            EncodeFlcFile(EncodeFlcAnimation(pictures, palettes, 37, 23, 50)));
  ExpectEveryWayToAFrameShowsThePlayersPicture((folder / "kinds.fli").string());
  ExpectEveryWayToAFrameShowsThePlayersPicture((folder / "deltas.flc").string());
  fs::remove_all(folder);
}

}  // namespace
