// The ruler: its hairline-length and stepping texts, start-up errors, the stepping
// parameter that overrides the attribute, the channel hint, and the layout beside a
// ruled view (extents, visible window, hairline points and positions, label boxes in the
// ruler area) and the hairline ends at scales 1 and 2.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CRuler.h"
#include "CRulerArea.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "support/LoopInstance.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

TEST(RulerText, HairlineLengths) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<int32_t> lengths;
  } cases[] = {
      {"4 5 6 8", true, {4, 5, 6, 8}},
      {" 4  5 6   8 ", true, {4, 5, 6, 8}},
      {"4.5 -2.5 0.49 1,5", true, {5, -3, 0, 2}},
      {"4 5 6 x", true, {4, 5, 6, 0}},
      {"4 5 6", false, {}},
      {"4 5 6 8 9", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    CArray<int32_t, 4> out;
    EXPECT_EQ(CRuler::parseHairlineLengths(CString(c.text), out), c.ok) << c.text;
    std::vector<int32_t> got(out.begin(), out.end());
    if (c.ok) {
      EXPECT_EQ(got, c.lengths) << c.text;
    }
  }
}

TEST(RulerText, Steppings) {
  struct Step {
    double value;
    bool percent;
  };
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::vector<Step>> records;
  } cases[] = {
      {"0.5/1/3 1/3/6 3/6/12",
       true,
       {{{0.5, false}, {1, false}, {3, false}},
        {{1, false}, {3, false}, {6, false}},
        {{3, false}, {6, false}, {12, false}}}},
      {"0.1/0.2 0.25/0.5", true, {{{0.1, false}, {0.1, false}, {0.2, false}}, {{0.25, false}, {0.25, false}, {0.5, false}}}},
      {"5%/10%/20%", true, {{{0.05, true}, {0.1, true}, {0.2, true}}}},
      {"1//2", true, {{{1, false}, {1, false}, {2, false}}}},
      {"1/x/3", true, {{{1, false}, {0, false}, {3, false}}}},
      {"", true, {}},
      {"1/2/3/4", false, {}},
      {"1/2/3 5", false, {}},
  };
  for (const Case& c : cases) {
    CArray<CRulerStepping, 2> out;
    out.add(CRulerStepping());  // replaced in every case
    EXPECT_EQ(CRuler::parseStepping(CString(c.text), out), c.ok) << c.text;
    ASSERT_EQ(out.count(), int32_t(c.records.size())) << c.text;
    for (size_t i = 0; i < c.records.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        const Step& want = c.records[i][size_t(k)];
        const CRulerStepping& got = out[int32_t(i)];
        EXPECT_EQ(got.isPercent[k], want.percent ? 1 : 0) << c.text;
        EXPECT_DOUBLE_EQ(want.percent ? got.percent[k] : got.step[k], want.value) << c.text << " " << k;
      }
  }
}

TEST(RulerText, HairlineEnds) {
  // Lengths 4 5 6 8 at scale 2: g = 6, the longest 16 px; the fine hairline is 8 px.
  struct Case {
    uint32_t side;
    bool inward;
    int32_t px, py, len;
    int32_t ends[4];
  } cases[] = {
      {CViewArea::kLeft, false, 100, 40, 8, {85, 40, 78, 40}},
      {CViewArea::kLeft, true, 100, 40, 8, {93, 40, 86, 40}},
      {CViewArea::kLeft, false, 100, 40, 16, {93, 40, 78, 40}},
      {CViewArea::kRight, false, 100, 40, 8, {114, 40, 121, 40}},
      {CViewArea::kRight, true, 100, 40, 8, {106, 40, 113, 40}},
      {CViewArea::kTop, true, 40, 100, 8, {40, 94, 40, 87}},
      {CViewArea::kBottom, true, 40, 100, 8, {40, 106, 40, 113}},
      {CViewArea::kOverlay, false, 40, 100, 8, {40, 100, 40, 100}},
  };
  for (const Case& c : cases) {
    int32_t e[4];
    CRuler::hairlineEnds(c.side, c.px, c.py, c.len, 16, 6, c.inward, e);
    EXPECT_EQ(std::vector<int32_t>(e, e + 4), std::vector<int32_t>(c.ends, c.ends + 4))
        << c.side << " " << c.inward << " " << c.len;
  }
  // The gap to the ruled view: the top hairline's nearest pixel is py - g, the left one's
  // px - g - 1 (the ruled view's own edge pixel lies at py, px): one pixel narrower on top.
  int32_t top[4], left[4];
  CRuler::hairlineEnds(CViewArea::kTop, 40, 100, 8, 8, 6, true, top);
  CRuler::hairlineEnds(CViewArea::kLeft, 100, 40, 8, 8, 6, true, left);
  EXPECT_EQ(100 - top[1] - 1, 6 - 1);
  EXPECT_EQ(100 - left[0] - 1, 6);
}

// A ruler under the fixture's "ui" with its children made before initChilds.
struct RulerFixture : test::BridgeFixture {
  RulerFixture() {
    // A picture fixture that ran before may have left no shared object.
    test::ensureLoopEnvironment();
    test::loadEditorTemplates(root);
  }
  CRuler* ruler(std::vector<std::pair<const char*, std::string>> attrs, CError** failure,
                bool withSteppingParam = false) {
    attrs.insert(attrs.begin(), {"is-root-view", "true"});
    test::CChildWay way;
    way.skipEmpty = true;
    way.makeChildren = [&](CObject* o) -> CError* {
      CObject* child = nullptr;
      return withSteppingParam
                 ? test::tryMake(child, o, "ui:ui-param", "ui-param-ruler-stepping", {{"bridge", "ui.bridge"}})
                 : nullptr;
    };
    CObject* o = nullptr;
    *failure = test::buildChild(o, ui, "ui:ruler", ("ruler" + std::to_string(++n)).c_str(), test::attrPairs(attrs), way);
    return dynamic_cast<CRuler*>(o);
  }
  int n = 0;
};

TEST(Ruler, StartUpErrors) {
  RulerFixture f;
  struct Case {
    std::vector<std::pair<const char*, std::string>> attrs;
    const char* error;  // "" for success
  } cases[] = {
      {{{"hairline-lengths", "4 5 6 8"}}, ""},
      {{{"hairline-lengths", "4 5 6"}}, "Invalid 'hairline-lengths' value."},
      {{{"hairline-lengths", "4 5 6 8 9"}}, "Invalid 'hairline-lengths' value."},
      {{{"hairline-lengths", "4 5 6 8"}, {"ruler-stepping", "1/2/3/4"}}, "Invalid ruler-stepping format."},
      {{{"hairline-lengths", "4 5 6 8"}, {"font-name", "ui.nothing"}}, "Font 'ui.nothing' not found."},
  };
  for (const Case& c : cases) {
    CError* e = nullptr;
    f.ruler(c.attrs, &e);
    const std::string text = e ? str(CError::getText(e)) : "";
    CError::free(e);
    if (*c.error) {
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
  CError* e = nullptr;
  CRuler* r = f.ruler({{"hairline-lengths", "4 5 6 8"}, {"label-size", "10"}, {"label-text-align", "Right"},
                       {"is-hide-overlapping-labels", ""}},
                      &e);
  ASSERT_EQ(e, nullptr);
  EXPECT_DOUBLE_EQ(r->scale.minLabelPitch, 16.0);
  EXPECT_EQ(r->labelTextAlign, 0);  // only exactly "right"
  EXPECT_EQ(r->scale.isHideOverlappingLabels, 0);
  // A later label size keeps the pitch.
  CError::free(r->setAttr(CString("label-size"), CString("20"), true));
  EXPECT_DOUBLE_EQ(r->scale.labelSize, 20.0);
  EXPECT_DOUBLE_EQ(r->scale.minLabelPitch, 16.0);
  // A label format that is not one floating conversion prints with %g, with one log line.
  test::CaptureLog log;
  CError::free(r->setAttr(CString("label-format"), CString("%s%f"), true));
  EXPECT_EQ(str(r->scale.labelFormat), "%g");
  EXPECT_EQ(log.lines.size(), 1u);
  CError::free(r->setAttr(CString("label-format"), CString("%.1f dB"), true));
  EXPECT_EQ(str(r->scale.labelFormat), "%.1f dB");
}

TEST(Ruler, SteppingParameterOverridesAndFallsBack) {
  RulerFixture f;
  f.describe(test::Desc{.dataType = 1, .converter = "audio.paramcvt.text", .maxima = {8388608.0}, .defaults = {0}});
  f.values(0, {0});
  CError* e = nullptr;
  CRuler* r = f.ruler({{"hairline-lengths", "4 5 6 8"}, {"ruler-stepping", "1/2/5"}}, &e, true);
  ASSERT_EQ(e, nullptr) << str(CError::getText(e));
  ASSERT_EQ(r->scale.steppings.count(), 1);
  CUIParam* p = r->registeredParam(r->rulerSteppingIndex);
  ASSERT_NE(p, nullptr);
  struct Case {
    const char* text;
    std::vector<double> coarse;  // coarse steps of the records in force
  } cases[] = {
      {"0.1/0.2 0.25/0.5", {0.2, 0.5}},
      {"7", {5}},       // does not parse: the attribute's records come back
      {"3/6/12", {12}},
      {"", {5}},
  };
  for (const Case& c : cases) {
    f.bridge->setValueText(0, 0, 0, CString(c.text));
    CUIParamUpdate u;
    u.param = p;
    u.index = r->rulerSteppingIndex;
    CError::free(r->onUIParamUpdate(u));
    std::vector<double> coarse;
    for (const CRulerStepping& s : r->scale.steppings) coarse.push_back(s.step[2]);
    EXPECT_EQ(coarse, c.coarse) << c.text << " (param text '" << str(p->getValueText(0, 0, -1, 0)) << "')";
  }
}

TEST(Ruler, ChannelNamesInTheHint) {
  RulerFixture f;
  auto* list = dynamic_cast<CValueList*>(test::make(f.ui, "ui:value-list-manual", "routing"));
  struct Case {
    const char* hint;
    std::vector<std::string> names;
    const char* routing;
    const char* expected;
  } cases[] = {
      {"Channels on the level meter: %s", {"L", "R"}, "ui.routing", "Channels on the level meter: L, R"},
      {"Channels: %s", {}, "ui.routing", "Channels: N/A"},
      {"Channels: %s", {"L"}, "ui.none", "Channels: N/A"},
      {"%s and %s", {"%s"}, "ui.routing", "%s and %s"},
      {"No names", {"L"}, "ui.routing", "No names"},
  };
  for (const Case& c : cases) {
    CStringList v;
    for (const auto& s : c.names) v.add(CString(s.c_str()));
    CError::free(list->setValues(v));
    CError* e = nullptr;
    test::CaptureLog quiet;  // a missing list is logged
    CRuler* r = f.ruler({{"hairline-lengths", "4 5 6 8"}, {"is-export-channels-to-hint", "true"},
                         {"hint", c.hint}, {"audio-routing-labels", c.routing}},
                        &e);
    ASSERT_EQ(e, nullptr);
    EXPECT_EQ(str(r->getAttrString("hint")), c.expected) << c.hint;
  }
}

}  // namespace
}  // namespace zun
