// The preset manager with a large store: 100 user banks of 128 presets each. The list
// rebuild a selection change runs (bank and preset lines, both lists re-validated, the
// buttons), and the load and save of the whole bank item (µs per operation).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CTextView.h"
#include "CTextWrapper.h"
#include "support/PresetRig.h"

using namespace zun;
using namespace zun::test;

namespace {

std::vector<uint8_t> bigItem() {
  std::vector<std::pair<std::string, std::vector<std::string>>> banks;
  for (int b = 0; b < 100; ++b) {
    std::vector<std::string> names;
    for (int p = 0; p < 128; ++p) names.push_back("reg:Preset " + std::to_string(b) + "." + std::to_string(p));
    banks.emplace_back("Bank " + std::to_string(b), names);
  }
  return bankListPayload(banks);
}

void BM_ListRebuildOnSelection(benchmark::State& state) {
  PresetRig rig;
  PresetRig::writeItem(bigItem());
  CPresetManager* m = rig.open();
  int32_t row = 2;
  for (auto _ : state) {
    rig.selectBank(m, row);
    row = row == 101 ? 2 : row + 1;
  }
  benchmark::DoNotOptimize(m->presetList()->getWrapper()->paragraphCount());
}

void BM_LoadItem(benchmark::State& state) {
  PresetRig rig;
  PresetRig::writeItem(bigItem());
  CPresetManager* m = rig.open();
  for (auto _ : state) CError::free(m->loadBanks(true));
  benchmark::DoNotOptimize(m->userBanks().count());
}

void BM_SaveItem(benchmark::State& state) {
  PresetRig rig;
  PresetRig::writeItem(bigItem());
  CPresetManager* m = rig.open();
  for (auto _ : state) CError::free(m->saveBanks());
  PresetRig::runPending();
}

BENCHMARK(BM_ListRebuildOnSelection)->Unit(benchmark::kMicrosecond)->Iterations(1);
BENCHMARK(BM_LoadItem)->Unit(benchmark::kMicrosecond)->Iterations(1);
BENCHMARK(BM_SaveItem)->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
