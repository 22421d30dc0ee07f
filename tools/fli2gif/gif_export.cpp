#include "tools/fli2gif/gif_export.h"

#include <exception>
#include <iostream>
#include <memory>

#include "tools/fli2gif/gif_file_writer.h"
#include "tools/fli2gif/gif_frame_planner.h"
#include "tools/fli2png/checked_file.h"
#include "tools/fli2png/frame_render.h"
#include "tools/fli2png/header_facts.h"
#include "tools/output_file/output_file.h"
#include "tools/progress_line/progress_line.h"

namespace fli2gif {
namespace {

constexpr int kExitFailure = 1;

ExportResult Failure(const std::string& what) { return {kExitFailure, "fli2gif: " + what + "\n"}; }

}  // namespace

// A jiffy is 100 ticks and a millisecond 7, so both units stay whole numbers: FLI speed 5 gives
// 500 ticks, FLC speed 71 gives 497.
uint64_t FrameTicks(bool flc, uint32_t file_speed, std::optional<uint16_t> jiffies) {
  uint64_t ticks = 0;
  if (jiffies) {
    ticks = *jiffies * kTicksPerJiffy;
  } else {
    ticks = file_speed * (flc ? kTicksPerMs : kTicksPerJiffy);
  }
  // Covers a zero from the file as well as a zero passed in jiffies.
  return ticks != 0 ? ticks : kTicksPerJiffy;
}

ExportResult ExportGif(const std::string& file, const std::string& out_path,
                       const GifOptions& options) {
  const fli2png::CheckedFile checked(file);
  if (!checked.problem().empty()) return Failure("cannot open " + file + ": " + checked.problem());
  const std::optional<fli2png::HeaderFacts> facts = fli2png::ReadHeaderFacts(file);
  if (!facts) return Failure(file + " is not an FLI or FLC animation that pelvano plays");
  const uint64_t ticks = FrameTicks(facts->flc, facts->speed, options.jiffies);
  const uint32_t frames = facts->FramesPlayed();

  std::optional<output_file::OutputFile> out;
  try {
    out.emplace(out_path);
  } catch (const std::exception& error) {
    return Failure("cannot write " + out_path + ": " + error.what());
  }
  if (out->replaced() && checked.IsSameFile(*out->replaced())) {
    return Failure("cannot write " + out_path + ": it is the animation being read");
  }
  if (out->names_a_file() && !output_file::HasEnding(out_path, ".gif")) {
    std::cerr << "fli2gif: warning: " << out_path
              << " does not end in .gif; the animation written there is a GIF\n";
  }
  progress_line::ProgressLine progress("fli2gif", frames);
  std::unique_ptr<GifFramePlanner> planner;
  std::unique_ptr<GifFileWriter> writer;
  std::string write_error;
  const fli2png::RenderOutcome outcome =
      fli2png::RenderFrames(checked.DosName(file), [&](const fli2png::ShownFrame& frame) {
        if (frame.record_number > frames) return true;  // the ring frame
        try {
          if (!planner) {
            // The size by value: the planner may hand over its first frame only once the
            // playback is over (an animation of one frame), when `frame` is gone.
            planner = std::make_unique<GifFramePlanner>(
                frame.width, frame.height,
                [&, width = frame.width, height = frame.height](PlannedFrame&& planned) {
                  if (!writer) {
                    writer = std::make_unique<GifFileWriter>(
                        out->stream(), width, height, planner->global_palette(), options.loop);
                    // The frames written out: they are compressed side by side, and where the
                    // GIF goes may take them more slowly than they are played.
                    writer->OnFrameWritten([&, written = uint64_t{0}]() mutable {
                      progress.Done(++written);
                    });
                  }
                  writer->Add(std::move(planned));
                });
          }
          planner->Add(frame.pixels, *frame.colours, ticks);
        } catch (const std::exception& error) {
          write_error = error.what();
          return false;
        }
        return true;
      });

  // A file that ends inside one of frames 1 to N still gets the GIF of the frames before it.
  ExportResult cut_short;
  switch (outcome.result) {
    case fli2png::RenderResult::Played:
      break;
    case fli2png::RenderResult::CutShort:
      // Only the ring frame is missing: the GIF has every frame.
      if (fli2png::LacksOnlyRingFrame(outcome, frames)) break;
      cut_short =
          Failure(file + ": the file ends inside frame " + std::to_string(outcome.cut_short_at));
      if (!planner) return cut_short;  // not even frame 1 could be read
      break;
    case fli2png::RenderResult::NotPlayed:
      return Failure(file + " is not an FLI or FLC animation that pelvano plays");
    case fli2png::RenderResult::Refused:
      return Failure(file + ": " + outcome.error_output);
    case fli2png::RenderResult::RunError:
      return {outcome.exit_code, outcome.error_output};
    case fli2png::RenderResult::Stopped:
      return Failure("cannot write " + out_path + ": " + write_error);
    case fli2png::RenderResult::Failed:
      return {kExitFailure, "fli2gif: " + outcome.error_output};
  }
  try {
    if (!planner) return Failure(file + " shows no picture");
    planner->Finish();
    writer->Finish();
    writer.reset();
    out->Commit();
  } catch (const std::exception& error) {
    return Failure("cannot write " + out_path + ": " + error.what());
  }
  return cut_short;
}

}  // namespace fli2gif
