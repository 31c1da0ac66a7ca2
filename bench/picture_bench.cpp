// Loading the three default pictures, as the program does once at start-up
// before its first title frame.
#include <benchmark/benchmark.h>

#include <array>

#include "board_scene.hpp"
#include "picture.hpp"

namespace tug::bench {
namespace {

constexpr std::array<const char*, 3> kDefaultPictures = {".\\art\\blank.PNG", ".\\art\\draw.PNG",
                                                         ".\\art\\arrow.PNG"};

void BM_LoadDefaultPictures(benchmark::State& state) {
  InDirectory(SourceDir(), [&] {
    for (auto _ : state) {
      for (const char* path : kDefaultPictures) {
        const std::optional<Picture> picture = LoadPicture(path);
        if (!picture) state.SkipWithError("a default picture did not load");
        benchmark::DoNotOptimize(picture);
      }
    }
  });
}
BENCHMARK(BM_LoadDefaultPictures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tug::bench
