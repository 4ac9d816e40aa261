// Parameter filters made with their process, and the remaps a process enters: both live
// exactly as long as the process.

#include <gtest/gtest.h>

#include "CAudioParam.h"
#include "CAudioParamFilter.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

using GraphFilter = GraphDescription;

CAudioProcessDefBase* findDef(const std::string& name) {
  CObject* shared = CObject::sharedObject();
  return shared ? dynamic_cast<CAudioProcessDefBase*>(shared->findObject(CString(name.c_str())))
                : nullptr;
}

// The oversampling bypass by its rule: a fixed factor bypasses at 1X unless the host mode
// is negative; Auto, or a negative host mode, bypasses exactly at host mode 0.
double expectedBypass(int os, int host) {
  if (os != 0 && host >= 0) return os == 1 ? 1.0 : 0.0;
  return host == 0 ? 1.0 : 0.0;
}

TEST_F(GraphFilter, FilterTargetFollowsItsSourcesThroughTheGraph) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("osBypass").c_str()), nullptr);
  ASSERT_EQ(d.main()->paramFilters().count(), 1);
  CAudioParamFilter* filter = d.main()->paramFilters()[0];
  EXPECT_TRUE(filter->isAttached());
  // Names resolve against the process name followed by the container prefix.
  ASSERT_EQ(filter->sourceParams().count(), 2);
  EXPECT_EQ(str(filter->sourceParams()[0]->name()), "plugin.modMain.io-params.oversampling");
  EXPECT_EQ(str(filter->sourceParams()[1]->name()), "plugin.modMain.host-mode");
  EXPECT_EQ(str(filter->destinationParams()[0]->name()), "plugin.modMain.oversampling-bypass");

  CAudioParamCollector* c = d.collector();
  CAudioParam* os = c->acquireParam(CString("plugin.modMain.io-params.oversampling"));
  CAudioParam* host = c->acquireParam(CString("plugin.modMain.host-mode"));
  CAudioParam* bypass = c->acquireParam(CString("plugin.modMain.oversampling-bypass"));
  // Computed from the defaults (2X, host mode 0) when the process was made.
  EXPECT_EQ(bypass->getValue(0, 0), expectedBypass(2, 0));

  struct Case {
    int os;
    int host;
  };
  const Case cases[] = {{1, 0}, {1, -1}, {2, 0}, {0, 0}, {0, 2}, {4, -3}, {1, 3}, {0, -2}};
  for (const Case& k : cases) {
    os->setValue(0, nullptr, nullptr, k.os);
    host->setValue(0, nullptr, nullptr, k.host);
    EXPECT_EQ(bypass->getValue(0, 0), expectedBypass(k.os, k.host)) << k.os << " " << k.host;
  }
}

TEST_F(GraphFilter, FiltersAndRemapsGoWithTheirProcess) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(), nullptr);
  CAudioProcessDefBase* osDef = findDef(def("osBypass"));
  ASSERT_NE(osDef, nullptr);
  CAudioParamCollector* c = d.collector();
  const CString remapped("plugin.other.modA.gain");

  // Two processes of one name share the remap entry; it goes with the last of them.
  CAudioProcessBase* first = nullptr;
  CAudioProcessBase* second = nullptr;
  ASSERT_EQ(osDef->createProcess(&first, CString("plugin.other"), d.context(), 0, 0, d.pool(),
                                 false, false),
            nullptr);
  ASSERT_EQ(osDef->createProcess(&second, CString("plugin.other"), d.context(), 0, 0, d.pool(),
                                 false, false),
            nullptr);
  EXPECT_TRUE(c->isParamRemapped(remapped));
  EXPECT_EQ(str(c->acquireParamRemapped(remapped)->name()), "plugin.other.host-mode");
  poolDelete(first);
  EXPECT_TRUE(c->isParamRemapped(remapped));

  CAudioParam* os = c->acquireParam(CString("plugin.other.io-params.oversampling"));
  CAudioParam* bypass = c->acquireParam(CString("plugin.other.oversampling-bypass"));
  os->setValue(0, nullptr, nullptr, 1.0);
  EXPECT_EQ(bypass->getValue(0, 0), 1.0);
  poolDelete(second);
  EXPECT_FALSE(c->isParamRemapped(remapped));
  // The filter is detached: the destination keeps its last value.
  os->setValue(0, nullptr, nullptr, 2.0);
  EXPECT_EQ(bypass->getValue(0, 0), 1.0);
  // The process built by the driver keeps its own remap.
  EXPECT_TRUE(c->isParamRemapped(CString("plugin.modMain.modGain.gain")));
}

TEST_F(GraphFilter, FilterThatFailsLeavesNoProcessAndNoRemap) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(), nullptr);
  CAudioProcessDefBase* bad = findDef(def("badFilter"));
  ASSERT_NE(bad, nullptr);
  CAudioProcessBase* out = nullptr;
  CError* e =
      bad->createProcess(&out, CString("plugin.bad"), d.context(), 0, 0, d.pool(), false, false);
  EXPECT_EQ(takeMessage(e),
            "Not enough source parameters 1 defined in the param filter (required 2).");
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(d.collector()->isParamRemapped(CString("plugin.bad.x")));
}

}  // namespace
}  // namespace zun::test
