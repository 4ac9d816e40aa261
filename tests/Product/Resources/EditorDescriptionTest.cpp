// The editor's description as built into the product: every text view (read-outs and the
// last-check date included) and every value list carries the whole set of attributes its
// class reads, so none falls back to a zero the class never meant (a disabled paragraph at
// opacity 0, a text view showing only the first title of its list).

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CCompiledXML.h"
#include "CError.h"
#include "support/SharedDataModel.h"

using namespace zun;
using namespace zuntest;

namespace {

using Visit = std::function<void(const std::string& tag, const std::string& where, const std::set<std::string>& attrs)>;

// Every element of the compiled description, the run-time templates' payloads included,
// with its tag, its path of names and its attribute names.
void forEachElement(const CCompiledXML& xml, const CCompiledXMLElement& e, const std::string& tag,
                    const std::string& where, const Visit& visit) {
  if (e.isData()) {
    if (e.payloadRoot) forEachElement(xml, *e.payloadRoot, utf8(xml.string(e.dataTag)), where, visit);
    return;
  }
  std::set<std::string> attrs;
  for (int32_t i = 0; i < e.attributes.count(); ++i) attrs.insert(utf8(xml.string(e.attributes[i].name)));
  visit(tag, where, attrs);
  for (int32_t i = 0; i < e.children.count(); ++i) {
    const CCompiledXMLElement& c = *e.children[i];
    forEachElement(xml, c, utf8(xml.string(c.tag)), where + "/" + utf8(xml.string(c.name)), visit);
  }
}

const std::vector<std::string> kTextView = {
    "paragraph-click-edit-delay", "interval-timer-tag", "value-list-manual-tag",
    "editbox-text-alignment",     "editbox-text-alignment-v", "text-source-single-value",
    "disabled-paragraph-opacity", "selected-paragraph"};
const std::vector<std::string> kManualList = {"add-empty-value", "is-add-manual-items", "max-capacity",
                                              "separator-char"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EditorDescription, EveryTextViewAndValueListCarriesItsWholeAttributeSet) {
  ASSERT_NE(sharedData(nullptr), nullptr);  // the embedded resources indexed
  CCompiledXML xml;
  CError* e = xml.loadResource(CString("UserInterface.xml"));
  ASSERT_EQ(e, nullptr) << utf8(CError::getText(e));
  ASSERT_NE(xml.root(), nullptr);
  // A read-out keeps its own colours and may take typing; a plain text view reads its two
  // markup colours too and is read-only unless it says otherwise.
  const std::map<std::string, std::vector<std::string>> sets = {
      {"ui:textview", plus(kTextView, {"is-read-only", "text-color1", "text-color2"})},
      {"ui:last-check-date", plus(kTextView, {"is-read-only", "text-color1", "text-color2"})},
      {"ui:readout", kTextView},
      {"ui:value-list-manual", kManualList},
      {"ui:value-list",
       plus(kManualList, {"ui-param-tag", "bridge", "enum-min-index", "enum-max-index", "format", "format-id",
                          "group-selector", "is-enum-index-mode", "is-hide-reserve", "max-value", "min-value",
                          "routing-label-disable-current", "routing-label-show-all-groups",
                          "group-color-swatch", "value-count", "mode", "routing-label-mode"})}};
  std::map<std::string, int> seen;
  forEachElement(xml, *xml.root(), "root", "", [&](const std::string& tag, const std::string& where,
                                                   const std::set<std::string>& attrs) {
    const auto set = sets.find(tag);
    if (set == sets.end()) return;
    ++seen[tag];
    for (const std::string& name : set->second)
      EXPECT_TRUE(attrs.count(name)) << tag << " at " << where << " lacks \"" << name << "\"";
  });
  // Every kind is there: the pop-up list, the preset managers, the settings window, the knobs.
  EXPECT_GE(seen["ui:textview"], 8);
  EXPECT_GE(seen["ui:readout"], 4);
  EXPECT_EQ(seen["ui:last-check-date"], 1);
  EXPECT_GE(seen["ui:value-list"], 12);
  EXPECT_GE(seen["ui:value-list-manual"], 10);
}

}  // namespace
