// What `,` costs in direct play: the file replayed without waits from frame 1 to its last frame
// (the longest step back there is), per real file; a person should never wait for it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/hosts/headless/headless_host.h"
#include "player/animation_in_memory.h"
#include "player/frame_stepper.h"

namespace {

void StepBackToTheLastFrame(benchmark::State& state, const std::string& path) {
  std::string problem;
  const auto animation = player::ReadAnimation(path, problem);
  if (!animation) {
    state.SkipWithError(problem.c_str());
    return;
  }
  platform::HeadlessPc pc;
  player::FrameStepper stepper(*animation);
  const uint32_t last = std::min(animation->frames, stepper.positions()) - 1;
  for (auto _ : state) {
    stepper.ShowPosition(last);
    stepper.ShowPosition(0);
  }
  state.SetItemsProcessed(state.iterations() * (last + 1));  // frames decoded
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = PELVANO_REAL_FLI_DIR;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".fli") continue;
    benchmark::RegisterBenchmark(("step_back/" + entry.path().filename().string()).c_str(),
                                 StepBackToTheLastFrame, entry.path().string())
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
