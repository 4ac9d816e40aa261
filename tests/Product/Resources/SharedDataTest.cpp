// The shared-data description as built into the product: it loads with every
// definition initialised, every path in it names an object of the right kind, every
// parameter the graph binds, redirects, filters or stores is defined, and the objects
// that share a name load in order under numbered names.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamConverter.h"
#include "CAudioParamDef.h"
#include "support/SharedDataModel.h"

using namespace zun;
using namespace zuntest;

namespace {

CObject* audio() {
  CObject* shared = sharedData(nullptr);
  return shared ? shared->findChild(CString("audio")) : nullptr;
}

void forEachObject(CObject* o, const std::function<void(CObject*)>& f) {
  f(o);
  for (CObject* c : o->getChildren()) forEachObject(c, f);
}

std::string tagOf(CObject* o) {
  return utf8(o->getTypeTag());
}

TEST(SharedData, LoadsWithEveryParameterDefinitionInitialised) {
  std::string error;
  ASSERT_NE(sharedData(&error), nullptr);
  EXPECT_EQ(error, "");
  ASSERT_NE(audio(), nullptr);
  EXPECT_EQ(attr(audio(), "plugin-tag"), "plugin");
  EXPECT_TRUE(sharedData(nullptr)->hasRunTimeTemplate(CString("plugin-instance")));
  int count = 0;
  forEachObject(audio(), [&](CObject* o) {
    if (tagOf(o) != "audio:param") return;
    ++count;
    auto* def = dynamic_cast<CAudioParamDef*>(o);
    ASSERT_NE(def, nullptr) << utf8(o->getFullName());
    // A definition whose init ran to the end holds one converter per value and defaults.
    EXPECT_EQ(def->info().elementCount, 1) << utf8(o->getFullName());
    EXPECT_EQ(def->info().converters.count(), 1) << utf8(o->getFullName());
    EXPECT_GE(def->info().defaultValues.groupCount(), 1) << utf8(o->getFullName());
  });
  EXPECT_GT(count, 100);
}

TEST(SharedData, UsesOnlyTheExpectedTypeIds) {
  ASSERT_NE(audio(), nullptr);
  const std::set<std::string> expected = {
      // object model
      "core:object", "content",
      // parameters, converters and parameter layer definitions
      "audio:param", "audio:param-alloc", "audio:param-remap", "audio:param-shared-storage",
      "audio:param-filter-bypass-ms", "audio:param-filter-bypass-os",
      "audio:param-filter-bypass-group-solo", "audio:param-filter-qw", "audio:cvt-gain",
      "audio:cvt-freq", "audio:cvt-bw", "audio:cvt-ratio", "audio:cvt-text", "audio:cvt-real",
      "audio:cvt-percent", "audio:cvt-time", "audio:cvt-enum",
      // graph definitions
      "audio:process-def", "audio:process-link", "audio:process-bypass-state",
      // filter generators
      "audio:fltgen-bypass", "audio:fltgen-lphp1", "audio:fltgen-serial",
      "audio:fltgen-serial-item", "audio:fltgen-rbj", "audio:fltgen-magnus", "audio:fltgen-firlp",
      "audio:fltgen-hbf", "audio:fltgen-array", "audio:fltgen-array-item",
      // modules and routing processes
      "audio:modRouter", "audio:modNode", "audio:modMSCoder", "audio:modResampler", "audio:modGain",
      "audio:modMeter", "audio:modBypass", "audio:modOutput", "audio:modInterpolator",
      "audio:modDecimator", "audio:modProcessSwitch", "audio:modFilterIIR", "audio:modFilterFIR",
      "audio:modAbs", "audio:modLeveler", "audio:modGlissEnv", "audio:modGlissEnvRls",
      "audio:modGlissEnvSus", "audio:modSignalMix", "audio:modRMS", "audio:modAlphaEnv",
      "audio:modAlphaTR", "audio:modAlphaComp", "audio:modAlphaTRDamper", "audio:modMax",
      "audio:modSub"};
  std::set<std::string> used;
  collectTypeIds(audio(), used);
  for (const std::string& id : used) EXPECT_TRUE(expected.count(id)) << id;
  for (const std::string& id : expected) EXPECT_TRUE(used.count(id)) << "unused " << id;
}

// Each path attribute with the kinds of object it may name.
TEST(SharedData, PathsNameObjectsOfTheRightKind) {
  ASSERT_NE(audio(), nullptr);
  const struct {
    const char* attribute;
    bool (*fits)(const std::string& tag);
  } kPaths[] = {
      {"converter", [](const std::string& t) { return t.rfind("audio:cvt-", 0) == 0; }},
      {"gen-array", [](const std::string& t) { return t == "audio:fltgen-array"; }},
      {"fltgen",
       [](const std::string& t) {
         return t.rfind("audio:fltgen-", 0) == 0 && t != "audio:fltgen-array" &&
                t != "audio:fltgen-array-item" && t != "audio:fltgen-serial-item";
       }},
  };
  int checked = 0;
  forEachObject(audio(), [&](CObject* o) {
    for (const auto& p : kPaths) {
      const std::string path = attr(o, p.attribute);
      if (path.empty()) continue;
      ++checked;
      CObject* x = o->findObject(CString(path.c_str()));
      ASSERT_NE(x, nullptr) << utf8(o->getFullName()) << " " << p.attribute << "=" << path;
      EXPECT_TRUE(p.fits(tagOf(x))) << utf8(o->getFullName()) << " -> " << tagOf(x);
    }
    // An array holds each index once; a module's "index" selects by it.
    if (tagOf(o) == "audio:fltgen-array") {
      std::set<std::string> indices;
      for (CObject* item : o->getChildren())
        EXPECT_TRUE(indices.insert(attr(item, "index")).second) << utf8(o->getFullName());
      EXPECT_FALSE(indices.empty()) << utf8(o->getFullName());
    }
    if (tagOf(o) == "audio:fltgen-serial") {
      EXPECT_EQ(o->getChildren().count(), 2);
    }
  });
  EXPECT_GT(checked, 500);
}

TEST(SharedData, GraphStructureHoldsTogether) {
  ASSERT_NE(audio(), nullptr);
  const GraphModel model = buildGraphModel(audio());
  for (const std::string& f : model.faults) ADD_FAILURE() << f;
}

TEST(SharedData, EveryParameterTheGraphNamesIsDefined) {
  ASSERT_NE(audio(), nullptr);
  const GraphModel model = buildGraphModel(audio());
  // The linear-phase stage reads no "count" and no "index": one filter from generator 0.
  const auto deliberatelyUndefined = [](const std::string& name) {
    return name.find(".modFilter") != std::string::npos &&
           (name.ends_with(".mod.count") || name.ends_with(".mod.index"));
  };
  std::set<std::string> reached;
  for (const GraphModel::Use& u : model.uses) {
    std::string n = u.name;
    reached.insert(n);
    for (auto it = model.remaps.find(n); it != model.remaps.end(); it = model.remaps.find(n)) {
      n = it->second;
      if (!reached.insert(n).second) break;
    }
    const std::string target = model.follow(u.name);
    ASSERT_FALSE(target.empty()) << "remap loop at " << u.name;
    if (model.defs.count(target) || deliberatelyUndefined(target)) continue;
    ADD_FAILURE() << u.where << " names '" << u.name << "' -> '" << target
                  << "', which nothing defines";
  }
  // A remap whose name nothing binds is a misspelt one.
  for (const auto& [orig, target] : model.remaps)
    EXPECT_TRUE(reached.count(orig)) << "remap of '" << orig << "' is never used";
  EXPECT_GT(model.uses.size(), 300u);
}

// Sibling names repeat for the bypass states of the main graph; the loader enters the
// later ones as "name#n" in document order, and the composite keeps them all by class.
TEST(SharedData, SiblingsOfOneNameLoadInOrderUnderNumberedNames) {
  ASSERT_NE(audio(), nullptr);
  CObject* main = audio()->findChild(CString("modMain"));
  ASSERT_NE(main, nullptr);
  std::vector<std::pair<std::string, std::string>> states;
  for (CObject* c : main->getChildren())
    if (tagOf(c) == "audio:process-bypass-state")
      states.emplace_back(utf8(c->getName()), attr(c, "id"));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"process-bypass-state", "31"},      {"process-bypass-state-viz", "0"},
      {"process-bypass-state-viz#1", "1"}, {"process-bypass-state#1", "35"},
      {"process-bypass-state#2", "12"}};
  EXPECT_EQ(states, expected);
  // Each is found by its numbered name.
  CObject* last = main->findObject(CString(".process-bypass-state#2"));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(attr(last, "param"), "lp-oversampling-enable");
}

// The automatic chain of "modMain": its children in document order, less those out of
// order (the two meters).
TEST(SharedData, MainGraphChainsItsChildrenInOrder) {
  ASSERT_NE(audio(), nullptr);
  CObject* main = audio()->findChild(CString("modMain"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(attr(main, "is-auto-links"), "true");
  std::vector<std::string> chain;
  for (CObject* c : main->getChildren()) {
    const std::string tag = tagOf(c);
    if ((tag == "audio:process-def" || tag.rfind("audio:mod", 0) == 0) &&
        attr(c, "is-outoforder") != "true")
      chain.push_back(utf8(c->getName()));
  }
  const std::vector<std::string> expected = {
      "modInRouter",  "modInputNode",   "modMSEncoder", "modPreUpsampler", "modUpsampler",
      "modMainPre",   "modSurgewinder", "modOutGain",   "modDownsampler",  "modPostDownsampler",
      "modGroupSolo", "modMSDecoder",   "modBypass",    "modOutRouter"};
  EXPECT_EQ(chain, expected);
}

// Every default, as written, lies inside its parameter's range (a default outside it would
// be clamped without a word).
TEST(SharedData, DefaultsLieInsideTheirRanges) {
  ASSERT_NE(audio(), nullptr);
  forEachObject(audio(), [&](CObject* o) {
    auto* def = dynamic_cast<CAudioParamDef*>(o);
    if (!def || def->info().dataType != 0) return;
    const CAudioParamInfo& info = def->info();
    const double lo = std::min(info.minimum(0), info.maximum(0));
    const double hi = std::max(info.minimum(0), info.maximum(0));
    std::string piece;
    const std::string text = attr(o, "def-values") + ";";
    for (char ch : text) {
      if (ch != ',' && ch != ';') {
        piece += ch;
        continue;
      }
      bool ok = false;
      const double v =
          info.converter(0)->textToValueUnclamped(info, 0, CString(piece.c_str()), &ok);
      EXPECT_TRUE(ok) << utf8(o->getFullName()) << " default '" << piece << "'";
      EXPECT_TRUE(v >= lo && v <= hi) << utf8(o->getFullName()) << " default '" << piece << "'";
      piece.clear();
    }
  });
}

// Modules bind their parameters by index: the allocations of every definition run 0, 1,
// 2, ... and name, at each index, the parameter the module reads there.
TEST(SharedData, ModulesBindTheirParametersInTheirOwnOrder) {
  ASSERT_NE(audio(), nullptr);
  using Names = std::vector<std::string>;
  const std::map<std::string, Names> kOrder = {
      {"audio:modAlphaEnv",
       {"attack", "release", "attack-mode", "release-mode", "inverse", "min-rate", "punch",
        "feedback"}},
      {"audio:modAlphaTRDamper", {"min-attack", "max-attack", "sqr-count"}},
      {"audio:modAlphaComp",
       {"threshold", "ratio", "knee", "inverse", "downward", "threshold-shift"}},
      {"audio:modGlissEnv",
       {"attack", "release", "dyn", "type", "use-bias", "bias-attack", "bias-release"}},
      {"audio:modGlissEnvRls", {"invert", "attack", "release", "time-mult"}},
      {"audio:modGlissEnvSus", {"invert", "dyn", "type", "lp-freq"}},
      {"audio:modGain", {"gain", "mute", "phase-invert"}},
      {"audio:modSignalMix", {"gain", "db-mult", "db-mult2"}},
      {"audio:modBypass", {"enable", "group-solo"}},
      {"audio:modRMS", {"freq", "type"}},
      {"audio:modLeveler", {"mode", "mix", "linking", "avg-mode", "out-mode"}},
      {"audio:modMeter",
       {"peak-time", "rms-time", "gain", "bias-time", "use-bias", "release", "peak-gain",
        "rms-time2", "release2", "use-time2", "use-ebu128"}},
      {"audio:modRouter", {"routing", "grouping"}},
      {"audio:modMSCoder", {"pairs", "mode", "bypass"}},
      {"audio:modProcessSwitch", {"index", "count"}},
      {"audio:modResampler", {"mode", "host-mode"}},
      {"audio:modFilterFIR", {"count", "index", "latency", "fixsr", "length", "freq", "beta"}},
  };
  int checked = 0;
  forEachObject(audio(), [&](CObject* o) {
    Names allocs;
    for (CObject* c : o->getChildren()) {
      if (tagOf(c) != "audio:param-alloc") continue;
      const size_t index = static_cast<size_t>(std::stoi(attr(c, "index")));
      if (allocs.size() <= index) allocs.resize(index + 1);
      allocs[index] = attr(c, "param-name");
    }
    for (size_t i = 0; i < allocs.size(); ++i)
      EXPECT_FALSE(allocs[i].empty()) << utf8(o->getFullName()) << " has no allocation " << i;
    const std::string tag = tagOf(o);
    if (tag == "audio:modFilterIIR") {
      ASSERT_FALSE(allocs.empty()) << utf8(o->getFullName());
      EXPECT_EQ(allocs[0], "index") << utf8(o->getFullName());
      ++checked;
    } else if (const auto it = kOrder.find(tag); it != kOrder.end()) {
      EXPECT_EQ(allocs, it->second) << utf8(o->getFullName());
      ++checked;
    } else {
      EXPECT_TRUE(allocs.empty()) << utf8(o->getFullName()) << " binds parameters";
    }
  });
  EXPECT_GT(checked, 100);
}

}  // namespace
