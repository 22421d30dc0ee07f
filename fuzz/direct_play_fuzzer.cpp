// Direct play on an arbitrary FLI or FLC file held in memory: the walk over its records (cut
// short, sizes below a header's, prefix records) and the frame stepper through every record,
// back one at a time (each a replay from frame 1) and by jumps. Every record must lie inside the
// file; the stepper must never end the program or leave interrupts masked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/bounded_flc_picture.h"
#include "platform/hosts/headless/headless_host.h"
#include "player/animation_in_memory.h"
#include "player/frame_stepper.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "direct play: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem;
  const auto animation = player::ParseAnimation(fuzz::BoundedFlcPicture(data, size), problem);
  if (!animation) {
    if (problem.empty()) Fail("refused without a reason");
    return 0;
  }
  for (const player::FrameRecord& record : animation->records) {
    if (record.data_at > animation->bytes.size() ||
        record.data_size > animation->bytes.size() - record.data_at) {
      Fail("a record outside the file");
    }
  }
  if (animation->records.size() > animation->frames + 1u) Fail("more records than a pass has");
  if (animation->records.empty()) return 0;
  platform::HeadlessPc pc;
  const platform::HeadlessPc::Outcome run = pc.Run([&] {
    player::FrameStepper stepper(*animation);
    // Every record, and on past the ring frame as a looping playback goes.
    for (uint32_t i = 0; i <= stepper.positions(); ++i) stepper.Advance();
    for (uint32_t position = stepper.positions(); position-- > 0;) stepper.ShowPosition(position);
    uint32_t jump = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) {
      jump = jump * 1103515245u + 12345u;
      stepper.ShowPosition(jump % stepper.positions());
    }
  });
  if (run.run_time_error || run.exit_code != 0) Fail("the stepper ended the program");
  if (pc.machine().InterruptsMasked()) Fail("interrupts left masked");
  return 0;
}
