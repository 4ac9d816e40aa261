// The render call after a structural change, as a real-time host sees it: blocks of 128
// or 256 frames at 48 kHz (Arg frames), the editor open and repainting at 60 frames per
// second between blocks (Arg editor 1), closed (0), or opened and closed again every
// kEditorToggle blocks while the changes are made (2). Every kind of change (algorithm,
// oversampling 1X-8X, linear phase on and off, two factory presets, a state load, and the
// channels' grouping, Dual Mono and back) is made
// between blocks, and the CPU time of each render call that follows it is taken with the
// thread's CPU clock until the change is installed and settled. Counters, in microseconds
// of CPU time: "median_us" the settled block, "worst_<kind>_us" the slowest render call
// after a change of that kind, "worst_concurrent_us" the slowest while changes come from
// another thread, "half_block_us" the budget (half a block: 1333 us at 128 frames);
// "worst_ratio" the slowest of all over the median; "page_faults" and "voluntary_switches"
// what the kernel did to the render thread inside the measured calls (a voluntary switch
// is a wait), "worst_call_faults" the page faults inside the slowest call after a change;
// with editor 2, "worst_editor_open_close_us" the slowest of the kEditorToggle calls after
// each opening or closing. The host's own calls on the render thread: "worst_host_call_us"
// the slowest algorithm or oversampling parameter set between blocks (the changes above),
// "first_block_after_start_us" an engine stop and start, then 8X and "Legacy" set on the
// render thread before its first block: the two calls and that block (the worst of three).
//
// The control: after every measured render call the same thread does a fixed piece of
// arithmetic (kControlSteps dependent steps) timed by the same clock, so a stall of the
// machine (a virtual CPU held off while its thread's clock runs on) shows in the control
// as often as in the render calls. "worst_us" is the slowest render call after a change of
// any kind (concurrent ones and editor 2's included), "control_median_us" and
// "control_worst_us" the control's, "control_stall_us" the control's worst over its median.
// "machine_stalled" is 1 where a control call took more than kStallUs over the control's
// median in the run; "slowest_by_machine" is 1 where the machine stalled and the stall is
// at least what the slowest call passes half a block by (so without a stall like it the
// call could have kept within the budget), 0 where the code's own time is to blame.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppKit.h"
#include "CEditorHost.h"
#include "CHostUnit.h"
#include "ScratchFolder.h"
#include "support/EditorChurn.h"
#include "support/StructuralChanges.h"

namespace {

using namespace zun;
using hosttest::Change;

constexpr UInt32 kMaxBlock = 256;
constexpr double kRate = 48000.0;
constexpr double kFrame = 1.0 / 60;
// Blocks between the editor's openings and closings with editor 2.
constexpr uint64_t kEditorToggle = 24;
// The control's work: under 100 us on a 2 GHz core; a control call more than kStallUs over
// the run's median is a stall of the machine.
constexpr uint32_t kControlSteps = 60000;
constexpr double kStallUs = 250;

// What the kernel did to the render thread: a voluntary switch means it waited.
struct CThreadUsage {
  long minorFaults = 0, majorFaults = 0, voluntarySwitches = 0;
  static CThreadUsage now() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt, u.ru_majflt, u.ru_nvcsw};
  }
  CThreadUsage operator-(const CThreadUsage& o) const {
    return {minorFaults - o.minorFaults, majorFaults - o.majorFaults,
            voluntarySwitches - o.voluntarySwitches};
  }
  CThreadUsage& operator+=(const CThreadUsage& o) {
    minorFaults += o.minorFaults, majorFaults += o.majorFaults;
    voluntarySwitches += o.voluntarySwitches;
    return *this;
  }
};

// One measured render call: its CPU time and the page faults taken inside it; whether it
// came within kEditorToggle blocks of the editor's opening or closing.
struct CCall {
  double us = 0;
  long faults = 0;
  bool afterEditorToggle = false;
};

double threadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The control's fixed work: a chain of dependent multiply-adds the compiler cannot fold.
double controlMicros() {
  uint64_t x = 0x9e3779b97f4a7c15ull;
  const double start = threadCpuMicros();
  for (uint32_t i = 0; i < kControlSteps; ++i)
    x = x * 6364136223846793005ull + 1442695040888963407ull;
  const double spent = threadCpuMicros() - start;
  benchmark::DoNotOptimize(x);
  return spent;
}

class CRun {
public:
  explicit CRun(UInt32 frames) : m_block(frames) {}

  CError* open(bool withEditor) {
    // The structural changes switch the linear-phase preference: it goes to a scratch
    // library, never to the user's own.
    test::useScratchLibrary("zunrenderchange");
    AudioComponent component = nullptr;
    if (CError* e = hostLoadComponent(ZUN_PRODUCT_COMPONENT_PATH, EHostEntry::factory, component))
      return e;
    CError* e = m_unit.open(component);
    if (!e) e = m_unit.configure(kRate, 2, m_block);
    for (int i = 0; i < 16 && !e; ++i) e = render(nullptr);
    if (!e) e = hosttest::contrastingState(m_unit, m_state);
    if (!e && withEditor) e = m_editor.open(ZUN_PRODUCT_COMPONENT_PATH, m_unit, 1.0);
    if (e) return e;
    m_changes = hosttest::structuralChanges(m_unit, m_state);
    settle();
    return nullptr;
  }
  ~CRun() {
    m_editor.close();
    m_unit.close();
  }

  // One block; its CPU time added to times when given, and then the control's. The
  // editor's frames due by the audio's time follow, outside the measured calls, and with
  // toggling on, its opening or closing every kEditorToggle blocks.
  CError* render(std::vector<CCall>* times) {
    for (size_t i = 0; i < m_block; ++i) {
      m_in[i] = float(std::sin(double(m_frame + i) * 0.031) * 0.5);
    }
    m_frame += m_block;
    const float* in[2] = {m_in.data(), m_in.data()};
    float* out[2] = {m_out[0].data(), m_out[1].data()};
    const CThreadUsage before = CThreadUsage::now();
    const double start = threadCpuMicros();
    CError* e = m_unit.render(in, out, m_block);
    const double spent = threadCpuMicros() - start;
    if (times) {
      const CThreadUsage used = CThreadUsage::now() - before;
      times->push_back({spent, used.minorFaults + used.majorFaults,
                        m_toggling && m_sinceToggle < kEditorToggle});
      m_usage += used;
      m_control.push_back(controlMicros());
    }
    repaintDue();
    if (!e && m_toggling && ++m_sinceToggle >= kEditorToggle) e = toggleEditor();
    return e;
  }

  // Opening and closing the editor every kEditorToggle blocks from now on.
  void startToggling() { m_toggling = true; }

  CError* toggleEditor() {
    m_sinceToggle = 0;
    if (m_editor.view()) {
      m_editor.close();
      return nullptr;
    }
    CError* e = m_editor.open(ZUN_PRODUCT_COMPONENT_PATH, m_unit, 1.0);
    m_frames = std::ceil(double(m_frame) / kRate / kFrame);
    return e;
  }

  void repaintDue() {
    if (!m_editor.view()) return;
    while (m_frames * kFrame < double(m_frame) / kRate) {
      m_editor.view()->setNeedsDisplay(YES);
      m_editor.advance(kFrame);
      ++m_frames;
    }
  }

  void settle() {
    for (int round = 0; round < 3; ++round) {
      hosttest::waitForBuilds(ZUN_PRODUCT_COMPONENT_PATH);
      for (int i = 0; i < 4; ++i) CError::free(render(nullptr));
    }
  }

  // The render calls after change until it is installed: the blocks right after it, and
  // those after each wait for the builder.
  CError* afterChange(const Change& change, std::vector<CCall>& times) {
    const double start = threadCpuMicros();
    if (CError* e = change.apply(m_unit)) return e;
    if (change.hostParameter()) m_hostCalls.push_back(threadCpuMicros() - start);
    return untilInstalled(times);
  }

  // The channels' groups chosen as the editor does (every internal channel's group), and
  // the render calls until the new grouping is in.
  CError* afterGrouping(const std::vector<double>& groups, std::vector<CCall>& times) {
    if (OSStatus s = hosttest::editorSetValues(m_unit, "plugin.modMain.io-params.grouping",
                                               groups, 0))
      return CError::make(nullptr, CString("RenderChangeBench"), __LINE__, CString(),
                          CString::fromInt(s));
    // The new groups' instances go in once the output has faded to its dry signal.
    for (int round = 0; round < 3; ++round)
      if (CError* e = untilInstalled(times)) return e;
    return nullptr;
  }

  CError* untilInstalled(std::vector<CCall>& times) {
    for (int round = 0; round < 4; ++round) {
      if (round > 0) hosttest::waitForBuilds(ZUN_PRODUCT_COMPONENT_PATH);
      for (int i = 0; i < 3; ++i)
        if (CError* e = render(&times)) return e;
    }
    return nullptr;
  }

  // An engine stop and start, then the oversampling and the algorithm given on the render
  // thread before its first block: the CPU time of the two calls and of that block.
  CError* firstBlockAfterStart(const char* factor, const char* algorithm, double& us) {
    SHostParam over, algo;
    float overValue = 0, algoValue = 0;
    if (!m_unit.findParameter("Oversmp", over) || !m_unit.findParameter("Algorit", algo))
      return CError::make(nullptr, CString("RenderChangeBench"), __LINE__, CString(),
                          CString("no oversampling or algorithm parameter"));
    if (CError* e = m_unit.textToValue(over.id, factor, overValue)) return e;
    if (CError* e = m_unit.textToValue(algo.id, algorithm, algoValue)) return e;
    m_unit.unconfigure();
    if (CError* e = m_unit.configure(kRate, 2, m_block)) return e;
    std::vector<CCall> first;
    const double start = threadCpuMicros();
    CError* e = m_unit.setParameter(over.id, overValue);
    if (!e) e = m_unit.setParameter(algo.id, algoValue);
    const double calls = threadCpuMicros() - start;
    if (!e) e = render(&first);
    if (e) return e;
    us = calls + first[0].us;
    settle();
    return nullptr;
  }

  // Blocks rendered here while another thread makes every change over and over.
  CError* concurrent(int blocks, std::vector<CCall>& times) {
    std::atomic<bool> done{false};
    std::thread changer([&] {
      for (size_t round = 0; !done.load(); ++round)
        CError::free(m_changes[round % m_changes.size()].apply(m_unit));
    });
    CError* e = nullptr;
    for (int i = 0; i < blocks && !e; ++i) e = render(&times);
    done = true;
    changer.join();
    settle();
    return e;
  }

  const std::vector<Change>& changes() const { return m_changes; }
  const std::vector<double>& hostCalls() const { return m_hostCalls; }
  // The control's times, one after each measured render call.
  const std::vector<double>& control() const { return m_control; }
  // Summed over the measured render calls.
  const CThreadUsage& usage() const { return m_usage; }

private:
  UInt32 m_block;
  CHostUnit m_unit;
  CEditorHost m_editor;
  std::vector<uint8_t> m_state;
  std::vector<Change> m_changes;
  std::vector<double> m_hostCalls;
  std::vector<float> m_in = std::vector<float>(kMaxBlock);
  std::vector<std::vector<float>> m_out{std::vector<float>(kMaxBlock),
                                       std::vector<float>(kMaxBlock)};
  uint64_t m_frame = 0;
  double m_frames = 0;
  CThreadUsage m_usage;
  std::vector<double> m_control;
  bool m_toggling = false;
  uint64_t m_sinceToggle = 0;
};

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

double median(const std::vector<CCall>& calls) {
  std::vector<double> v;
  for (const CCall& c : calls) v.push_back(c.us);
  return median(std::move(v));
}

void BM_RenderAfterChange(benchmark::State& state) {
  const bool withEditor = state.range(0) == 1, toggling = state.range(0) == 2;
  const UInt32 frames = UInt32(state.range(1));
  std::map<std::string, double> worst;
  double settledMedian = 0, worstConcurrent = 0, worstToggle = 0, worstHostCall = 0,
         worstFirstBlock = 0;
  std::vector<double> control;
  CCall worstCall;
  CThreadUsage usage;
  for (auto _ : state) {
    CRun run(frames);
    if (CError* e = run.open(withEditor)) {
      state.SkipWithError(hostTakeErrorText(e).c_str());
      return;
    }
    if (run.changes().empty()) {
      state.SkipWithError("the component has no structure to change");
      return;
    }
    std::vector<CCall> settled;
    for (int i = 0; i < 400; ++i) CError::free(run.render(&settled));
    settledMedian = median(settled);
    if (toggling) run.startToggling();
    for (int pass = 0; pass < 3; ++pass)
      for (const Change& c : run.changes()) {
        std::vector<CCall> times;
        if (CError* e = run.afterChange(c, times)) {
          state.SkipWithError(hostTakeErrorText(e).c_str());
          return;
        }
        double& w = worst[hosttest::kindName(c.kind)];
        for (const CCall& t : times) {
          w = std::max(w, t.us);
          if (t.afterEditorToggle) worstToggle = std::max(worstToggle, t.us);
          if (t.us > worstCall.us) worstCall = t;
        }
      }
    // Dual Mono and back to Stereo (each channel a group of its own, then one group).
    for (const std::vector<double>& groups :
         {std::vector<double>{0, 1, 2, 2, 3, 3, 4, 4}, std::vector<double>{0, 0, 1, 1, 2, 2, 3, 3}}) {
      std::vector<CCall> grouped;
      if (CError* e = run.afterGrouping(groups, grouped)) {
        state.SkipWithError(hostTakeErrorText(e).c_str());
        return;
      }
      double& w = worst["grouping"];
      for (const CCall& t : grouped) {
        w = std::max(w, t.us);
        if (t.afterEditorToggle) worstToggle = std::max(worstToggle, t.us);
        if (t.us > worstCall.us) worstCall = t;
      }
    }
    std::vector<CCall> times;
    if (CError* e = run.concurrent(600, times)) {
      state.SkipWithError(hostTakeErrorText(e).c_str());
      return;
    }
    for (const CCall& t : times) {
      worstConcurrent = std::max(worstConcurrent, t.us);
      if (t.afterEditorToggle) worstToggle = std::max(worstToggle, t.us);
      if (t.us > worstCall.us) worstCall = t;
    }
    for (double us : run.hostCalls()) worstHostCall = std::max(worstHostCall, us);
    for (int pass = 0; pass < 3; ++pass) {
      double us = 0;
      if (CError* e = run.firstBlockAfterStart("8X", "Legacy", us)) {
        state.SkipWithError(hostTakeErrorText(e).c_str());
        return;
      }
      worstFirstBlock = std::max(worstFirstBlock, us);
      // Back to where the changes start from, for the next pass.
      if (CError* e = run.firstBlockAfterStart("1X", "Precise", us)) {
        state.SkipWithError(hostTakeErrorText(e).c_str());
        return;
      }
    }
    usage += run.usage();
    control.insert(control.end(), run.control().begin(), run.control().end());
  }
  double worstAll = worstConcurrent;
  state.counters["median_us"] = settledMedian;
  for (const auto& [kind, us] : worst) {
    std::string name = "worst_" + kind + "_us";
    std::replace(name.begin(), name.end(), ' ', '_');
    state.counters[name] = us;
    worstAll = std::max(worstAll, us);
  }
  state.counters["worst_concurrent_us"] = worstConcurrent;
  state.counters["worst_host_call_us"] = worstHostCall;
  state.counters["first_block_after_start_us"] = worstFirstBlock;
  const double halfBlock = 0.5e6 * frames / kRate;
  state.counters["half_block_us"] = halfBlock;
  state.counters["page_faults"] = double(usage.minorFaults + usage.majorFaults);
  state.counters["voluntary_switches"] = double(usage.voluntarySwitches);
  state.counters["worst_call_faults"] = double(worstCall.faults);
  state.counters["worst_ratio"] = settledMedian > 0 ? worstAll / settledMedian : 0;
  if (toggling) state.counters["worst_editor_open_close_us"] = worstToggle;
  state.counters["worst_us"] = worstAll;
  const double controlMedian = median(control);
  const double controlWorst =
      control.empty() ? 0 : *std::max_element(control.begin(), control.end());
  const double stall = controlWorst - controlMedian;
  state.counters["control_median_us"] = controlMedian;
  state.counters["control_worst_us"] = controlWorst;
  state.counters["control_stall_us"] = stall;
  state.counters["machine_stalled"] = stall > kStallUs ? 1 : 0;
  state.counters["slowest_by_machine"] = stall > kStallUs && stall >= worstAll - halfBlock ? 1 : 0;
}
BENCHMARK(BM_RenderAfterChange)
    ->ArgNames({"editor", "frames"})
    ->ArgsProduct({{0, 1, 2}, {128, 256}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
