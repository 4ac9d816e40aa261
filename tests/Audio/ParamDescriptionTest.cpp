// The test description loaded through the description loader: converters of every kind
// and definitions that use them, read into descriptions and bound to run-time values.

#include <gtest/gtest.h>

#include <cmath>

#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "support/ParamTestSupport.h"

extern const zun::CEmbeddedResource g_zunAudioTestResources[];

namespace zun::test {
namespace {

class ParamDescription : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    CEmbeddedResources::index(g_zunAudioTestResources);
    ensureTypes();
    s_previousShared = CObject::sharedObject();
    s_shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(s_shared);
    s_loadError = s_shared->loadXMLData(CString("Params.xml"), true);
  }
  static void TearDownTestSuite() {
    CError::free(s_loadError);
    s_shared->destroy();
    // Other suites of this program keep their own shared object; hand it back.
    CObject::setSharedObject(s_previousShared);
  }
  static const CAudioParamInfo& info(const char* name) {
    auto* def = dynamic_cast<CAudioParamDef*>(
        s_shared->findObject(CString::concat(CString("shared::audio.surgewind."), name)));
    EXPECT_NE(def, nullptr) << name;
    static const CAudioParamInfo kEmpty = CAudioParamInfo();
    return def ? def->info() : kEmpty;
  }
  static CString text(const CAudioParamInfo& i, uint32_t style, double v, int index = 0) {
    return i.converters[index]->valueToText(i, index, &i.defaultValues.items(), style, v);
  }

  static CObject* s_shared;
  static CObject* s_previousShared;
  static CError* s_loadError;
};

CObject* ParamDescription::s_shared = nullptr;
CObject* ParamDescription::s_previousShared = nullptr;
CError* ParamDescription::s_loadError = nullptr;

TEST_F(ParamDescription, LoadsEveryDefinition) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  const CAudioParamInfo& gain = info("surgewind");
  EXPECT_EQ(str(gain.visualName), "Transient gain");
  EXPECT_TRUE(gain.singleElement);
  EXPECT_NEAR(gain.minima[0], std::pow(10.0, -18.0 / 20.0), 1e-12);
  EXPECT_NEAR(gain.defaultValues.defaults()[0], std::pow(10.0, 6.0 / 20.0), 1e-12);
  EXPECT_EQ(str(text(gain, 0, gain.defaultValues.defaults()[0])), "6.0");

  const CAudioParamInfo& delay = info("detectdelay");
  EXPECT_NEAR(delay.defaultValues.defaults()[0], 0.125, 1e-15);
  EXPECT_EQ(str(text(delay, 0, 0.125)), "125");
  EXPECT_EQ(str(text(delay, 1, 0.0105)), "11");

  const CAudioParamInfo& autoMode = info("auto");
  EXPECT_EQ(str(text(autoMode, 2, 1)), "On");

  const CAudioParamInfo& algo = info("mainalgo");
  EXPECT_TRUE(algo.singleGroup);
  EXPECT_EQ(str(text(algo, 2, 3)), "PrecisB");

  EXPECT_EQ(str(text(info("detectthresh"), 0, 11)), "11.0");

  const CAudioParamInfo& lowcut = info("lowcut");
  EXPECT_EQ(lowcut.defaultValues.defaults()[0], 20.0);
  EXPECT_EQ(str(text(lowcut, 0, 20)), "Off");
  EXPECT_EQ(str(text(lowcut, 1, 12000)), "12k");

  const CAudioParamInfo& width = info("width");
  EXPECT_EQ(str(text(width, 3, 1.0)), "1.000");

  const CAudioParamInfo& ratio = info("ratio");
  EXPECT_NEAR(ratio.minima[0], 0.05, 1e-15);
  EXPECT_NEAR(ratio.maxima[0], 20.0, 1e-15);
  EXPECT_EQ(str(text(ratio, 0, ratio.defaultValues.defaults()[0])), "4.00:1");

  const CAudioParamInfo& mix = info("mix");
  ASSERT_EQ(mix.defaultValues.groupCount(), 2);
  EXPECT_EQ(mix.defaultValues.groupValues(1)[0], 0.5);
  EXPECT_EQ(str(text(mix, 1, 0.125)), "13");

  const CAudioParamInfo& release = info("release");
  ASSERT_EQ(release.elementCount, 2);
  ASSERT_EQ(release.defaultValues.elementCount(0), 2);
  EXPECT_EQ(release.defaultValues.groupValues(0)[3], 0.25);
  EXPECT_EQ(str(text(release, 0, 0.25, 1)), "0.25");

  const CAudioParamInfo& name = info("preset-name");
  EXPECT_EQ(name.dataType, 1);
  EXPECT_TRUE(name.persistent);
  EXPECT_EQ(str(text(name, 0, name.defaultValues.defaults()[0])), "Default");
}

TEST_F(ParamDescription, RunTimeValuesBindToTheDefinitions) {
  ASSERT_EQ(s_loadError, nullptr);
  Instance in;
  CAudioParam* mix = in.collector->acquireParam(CString("plugin.modMain.mix"));
  mix->setDef(&info("mix"), nullptr, nullptr);
  EXPECT_EQ(mix->getValue(1, 0), 0.5);
  EXPECT_EQ(mix->getValue(5, 0), 1.0);
  CAudioParam* name = in.collector->acquireParam(CString("plugin.preset-name"));
  name->setDef(&info("preset-name"), nullptr, nullptr);
  EXPECT_EQ(str(name->getString(3, 0)), "Default");
  in.renderChunk();
  EXPECT_EQ(mix->renderCopy().groupValues(1)[0], 0.5);
}

}  // namespace
}  // namespace zun::test
