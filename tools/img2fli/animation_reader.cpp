#include <array>
#include <exception>
#include <fstream>

#include "playback/flc_format.h"
#include "playback/fli_format.h"
#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"
#include "tools/img2fli/picture_readers.h"

namespace img2fli {

AnimationFacts ReadAnimation(const std::string& path,
                             const std::function<void(const SourcePicture&)>& on_frame) {
  const fli2png::CheckedFile checked(path);
  if (!checked.problem().empty()) throw InputError(path + ": " + checked.problem());
  std::array<uint8_t, playback::FliHeader::kBytes> header{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
    throw InputError(path + ": the file ends inside its header");
  }
  AnimationFacts facts;
  facts.flc = playback::ReadU16(header.data() + 4) == playback::kFlcMagic;
  uint16_t frame_count = 0;
  if (facts.flc) {
    const playback::FlcHeader flc = playback::FlcHeader::FromBytes(header);
    facts.speed = flc.SpeedMs;
    frame_count = flc.FrameCount;
  } else {
    const playback::FliHeader fli = playback::FliHeader::FromBytes(header);
    facts.speed = fli.Speed;
    frame_count = fli.FrameCount;
  }
  // A count of 0 plays as 1: frame 1, then the ring frame.
  const uint32_t frames = frame_count != 0 ? frame_count : 1;

  SourcePicture picture;
  std::exception_ptr failure;  // from on_frame, kept out of the player's machine
  picture.paletted = true;
  picture.palette_size = 256;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(path), [&](const fli2png::ShownFrame& frame) {
        if (frame.record_number > frames) return false;  // the ring frame: all is read
        picture.width = frame.width;
        picture.height = frame.height;
        picture.pixels.assign(frame.pixels.begin(), frame.pixels.end());
        for (size_t i = 0; i < 256; ++i) {
          const auto& colour = (*frame.colours)[i];
          picture.palette[i] = {colour[0], colour[1], colour[2]};
        }
        try {
          on_frame(picture);
        } catch (...) {
          failure = std::current_exception();
          return false;
        }
        ++facts.frames_read;
        return true;
      });
  if (failure) std::rethrow_exception(failure);
  switch (outcome.result) {
    case fli2png::RenderResult::Played:
    case fli2png::RenderResult::Stopped:
      break;
    case fli2png::RenderResult::CutShort:
      // Only the ring frame missing (some writers leave it out) is no loss.
      if (outcome.cut_short_at <= frames) facts.cut_short_at = outcome.cut_short_at;
      break;
    case fli2png::RenderResult::NotPlayed:
      throw InputError(path + ": not an FLI or FLC animation that pelvano plays");
    case fli2png::RenderResult::Refused:
      throw InputError(path + ": " + outcome.error_output);
    case fli2png::RenderResult::RunError:
    case fli2png::RenderResult::Failed:
      throw InputError(path + ": " + outcome.error_output);
  }
  if (facts.frames_read == 0) throw InputError(path + ": not even frame 1 can be read");
  return facts;
}

}  // namespace img2fli
