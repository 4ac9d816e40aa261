// A shared parameter whose store item is written by another thread while this thread
// reads the parameter and renders chunks.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "CAudioParamCollector.h"
#include "support/ParamTestSupport.h"
#include "support/SharedParamSupport.h"

namespace zun::test {
namespace {

TEST(SharedParamThreadTest, StoreWrittenByAnotherThreadReachesTheRenderCopy) {
  ScopedStore scope;
  const CString item("threaded-value");
  Instance in;
  CAudioParam* p = in.collector->acquireParam(CString("f"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  in.collector->addSharedParam(CString("f"), scope.store(), item);
  in.renderChunk();

  constexpr int kWrites = 100;
  std::thread writer([&] {
    for (int k = 1; k <= kWrites; ++k)
      CAppData::writeString(scope.store(), item, CString(std::to_string(k).c_str()), nullptr);
  });
  // Values only ever rise: every read and every chunk sees no value older than the last.
  double lastRead = 0, lastRendered = 0;
  bool rising = true;
  for (int k = 0; k < 2000; ++k) {
    double now;
    {
      CAudioParamLock lock(p, nullptr);
      now = p->getValue(0, 0);
    }
    rising = rising && (now >= lastRead);
    lastRead = now;
    in.renderChunk();
    const double rendered =
        p->renderCopy().elementCount(0) > 0 ? p->renderCopy().groupValues(0)[0] : 0;
    rising = rising && (rendered >= lastRendered);
    lastRendered = rendered;
  }
  writer.join();
  in.renderChunk();
  EXPECT_TRUE(rising);
  EXPECT_EQ(p->getValue(0, 0), double(kWrites));
  EXPECT_EQ(p->renderCopy().groupValues(0)[0], double(kWrites));
}

}  // namespace
}  // namespace zun::test
