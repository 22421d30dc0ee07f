/*
 * Plays an FLI or FLC through the fli2png renderer and passes each frame to a callback as a
 * paletted picture with 256 colours. The file check and the header come first, since the header
 * gives the speed and the number of frames to expect. The render outcome is judged last: a cut
 * file still yields its whole frames, while a file that cannot be played throws InputError.
 */
#include <exception>
#include <optional>

#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/header_facts.h"
#include "tools/img2fli/picture_readers.h"

namespace img2fli {

AnimationFacts ReadAnimation(const std::string& path,
                             const std::function<void(const SourcePicture&)>& on_frame) {
  const fli2png::CheckedFile checked(path);
  if (!checked.problem().empty()) throw InputError(path + ": " + checked.problem());
  const std::optional<fli2png::HeaderFacts> header = fli2png::ReadHeaderFacts(path);
  if (!header) throw InputError(path + ": the file ends inside its header");
  AnimationFacts facts;
  facts.flc = header->flc;
  facts.speed = header->speed;
  const uint32_t frames = header->FramesPlayed();

  // One picture is reused for every frame, so on_frame must copy whatever it wants to keep after
  // it returns.
  SourcePicture picture;
  std::exception_ptr failure;  // from on_frame, kept out of the player's machine
  picture.paletted = true;
  picture.palette_size = 256;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(path), [&](const fli2png::ShownFrame& frame) {
        // With 10 frames in the header, record 11 ends the reading here and is not counted.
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
  // Before the outcome is looked at, so that the caller gets its own exception and not an error
  // drawn from the stopped playback.
  if (failure) std::rethrow_exception(failure);
  switch (outcome.result) {
    case fli2png::RenderResult::Played:
    case fli2png::RenderResult::Stopped:
      break;
    case fli2png::RenderResult::CutShort:
      // Only the ring frame missing is no loss.
      if (!fli2png::LacksOnlyRingFrame(outcome, frames)) facts.cut_short_at = outcome.cut_short_at;
      break;
    case fli2png::RenderResult::NotPlayed:
      throw InputError(path + ": not an FLI or FLC animation that pelvano plays");
    case fli2png::RenderResult::Refused:
    case fli2png::RenderResult::RunError:
    case fli2png::RenderResult::Failed:
      throw InputError(path + ": " + outcome.error_output);
  }
  // Also reached by a file cut inside frame 1: a cut is tolerated only once a frame has been
  // delivered.
  if (facts.frames_read == 0) throw InputError(path + ": not even frame 1 can be read");
  return facts;
}

}  // namespace img2fli
