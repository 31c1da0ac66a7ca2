// Reading the command list from a file of 1 MB, beside reading the same file
// whole with one system call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_scene.hpp"
#include "command_list.hpp"

namespace tug::bench {
namespace {

constexpr std::size_t kFileBytes = 1 << 20;

enum class Shape { OneLine, TenLines, ShortLines };

// A folder holding art/list.txt of 1 MB in the given shape; removed when done.
class ListFolder {
 public:
  // The process id in the folder name keeps two benchmark processes running at once from sharing,
  // and then deleting, each other's folder.
  explicit ListFolder(Shape shape)
      : dir_(std::filesystem::temp_directory_path() / ("tugdice-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "art");
    // The stream is local, so its destructor flushes and closes the file before the constructor
    // returns and anything reads it.
    std::ofstream out(dir_ / "art" / "list.txt", std::ios::binary);
    const std::size_t lineLength = shape == Shape::OneLine ? kFileBytes : shape == Shape::TenLines ? kFileBytes / 10 : 40;
    std::string line(lineLength - 1, 'x');
    line += '\n';
    // Only whole lines are written, so the size rounds up: 40-byte lines take 26215 passes and end
    // at 1048600 bytes, 24 past kFileBytes.
    for (std::size_t written = 0; written < kFileBytes; written += line.size()) out << line;
  }
  ~ListFolder() { std::filesystem::remove_all(dir_); }
  // The destructor deletes the folder, so a copy going away would take it from the other owner.
  ListFolder(const ListFolder&) = delete;
  ListFolder& operator=(const ListFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

void BM_ReadCommandList1MB(benchmark::State& state, Shape shape) {
  const ListFolder folder(shape);
  // ReadCommandList takes no path, hence the change of directory; it is undone before `folder` is
  // destroyed.
  InDirectory(folder.Dir(), [&] {
    for (auto _ : state) {
      // Runs inside the timing, so each pass starts from the same list and its cost counts.
      RestoreCommandListStartValues();
      ReadCommandList();
      benchmark::DoNotOptimize(commandList[0].size());
    }
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
// The capture name becomes the suffix in "BM_ReadCommandList1MB/one_line", which kPeers in
// bench_main.cpp must match exactly.
BENCHMARK_CAPTURE(BM_ReadCommandList1MB, one_line, Shape::OneLine)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadCommandList1MB, ten_lines, Shape::TenLines)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadCommandList1MB, short_lines, Shape::ShortLines)->Unit(benchmark::kMicrosecond);

// Baseline: open, read all of it into a buffer, close.
void BM_ReadFileWhole1MB(benchmark::State& state) {
  const ListFolder folder(Shape::OneLine);
  const std::string path = (folder.Dir() / "art" / "list.txt").string();
  // Allocated once outside the loop, which leaves only open, read and close in the timing.
  std::vector<char> buffer(kFileBytes);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
    ::close(fd);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_ReadFileWhole1MB)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tug::bench
