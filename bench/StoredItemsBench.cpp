// What stored items a user was given cost the product, through the offline host: a real saved
// state with a million entries under unknown names restored into an instance, and the editor
// opened over a global colour-scheme list of 2,097,142 empty schemes, each against the same
// step without the extra data. Every run is a child process of its own (a fresh instance and
// a fresh library folder), which reports the step's wall time and the peak resident memory
// during it (the process's high-water mark reset just before). ZUN_BENCH_COMPONENT names
// another build of the component to measure instead, for a before-and-after table.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CEditorHost.h"
#include "CHostUnit.h"

namespace {

using namespace zun;

const char* componentPath() {
  const char* other = std::getenv("ZUN_BENCH_COMPONENT");
  return other && *other ? other : ZUN_PRODUCT_COMPONENT_PATH;
}

uint32_t loadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A tagged block around a payload, as the product writes one.
std::vector<uint8_t> packBlock(const uint8_t* tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> block(tag, tag + 4);
  putU32(block, uint32_t(payload.size()));
  putU32(block, uint32_t(adler32(1, block.data() + 4, 4)));
  uLongf length = compressBound(uLong(payload.size()));
  std::vector<uint8_t> packed(length);
  compress2(packed.data(), &length, payload.data(), uLong(payload.size()), 5);
  block.insert(block.end(), packed.begin(), packed.begin() + long(length));
  return block;
}

// The state blob with `extra` entries under unknown names added to its (first) preset.
std::vector<uint8_t> withUnknownEntries(const std::vector<uint8_t>& blob, uint32_t extra) {
  const size_t at = blob.size() > 16 && blob[0] == 0 ? 16 : 0;
  const uint8_t* block = blob.data() + at;
  std::vector<uint8_t> payload(loadU32(block + 4));
  uLongf length = uLongf(payload.size());
  uncompress(payload.data(), &length, block + 12, uLong(blob.size() - at - 12));
  size_t p = 4 + loadU32(payload.data());  // the preset's (or the bank's) name
  if (std::memcmp(block, "abnk", 4) == 0) p += 4 + 4 + loadU32(payload.data() + p + 4);
  const uint32_t count = loadU32(payload.data() + p) + extra;
  for (int i = 0; i < 4; ++i) payload[p + size_t(i)] = uint8_t(count >> (8 * i));
  char key[16];
  for (uint32_t k = 0; k < extra; ++k) {
    const int n = std::snprintf(key, sizeof key, "u%06u", k);
    putU32(payload, uint32_t(n));
    payload.insert(payload.end(), key, key + n);
    putU32(payload, 0);
  }
  std::vector<uint8_t> out(blob.begin(), blob.begin() + long(at));
  const std::vector<uint8_t> packed = packBlock(block, payload);
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// The global item of colour schemes: one bank of `schemes` empty presets.
std::vector<uint8_t> schemeList(uint32_t schemes) {
  std::vector<uint8_t> payload;
  putU32(payload, 1);
  putU32(payload, 0);
  putU32(payload, schemes);
  payload.resize(payload.size() + size_t(schemes) * 8, 0);
  const uint8_t tag[4] = {'a', 'l', 's', 't'};
  return packBlock(tag, payload);
}

long statusKB(const char* field) {
  long value = -1;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
    std::fclose(f);
  }
  return value;
}

// Resets the peak resident memory to what is resident now.
void resetPeak() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd >= 0) {
    if (write(fd, "5", 1) != 1) {
    }
    close(fd);
  }
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct SResult {
  double seconds = 0;
  double cpuSeconds = 0;  // the step's processor time, less disturbed by a busy machine
  double peakMB = 0;      // peak resident memory during the step
  double addedMB = 0;     // the peak less what was resident before the step
  double refused = 0;     // 1 when the state was refused
  double ok = 0;
};

struct SStep {
  virtual ~SStep() = default;
  // Prepares (not measured), then runs the measured step; false when the host failed.
  virtual bool prepare(CHostUnit& unit) = 0;
  virtual bool run(CHostUnit& unit, SResult& result) = 0;
};

// Runs a step in a child with a library folder of its own.
SResult inChild(SStep& step, const std::vector<uint8_t>& globalSchemes) {
  SResult result;
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    char folder[] = "/tmp/zunstoredbenchXXXXXX";
    if (mkdtemp(folder)) {
      setenv("ZUN_USER_LIBRARY_DIR", folder, 1);
      if (!globalSchemes.empty()) {
        const std::string dir = std::string(folder) + "/Preferences/Tembrik";
        std::string cmd = "mkdir -p '" + dir + "'";
        if (std::system(cmd.c_str()) == 0)
          if (FILE* f = std::fopen((dir + "/uicolor-presets").c_str(), "wb")) {
            std::fwrite(globalSchemes.data(), 1, globalSchemes.size(), f);
            std::fclose(f);
          }
      }
      AudioComponent component = nullptr;
      CHostUnit unit;
      CError* e = hostLoadComponent(componentPath(), EHostEntry::factory, component);
      if (!e) e = unit.open(component);
      if (!e) e = unit.configure(48000.0, 2, 512);
      if (!e) e = unit.setOffline(true);
      if (!e && step.prepare(unit)) {
        const long before = statusKB("VmRSS:");
        resetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuSeconds();
        const bool ok = step.run(unit, result);
        result.cpuSeconds = cpuSeconds() - cpu0;
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const long peak = statusKB("VmHWM:");
        result.peakMB = double(peak) / 1024.0;
        result.addedMB = double(peak - before) / 1024.0;
        result.ok = ok ? 1 : 0;
      }
      if (e) CError::free(e);
      std::string cmd = std::string("rm -rf '") + folder + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    }
    if (write(fds[1], &result, sizeof result) != ssize_t(sizeof result)) {
    }
    _exit(0);
  }
  close(fds[1]);
  if (pid > 0) {
    if (read(fds[0], &result, sizeof result) != ssize_t(sizeof result)) result = SResult{};
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return result;
}

void report(benchmark::State& state, const SResult& r) {
  if (!r.ok) {
    state.SkipWithError("the step did not run");
    return;
  }
  state.SetIterationTime(r.seconds);
  state.counters["cpu_ms"] = r.cpuSeconds * 1e3;
  state.counters["peak_MB"] = r.peakMB;
  state.counters["added_MB"] = r.addedMB;
}

// A real saved state, then the same state with range(0) entries under unknown names
// restored: the restore's time and memory. "refused" is 1 when the instance refused it.
struct SStateStep : SStep {
  uint32_t extra = 0;
  std::vector<uint8_t> blob;
  bool prepare(CHostUnit& unit) override {
    std::vector<uint8_t> saved;
    if (CError* e = unit.saveState(saved)) {
      CError::free(e);
      return false;
    }
    blob = extra ? withUnknownEntries(saved, extra) : saved;
    return true;
  }
  bool run(CHostUnit& unit, SResult& result) override {
    CError* e = unit.loadState(blob);
    result.refused = e ? 1 : 0;
    CError::free(e);
    return true;
  }
};

void BM_RestoreStateWithUnknownEntries(benchmark::State& state) {
  for (auto _ : state) {
    SStateStep step;
    step.extra = uint32_t(state.range(0));
    const SResult r = inChild(step, {});
    report(state, r);
    state.counters["refused"] = r.refused;
  }
}
BENCHMARK(BM_RestoreStateWithUnknownEntries)
    ->Arg(0)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The editor opened to its first painted frame, over a fresh library (range 0) or one
// whose global colour-scheme list holds range(0) empty schemes.
struct SEditorStep : SStep {
  bool prepare(CHostUnit&) override { return true; }
  bool run(CHostUnit& unit, SResult&) override {
    CEditorHost editor;
    if (CError* e = editor.open(componentPath(), unit, 1.0)) {
      CError::free(e);
      return false;
    }
    editor.advance(0.3);
    benchmark::DoNotOptimize(editor.view()->pixelAt(0, 0));
    editor.close();
    return true;
  }
};

void BM_EditorOpenOverColourSchemes(benchmark::State& state) {
  const uint32_t schemes = uint32_t(state.range(0));
  const std::vector<uint8_t> item = schemes ? schemeList(schemes) : std::vector<uint8_t>();
  for (auto _ : state) {
    SEditorStep step;
    report(state, inChild(step, item));
  }
  state.counters["item_KB"] = double(item.size()) / 1024.0;
}
BENCHMARK(BM_EditorOpenOverColourSchemes)
    ->Arg(0)
    ->Arg(2097142)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
