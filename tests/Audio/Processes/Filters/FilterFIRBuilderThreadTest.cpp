// The FIR builder on its own thread while the render thread keeps rendering and changing
// the filter: every result is swapped in whole, and a graph torn down with a build in
// flight leaves nothing behind.

#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAudioProcess.h"
#include "CAudioBuilder.h"
#include "CModFilterFIR.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

class FilterBuilderThread : public ProcessTest {
protected:
  static CModFilterFIRModule* firModule(GraphDriver& driver) {
    auto* main = dynamic_cast<CAudioProcess*>(driver.main());
    CAudioProcessChild* c = main ? main->findChildRecord(CString("fir")) : nullptr;
    auto* t = c ? dynamic_cast<CAudioProcessTerminalBase*>(c->process) : nullptr;
    if (!t || t->unitCount() < 1) return nullptr;
    return dynamic_cast<CModFilterFIRModule*>(t->unit(0)->current);
  }
};

TEST_F(FilterBuilderThread, ThreadedBuildsReachTheRenderThreadWhole) {
  CAudioBuilder builder;
  ASSERT_EQ(builder.startThread(), nullptr);
  CAudioBuilder::setCurrent(&builder);
  {
    GraphDriver driver;
    driver.env()->sampleRate = 44100.0;
    ASSERT_EQ(driver.build("shared::audio.firMain"), nullptr);
    ASSERT_EQ(driver.setInputFormat(2), nullptr);
    const std::vector<double> a = whiteNoise(256, 5), b = whiteNoise(256, 6);
    const double lengths[] = {0.01, 0.015, 0.002, 0.02};
    for (double length : lengths) {
      setParam(driver, "plugin.modMain.length", length);
      const uint32_t taps = 2u * uint32_t(44100.0 * 44100.0 * 0.125 * length / 11025.0) + 1u;
      EXPECT_TRUE(test::waitUntil("the builder's filter of " + std::to_string(taps) + " taps", [&] {
        render(driver, {a, b}, 256);
        CModFilterFIRModule* m = firModule(driver);
        EXPECT_NE(m, nullptr);
        return !m || (!m->buildPending() && m->filterSet() && m->filterSet()->taps() == taps);
      })) << length;
    }
    // Torn down possibly with a build in flight.
    setParam(driver, "plugin.modMain.length", 0.012);
    render(driver, {a, b}, 256);
  }
  builder.stopThread();
  builder.runPending();
  CAudioBuilder::setCurrent(nullptr);
}

}  // namespace
}  // namespace zun::test
