// Parameter filters: definitions and their checks, and the values the four kinds derive
// when their sources change.

#include <gtest/gtest.h>

#include <cmath>

#include "CAudioParamFilter.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

const char* const kQWSources =
    "plugin.modMain.modSurgewinder.surgewind,plugin.modMain.modSurgewinder.susgain,"
    "plugin.modMain.modSurgewinder.procmode-params.min-detectdelay,"
    "plugin.modMain.modSurgewinder.procmode-params.max-detectdelay,"
    "plugin.modMain.modSurgewinder.procmode-params.min-contour,"
    "plugin.modMain.modSurgewinder.procmode-params.max-contour,"
    "plugin.modMain.modSurgewinder.auto,plugin.modMain.modSurgewinder.detectdelay,"
    "plugin.modMain.modSurgewinder.contour";
const char* const kQWDestinations =
    "plugin.modMain.modSurgewinder.auto-detectdelay,plugin.modMain.modSurgewinder.auto-contour";

struct Filters {
  TestInstance in;
  CPtrList<CAudioParamFilter> filters;
  Filters() {
    in.addMaster();
    in.start(kAllParams);
  }
  CAudioParamFilterDef* def(const char* type, Attrs attrs, CError** err) {
    CObject* child = nullptr;
    *err = in.root->addChild(&child, CString(type), CString("filter"), false);
    for (const auto& [k, v] : attrs)
      if (!*err) *err = child->setAttr(CString(k), CString(v), true);
    if (!*err) *err = child->init();
    return dynamic_cast<CAudioParamFilterDef*>(child);
  }
  // A filter made, initialised and attached as the process graph does it.
  CAudioParamFilter* make(const char* type, const char* src, const char* dst,
                          const char* maxGain = nullptr, CError** err = nullptr) {
    CError* e = nullptr;
    CAudioParamFilterDef* d =
        maxGain ? def(type, {{"src", src}, {"dst", dst}, {"max-gain", maxGain}}, &e)
                : def(type, {{"src", src}, {"dst", dst}}, &e);
    CAudioParamFilter* f = d ? d->createFilter() : nullptr;
    if (!e && f) e = f->init(d, in.collector, d->sources(), d->destinations());
    if (err)
      *err = e;
    else if (e)
      ADD_FAILURE() << takeMessage(e);
    if (e || !f) {
      if (f) poolDelete(f);
      return nullptr;
    }
    f->update();
    filters.add(f);
    return f;
  }
  void set(const char* rel, std::vector<double> values, uint32_t group = 0) {
    CAudioParamChange r;
    r.group = group;
    r.count = static_cast<int32_t>(values.size());
    r.truncate = 1;
    r.values = values.data();
    in.param(rel)->setValues(r, nullptr, nullptr);
  }
};

TEST(ParamFilterTest, DefinitionsAndInitChecks) {
  Filters f;
  CError* e = nullptr;
  CAudioParamFilterDef* d =
      f.def("audio:param-filter-bypass-ms", {{"src", ",a,,b,"}, {"dst", "x"}}, &e);
  ASSERT_EQ(e, nullptr);
  ASSERT_EQ(d->sources().count(), 2);
  EXPECT_EQ(str(d->sources().at(1)), "b");
  f.def("audio:param-filter-bypass-ms", {{"src", ",,"}, {"dst", "x"}}, &e);
  EXPECT_EQ(takeMessage(e), "No source parameters defined.");
  f.def("audio:param-filter-bypass-os", {{"src", "a"}}, &e);
  EXPECT_EQ(takeMessage(e), "No destination parameters defined.");

  struct Case {
    const char* type;
    const char* src;
    const char* dst;
    const char* maxGain;
    std::string message;
  } cases[] = {
      {"audio:param-filter-bypass-os", "a", "d", nullptr,
       "Not enough source parameters 1 defined in the param filter (required 2)."},
      {"audio:param-filter-bypass-ms", "a,b,c,d,e,f,g,h,i", "d", nullptr, ""},
      {"audio:param-filter-bypass-ms", "a,b,c,d,e,f,g,h,i,j", "d", nullptr,
       "Too many source parameters 10 defined in the param filter."},
      {"audio:param-filter-qw", kQWSources, "d", "18",
       "Not enough destination parameters 1 defined in the param filter (required 2)."},
      {"audio:param-filter-bypass-group-solo", "a", "a,b,c,d,e,f,g,h,i,j", nullptr,
       "Too many destination parameters 10 defined in the param filter."},
      {"audio:param-filter-qw", kQWSources, kQWDestinations, "0",
       "Invalid minimum value specified in 'filter'."},
      {"audio:param-filter-qw", kQWSources, kQWDestinations, "-3",
       "Invalid minimum value specified in 'filter'."},
      {"audio:param-filter-qw", kQWSources, kQWDestinations, "loud",
       "Invalid minimum value specified in 'filter'."},
      {"audio:param-filter-qw", kQWSources, kQWDestinations, "18,5", ""},
  };
  for (const Case& c : cases) {
    CError* err = nullptr;
    CAudioParamFilter* filter = f.make(c.type, c.src, c.dst, c.maxGain, &err);
    std::string message = takeMessage(err);
    // The QW message names the definition (its full name carries a number here).
    const size_t quote = message.find("'");
    if (quote != std::string::npos) message = message.substr(0, quote + 1) + "filter'.";
    EXPECT_EQ(message, c.message) << c.type << " " << c.src;
    if (c.message.empty()) {
      ASSERT_NE(filter, nullptr);
    }
    if (filter && c.maxGain) {
      EXPECT_DOUBLE_EQ(static_cast<CAudioParamFilterQW*>(filter)->maxGain(), 18.5);
    }
  }
}

TEST(ParamFilterTest, OversamplingBypassTable) {
  Filters f;
  ASSERT_NE(f.make("audio:param-filter-bypass-os",
                   "plugin.modMain.oversampling,plugin.modMain.host-oversampling-mode",
                   "plugin.modMain.oversampling-bypass"),
            nullptr);
  const struct {
    double a, b, bypass;
  } cases[] = {{1, 0, 1}, {2, 0, 0}, {0, 0, 1}, {0, 2, 0}, {2, -1, 0}, {0, -1, 0}, {1.4, 0.4, 1}};
  for (const auto& c : cases) {
    f.set("oversampling", {c.a});
    f.set("host-oversampling-mode", {c.b});
    EXPECT_EQ(f.in.value("oversampling-bypass"), c.bypass) << c.a << "," << c.b;
    EXPECT_EQ(CAudioParamFilterBypassOS::bypassValue(paramRound(c.a), paramRound(c.b)), c.bypass);
  }
  // A change of a group above 0 leaves the destination alone.
  f.set("host-oversampling-mode", {-1});
  f.set("oversampling", {1});
  EXPECT_EQ(f.in.value("oversampling-bypass"), 0.0);  // negative host mode: not at 1X
  f.set("host-oversampling-mode", {0});
  EXPECT_EQ(f.in.value("oversampling-bypass"), 1.0);
  f.set("oversampling", {2}, 3);
  EXPECT_EQ(f.in.value("oversampling-bypass"), 1.0);
}

TEST(ParamFilterTest, MidSideAndGroupSolo) {
  Filters f;
  ASSERT_NE(f.make("audio:param-filter-bypass-ms", "plugin.modMain.io-params.ms-pairs",
                   "plugin.modMain.mid-side-bypass"),
            nullptr);
  const struct {
    std::vector<double> pairs;
    double bypass;
  } ms[] = {{{1, 1, 0, 2}, 0}, {{1, 2, 3, 4}, 1}, {{1.5, 2}, 0}, {{-0.4, 0, 0.4}, 1}, {{}, 1}};
  for (const auto& c : ms) {
    f.set("io-params.ms-pairs", c.pairs);
    EXPECT_EQ(f.in.value("mid-side-bypass"), c.bypass) << c.pairs.size();
  }

  Filters g;
  ASSERT_NE(g.make("audio:param-filter-bypass-group-solo", "plugin.modMain.io-params.ms-pairs",
                   "plugin.modMain.bypass-enable"),
            nullptr);
  g.set("io-params.ms-pairs", {0.0}, 0);
  g.set("io-params.ms-pairs", {0.4}, 1);
  EXPECT_EQ(g.in.value("bypass-enable"), 1.0);
  g.set("io-params.ms-pairs", {0.7}, 2);
  EXPECT_EQ(g.in.value("bypass-enable"), 0.0);
  g.set("io-params.ms-pairs", {0.2}, 2);
  EXPECT_EQ(g.in.value("bypass-enable"), 1.0);
}

TEST(ParamFilterTest, AutomaticDelayAndContour) {
  Filters f;
  ASSERT_NE(f.make("audio:param-filter-qw", kQWSources, kQWDestinations, "18.0"), nullptr);
  auto outputs = [&] {
    return std::make_pair(f.in.value("modSurgewinder.auto-detectdelay"),
                          f.in.value("modSurgewinder.auto-contour"));
  };
  // Off: the manual values pass through.
  f.set("modSurgewinder.detectdelay", {0.2});
  f.set("modSurgewinder.contour", {0.3});
  EXPECT_EQ(outputs(), std::make_pair(0.2, 0.3));
  f.set("modSurgewinder.auto", {1});
  f.set("modSurgewinder.surgewind", {1.0});
  f.set("modSurgewinder.susgain", {1.0});
  EXPECT_EQ(outputs(), std::make_pair(40.0, 400.0));
  f.set("modSurgewinder.surgewind", {8.0});
  EXPECT_EQ(outputs(), std::make_pair(400.0, 40.0));
  f.set("modSurgewinder.surgewind", {0.0});
  EXPECT_EQ(outputs(), std::make_pair(400.0, 40.0));
  // 9 dB of sustain cut: half way, against a closed formula.
  const double g = std::pow(10.0, -9.0 / 20.0);
  f.set("modSurgewinder.surgewind", {1.0});
  f.set("modSurgewinder.susgain", {g});
  const double w = std::fabs(20.0 * std::log10(g)) / 18.0;
  EXPECT_NEAR(outputs().first, 40.0 + (400.0 - 40.0) * w, 1e-9);
  EXPECT_NEAR(outputs().second, 400.0 + (40.0 - 400.0) * w, 1e-9);
  // Per group: group 2's sources drive group 2's outputs.
  f.set("modSurgewinder.auto", {1}, 2);
  f.set("modSurgewinder.surgewind", {8.0}, 2);
  EXPECT_EQ(f.in.value("modSurgewinder.auto-detectdelay", 2), 400.0);
  EXPECT_NEAR(outputs().first, 40.0 + (400.0 - 40.0) * w, 1e-9);
}

TEST(ParamFilterTest, DestroyedFilterNoLongerRuns) {
  Filters f;
  CAudioParamFilter* filter =
      f.make("audio:param-filter-bypass-ms", "plugin.modMain.io-params.ms-pairs",
             "plugin.modMain.mid-side-bypass");
  ASSERT_NE(filter, nullptr);
  f.set("io-params.ms-pairs", {1, 1});
  EXPECT_EQ(f.in.value("mid-side-bypass"), 0.0);
  f.filters.setCapacity(0);
  f.set("io-params.ms-pairs", {1, 2});
  EXPECT_EQ(f.in.value("mid-side-bypass"), 0.0);
}

}  // namespace
}  // namespace zun::test
