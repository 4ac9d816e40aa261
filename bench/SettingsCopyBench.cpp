// The run's copy of a portable settings folder that is no settings folder (folders linking
// twice to the next, twenty deep: the copy ends at its bound of names), and the removal of
// what it made; and the removal alone of made trees, wide and deep.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "CAtomicFile.h"
#include "CSettingsCopy.h"

namespace {

// A scratch folder, in memory where the system has one: the disk's own pace is not the walk's.
struct SScratch {
  std::string path;
  SScratch() {
    std::error_code e;
    const std::string within = std::filesystem::is_directory("/dev/shm", e) ? "/dev/shm" : "/tmp";
    std::string pattern = within + "/swrcopybench-XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~SScratch() {
    std::error_code e;
    std::filesystem::remove_all(path, e);
  }
};

// Removes path/name as the run removes its folder; the entries its walk read.
uint64_t removeAsTheRun(const std::string& path, const char* name) {
  const int at = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  uint64_t listed = 0;
  {
    zun::CInterruptRemoval removal;
    if (removal.claim(at, name, true)) removal.remove(&listed);
  }
  ::close(at);
  return listed;
}

void BM_SettingsCopyOfALinkFanOutEndsAtItsBound(benchmark::State& state) {
  SScratch s;
  const std::string d = s.path + "/";
  ::mkdir((d + "settings").c_str(), 0755);
  constexpr int kLevels = 20;
  for (int i = 1; i <= kLevels; ++i) ::mkdir((d + "d" + std::to_string(i)).c_str(), 0755);
  for (int i = 0; i < kLevels; ++i)
    for (const char* l : {"a", "b"})
      ::symlink((d + "d" + std::to_string(i + 1)).c_str(),
                (d + (i ? "d" + std::to_string(i) : std::string("settings")) + "/" + l).c_str());
  uint64_t visited = 0, listed = 0;
  for (auto _ : state) {
    zun::SSettingsCopyCount count;
    benchmark::DoNotOptimize(zun::copyPortableSettings(d + "settings", d + "copy", &count));
    listed += removeAsTheRun(s.path, "copy");
    visited += count.visited;
  }
  state.counters["visited"] = benchmark::Counter(double(visited), benchmark::Counter::kAvgIterations);
  state.counters["listed"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SettingsCopyOfALinkFanOutEndsAtItsBound)->Unit(benchmark::kMillisecond)->Iterations(3);

// A tree of fanOut folders a level, levels deep, each folder with one file.
void makeTree(const std::string& p, int fanOut, int levels) {
  ::mkdir(p.c_str(), 0700);
  ::close(::open((p + "/f").c_str(), O_WRONLY | O_CREAT, 0600));
  if (levels == 0) return;
  for (int i = 0; i < fanOut; ++i) makeTree(p + "/" + std::to_string(i), fanOut, levels - 1);
}

void BM_RemovalOfAMadeTree(benchmark::State& state) {
  SScratch s;
  const int fanOut = int(state.range(0)), levels = int(state.range(1));
  uint64_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    makeTree(s.path + "/tree", fanOut, levels);
    state.ResumeTiming();
    listed += removeAsTheRun(s.path, "tree");
  }
  state.counters["listed"] = benchmark::Counter(double(listed), benchmark::Counter::kAvgIterations);
}
// Binary and 14 deep (about 65,000 entries), 256 wide and 2 deep (about 130,000), and a
// chain 1,500 deep (made by paths, which end near 4,096 bytes).
BENCHMARK(BM_RemovalOfAMadeTree)->Args({2, 14})->Args({256, 2})->Args({1, 1500})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
