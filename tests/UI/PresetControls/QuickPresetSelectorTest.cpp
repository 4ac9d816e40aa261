// The quick preset selector: its entries come from the first banks of two stored lists
// (a rule line between them), a choice or a step activates that preset through the
// registry listen in the title parameter's group, the caption is the parameter's text or
// the forced title, a damaged or empty stored list is handled without losing or misleading
// entries, and preset files go through dialogs this selector opened: a load activates the
// file's preset, a save is written when the audio side's answer comes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CListTexts.h"
#include "CMemoryReader.h"
#include "CQuickPresetSelector.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

constexpr const char* kShared = "qps-shared";
constexpr const char* kUser = "qps-user";

// Counts the "dynamic-list-updated" of the selector it listens to.
class CListWatcher : public CObject {
public:
  static CObject* create() { return poolNew<CListWatcher>(); }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    info->addHandler("dynamic-list-updated", [](CObject* o) -> CError* {
      ++static_cast<CListWatcher*>(o)->updates;
      return nullptr;
    });
  }
  int updates = 0;
};

void ensureTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {{"qtest:list-watcher", &CListWatcher::create, &CListWatcher::registerHandlers},
                                           {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

struct QuickRig : PresetControlsRig {
  // titleBridge: the title parameter reads that bridge ("" a plain text parameter; nullptr
  // none at all).
  explicit QuickRig(const char* registry = "plugin.param-registry-uicolor", const char* titleBridge = "",
                    test::CPairs extra = {}) {
    ensureTypes();
    test::CPairs attrs = {{"placement", "top"},         {"width", "80"},
                          {"height", "20"},            {"interface-client", "ui.client"},
                          {"param-registry", registry}, {"store-name", kShared},
                          {"store-name-user", kUser},  {"preset-file-ext", "ccf"},
                          {"preset-file-descr", "Colour presets"}, {"forced-title-filter", "Off*"}};
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    selector = dynamic_cast<CQuickPresetSelector*>(build(main, "ui:quick-preset-selector", "quick", attrs, [&](CObject* q) {
      if (!titleBridge) return;
      if (*titleBridge)
        build(q, "ui:ui-param", "ui-param-title", {{"bridge", titleBridge}});
      else
        build(q, "ui:ui-param", "ui-param-title", {{"is-simple-attr", "true"}, {"shared-attribute-value", "Off"}});
    }));
    watcher = dynamic_cast<CListWatcher*>(build(ui, "qtest:list-watcher", "watcher", {}));
    if (selector) watcher->listenObject(selector->getFullName(), CString("dynamic-list-updated"), CString("dynamic-list-updated"));
    forget();
  }
  void title(const char* text) {
    auto* p = dynamic_cast<CUIParam*>(selector->findObject(CString(".ui-param-title")));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(test::takeMessage(p->setAttrLiteral(CString("shared-attribute-value"), CString(text), true)), "");
  }
  std::string caption() { return test::str(selector->getAttrString("title")); }
  std::vector<std::string> items() {
    CStringList list;
    selector->getItems(0, list);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count(); ++i) out.push_back(test::str(list.at(i)));
    return out;
  }
  // The activations sent: (group, preset name).
  std::vector<std::pair<uint32_t, std::string>> activations() {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (const auto& fields : sent("activate-preset")) {
      test::Fields f(fields);
      EXPECT_EQ(f.u32(), selector->listenId());
      const uint32_t group = f.u32();
      CMemoryReader reader(fields.data() + 8, int32_t(fields.size() - 8));
      CAudioPreset p;
      EXPECT_EQ(test::takeMessage(p.load(reader)), "");
      out.emplace_back(group, test::str(p.name));
    }
    forget();
    return out;
  }
  CQuickPresetSelector* selector = nullptr;
  CListWatcher* watcher = nullptr;
};

using Banks = std::vector<std::pair<std::string, std::vector<std::string>>>;

void storeLists() {
  PresetControlsRig::writeList(kShared, {{"Colors", {"reg:Dark", "reg:Light: warm", "Plain"}}, {"Hidden", {"reg:Never"}}});
  PresetControlsRig::writeList(kUser, {{"Mine", {"reg:Mine", "reg:"}}});
}

TEST(QuickPresetSelector, EntriesAreTheFirstBanksWithARuleLineBetween) {
  storeLists();
  QuickRig r;
  ASSERT_NE(r.selector, nullptr);
  EXPECT_EQ(r.items(), (std::vector<std::string>{"Dark", "Light: warm", "Plain", CListTexts::kRuleLine, "Mine", ""}));
  EXPECT_EQ(r.selector->banks(CQuickPresetSelector::kShared).count(), 2);
  const struct {
    int32_t index;
    const char* list;
    const char* selected;
  } params[] = {{0, "preset-list", "0"},
                {2, "preset-list", "2"},
                {3, "preset-list-user", "-1"},  // the rule line
                {4, "preset-list-user", "0"},
                {5, "preset-list-user", "1"}};
  for (const auto& p : params) {
    SCOPED_TRACE(p.index);
    CStringMap m;
    ASSERT_EQ(test::takeMessage(r.selector->getItemParams(0, p.index, m)), "");
    EXPECT_EQ(test::str(m.find(CString("selected-list"))->value), p.list);
    EXPECT_EQ(test::str(m.find(CString("selected-index"))->value), p.selected);
  }
  CStringMap none;
  none.findOrInsert(CString("stale"))->value = CString("x");
  ASSERT_EQ(test::takeMessage(r.selector->getItemParams(1, 0, none)), "");
  EXPECT_EQ(none.count(), 0);
  CStringList other;
  r.selector->getItems(1, other);
  EXPECT_EQ(other.count(), 0);
  // Without user presets there is no rule line.
  PresetControlsRig::writeList(kUser, {{"Mine", {}}});
  ASSERT_EQ(PresetControlsRig::event(r.selector, "shared-banks-update"), "");
  EXPECT_EQ(r.items(), (std::vector<std::string>{"Dark", "Light: warm", "Plain"}));
  // A title is the text after the first colon: later colons stay, a name without one is
  // whole, one ending with it is empty.
  PresetControlsRig::writeList(kShared, {{"Names", {"a:b:c", "plain", "x:", ":lead"}}});
  ASSERT_EQ(PresetControlsRig::event(r.selector, "shared-banks-update"), "");
  EXPECT_EQ(r.items(), (std::vector<std::string>{"b:c", "plain", "", "lead"}));
}

TEST(QuickPresetSelector, AStoredListIsTakenOnlyWhole) {
  storeLists();
  // Only the shared list, so every notice of the pop-up comes from it.
  QuickRig r("plugin.param-registry-uicolor", "", {{"store-name-user", ""}});
  const int before = r.watcher->updates;
  const auto good = PresetControlsRig::listBytes({{"New", {"reg:A", "reg:B"}}});
  // A cut list, a forged count and a list with no bank.
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  std::vector<uint8_t> forged = good;
  forged[0] = 2;
  for (const auto& bytes : {cut, forged}) {
    PresetControlsRig::writeListBytes(kShared, bytes);
    test::CaptureLog log;
    ASSERT_EQ(PresetControlsRig::event(r.selector, "shared-banks-update"), "");
    EXPECT_FALSE(log.lines.empty());
    EXPECT_EQ(r.items().at(0), "Dark");
    EXPECT_EQ(r.selector->banks(CQuickPresetSelector::kShared).count(), 2);
  }
  EXPECT_EQ(r.watcher->updates, before);
  // A choice still activates what the titles show.
  r.title("Off");
  ASSERT_EQ(PresetControlsRig::event(r.selector, "popup-result", {{"selected-list", "preset-list"}, {"selected-index", "0"}}), "");
  EXPECT_EQ(r.activations(), (std::vector<std::pair<uint32_t, std::string>>{{0, "reg:Dark"}}));
  // A list stored with no bank: no entries, and the pop-up is told.
  PresetControlsRig::writeListBytes(kShared, {0, 0, 0, 0});
  ASSERT_EQ(PresetControlsRig::event(r.selector, "shared-banks-update"), "");
  EXPECT_EQ(r.items(), std::vector<std::string>{});
  EXPECT_EQ(r.watcher->updates, before + 1);
  ASSERT_EQ(PresetControlsRig::event(r.selector, "popup-result", {{"selected-list", "preset-list"}, {"selected-index", "0"}}), "");
  EXPECT_TRUE(r.activations().empty());
  // A good list replaces everything.
  PresetControlsRig::writeListBytes(kShared, good);
  ASSERT_EQ(PresetControlsRig::event(r.selector, "shared-banks-update"), "");
  EXPECT_EQ(r.items().at(0), "A");
}

TEST(QuickPresetSelector, AChoiceActivatesThatPresetInTheTitleParametersGroup) {
  storeLists();
  QuickRig r;
  r.title("Dark");
  const struct {
    const char* list;  // nullptr: absent
    const char* index;
    std::vector<std::pair<uint32_t, std::string>> sent;
  } cases[] = {
      {"preset-list", "1", {{0, "reg:Light: warm"}}},
      {"preset-list-user", "0", {{0, "reg:Mine"}}},
      {"Preset-List-User", "0", {{0, "reg:Dark"}}},  // any other text: the shared list
      {nullptr, "2", {{0, "Plain"}}},
      {"preset-list-user", "-1", {}},  // the rule line
      {"preset-list", "3", {}},        // past the first bank
      {"preset-list", "x", {}},
      {"preset-list", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.list ? c.list : "(none)") << " " << (c.index ? c.index : "(none)"));
    test::CPairs data;
    if (c.list) data.push_back({"selected-list", c.list});
    if (c.index) data.push_back({"selected-index", c.index});
    ASSERT_EQ(PresetControlsRig::event(r.selector, "popup-result", data), "");
    EXPECT_EQ(r.activations(), c.sent);
  }
}

TEST(QuickPresetSelector, TheGroupIsAllGroupsOnlyForASingleGroupTitleParameter) {
  storeLists();
  for (bool single : {false, true}) {
    SCOPED_TRACE(single);
    QuickRig r("plugin.param-registry-uicolor", "ui.bridge");
    test::Desc d;
    d.singleGroup = single;
    r.describe(d);
    r.forget();
    ASSERT_EQ(PresetControlsRig::event(r.selector, "popup-result", {{"selected-list", "preset-list"}, {"selected-index", "0"}}), "");
    const auto sent = r.activations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, single ? 0xFFFFFFFFu : 0u);
  }
}

TEST(QuickPresetSelector, WithoutTitleParameterOrRegistryNothingIsActivated) {
  storeLists();
  QuickRig none("plugin.param-registry-uicolor", nullptr, {{"forced-title", "Colors"}});
  ASSERT_NE(none.selector, nullptr);
  EXPECT_NE(PresetControlsRig::event(none.selector, "popup-result", {{"selected-index", "0"}}).find("No 'title' parameter."),
            std::string::npos);
  EXPECT_NE(test::takeMessage(none.selector->selectNextItem(1, false)).find("No 'title' parameter."), std::string::npos);
  EXPECT_EQ(none.caption(), "Colors");
  EXPECT_TRUE(none.sent("activate-preset").empty());
  QuickRig unlistened("");
  EXPECT_TRUE(unlistened.sent("listen-registry").empty());
  unlistened.title("Dark");
  ASSERT_EQ(PresetControlsRig::event(unlistened.selector, "popup-result", {{"selected-index", "0"}}), "");
  EXPECT_TRUE(unlistened.sent("activate-preset").empty());
}

TEST(QuickPresetSelector, StepsMoveFromTheShownTitleAndWrap) {
  PresetControlsRig::writeList(kShared, {{"C", {"A", "B", "C"}}});
  PresetControlsRig::writeList(kUser, {{"U", {"D", "E"}}});
  QuickRig r;
  const struct {
    const char* shown;
    int32_t step;
    const char* activated;
  } cases[] = {
      {"C", 1, "D"}, {"C", -1, "B"}, {"E", 1, "A"}, {"A", -1, "E"}, {"nothing", 1, "B"}, {"nothing", -1, "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown << " " << c.step);
    r.title(c.shown);
    ASSERT_EQ(test::takeMessage(r.selector->selectNextItem(c.step, true)), "");
    const auto sent = r.activations();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, c.activated);
  }
}

TEST(QuickPresetSelector, StepsMovePastEqualTitles) {
  PresetControlsRig::writeList(kShared, {{"C", {"Same", "Same", "Other"}}});
  QuickRig r;
  r.title("Same");
  std::vector<int32_t> positions;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(test::takeMessage(r.selector->selectNextItem(1, false)), "");
    positions.push_back(r.selector->stepPosition());
    // The audio side's answer: the scheme is now the activated preset's title.
    r.title(positions.back() == 2 ? "Other" : "Same");
  }
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 2}));
}

TEST(QuickPresetSelector, TheCaptionIsTheTextOrTheForcedTitle) {
  const struct {
    const char* forced;
    const char* text;
    const char* caption;
  } cases[] = {
      {"Colors", "Off", "Colors"}, {"Colors", "Offset", "Colors"}, {"Colors", "off", "off"},
      {"Colors", "Dark", "Dark"},  {"", "Off", "Off"},             {"Colors", "{ui.main width}", "{ui.main width}"},
  };
  QuickRig r;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.forced << " / " << c.text);
    ASSERT_EQ(test::takeMessage(r.selector->setAttr(CString("forced-title"), CString(c.forced), true)), "");
    r.title(c.text);
    EXPECT_EQ(r.caption(), c.caption);
  }
  // A new mask applies at once.
  ASSERT_EQ(test::takeMessage(r.selector->setAttr(CString("forced-title"), CString("Colors"), true)), "");
  r.title("Dark");
  ASSERT_EQ(test::takeMessage(r.selector->setAttr(CString("forced-title-filter"), CString("D?rk"), true)), "");
  EXPECT_EQ(r.caption(), "Colors");
}

struct FileRig : QuickRig {
  FileRig() { title("Dark"); }
  // Runs "load-preset" or "save-preset" with the dialog answered by path; the command's
  // error and the lines logged meanwhile (the dialog's answer logs what its handler
  // returns), joined.
  std::string choose(const char* command, const std::string& path) {
    answerDialog(path);
    test::CaptureLog log;
    std::string out = PresetControlsRig::event(selector, command);
    turns();
    for (const auto& l : log.lines) out += l + "\n";
    return out;
  }
  std::string file(const char* name) { return folder + name; }
};

TEST(QuickPresetSelector, ASaveIsWrittenWhenTheAnswerComes) {
  FileRig r;
  ASSERT_EQ(r.choose("save-preset", r.file("first.ccf")), "");
  ASSERT_EQ(r.choose("save-preset", r.file("second.ccf")), "");
  const auto asked = r.words("request-preset", 2);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (std::vector<uint32_t>{r.selector->listenId(), 1}));
  EXPECT_EQ(asked[1][1], 2u);
  EXPECT_FALSE(std::filesystem::exists(r.file("first.ccf")));
  ASSERT_EQ(r.selector->requests().count(), 2);
  CAudioPreset preset;
  preset.name = CString("reg:Sunset");
  preset.values.findOrInsert(CString("palette"))->value.resize(3);
  // The answers in the other order; one for no request is dropped.
  EXPECT_EQ(r.answerPreset(r.selector->listenId(), 2, preset), "");
  EXPECT_EQ(r.answerPreset(r.selector->listenId(), 9, preset), "");
  EXPECT_TRUE(std::filesystem::exists(r.file("second.ccf")));
  EXPECT_FALSE(std::filesystem::exists(r.file("first.ccf")));
  EXPECT_EQ(r.answerPreset(r.selector->listenId(), 1, preset), "");
  EXPECT_EQ(r.selector->requests().count(), 0);
  CAudioPreset back;
  ASSERT_EQ(test::takeMessage(back.loadFile(CString(r.file("first.ccf").c_str()), true)), "");
  EXPECT_EQ(test::str(back.name), "reg:Sunset");
  EXPECT_EQ(back.values.count(), 1);
}

TEST(QuickPresetSelector, AFailedWriteKeepsTheRequestAndTheOldFile) {
  FileRig r;
  const std::string target = r.file("kept.ccf");
  { std::ofstream(target) << "old"; }
  ASSERT_EQ(r.choose("save-preset", target), "");
  CAudioPreset preset;
  preset.name = CString("reg:X");
  // The write fails just before the new file would replace the old one.
  g_taggedFileBeforeReplace = [](const CString&, const CString&) { return false; };
  const std::string error = r.answerPreset(r.selector->listenId(), 1, preset);
  g_taggedFileBeforeReplace = nullptr;
  EXPECT_NE(error.find("Unable to replace file"), std::string::npos) << error;
  EXPECT_EQ(r.selector->requests().count(), 1);
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "old");
  // Nothing but the old file is left in the folder.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(r.folder)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(QuickPresetSelector, ALoadedFileIsActivatedInEveryGroup) {
  FileRig r;
  CAudioPreset preset;
  preset.name = CString("reg:From file");
  ASSERT_EQ(test::takeMessage(preset.saveFile(CString(r.file("in.ccf").c_str()))), "");
  ASSERT_EQ(r.choose("load-preset", r.file("in.ccf")), "");
  EXPECT_EQ(r.activations(), (std::vector<std::pair<uint32_t, std::string>>{{0xFFFFFFFFu, "reg:From file"}}));
  // A file that is no preset: the error comes back and nothing is sent.
  { std::ofstream(r.file("bad.ccf")) << "not a preset"; }
  EXPECT_NE(r.choose("load-preset", r.file("bad.ccf")).find("CQuickPresetSelector"), std::string::npos);
  EXPECT_TRUE(r.activations().empty());
}

TEST(QuickPresetSelector, ARefusedActivationOfALoadedFileIsAnError) {
  FileRig r;
  CAudioPreset preset;
  preset.name = CString("reg:P");
  ASSERT_EQ(test::takeMessage(preset.saveFile(CString(r.file("p.ccf").c_str()))), "");
  r.connector->disconnect();
  const std::string out = r.choose("load-preset", r.file("p.ccf"));
  // The line of the refused send, then the error the answer's handler returned.
  EXPECT_NE(out.find("Error loading preset // ui.main.quick\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Error loading preset '" + r.file("p.ccf") + "'."), std::string::npos) << out;
}

TEST(QuickPresetSelector, FileAnswersActOnlyForItsOwnDialogsAndPlainNames) {
  FileRig r;
  CAudioPreset preset;
  preset.name = CString("reg:P");
  ASSERT_EQ(test::takeMessage(preset.saveFile(CString(r.file("p.ccf").c_str()))), "");
  // An answer no dialog of this selector asked for (a forged command) does nothing.
  const std::string folder = r.folder;
  EXPECT_EQ(PresetControlsRig::event(r.selector, "perform-load-preset", {{"filename", "p.ccf"}, {"path", folder}}), "");
  EXPECT_EQ(PresetControlsRig::event(r.selector, "perform-save-preset", {{"filename", "q.ccf"}, {"path", folder}}), "");
  EXPECT_TRUE(r.sent("activate-preset").empty());
  EXPECT_TRUE(r.sent("request-preset").empty());
  // A cancelled dialog does nothing.
  EXPECT_EQ(r.choose("load-preset", ""), "");
  EXPECT_TRUE(r.sent("activate-preset").empty());
  // A dialog's answer counts once: a replay of it does nothing more.
  ASSERT_EQ(r.choose("load-preset", r.file("p.ccf")), "");
  EXPECT_EQ(r.activations().size(), 1u);
  EXPECT_EQ(PresetControlsRig::event(r.selector, "perform-load-preset",
                                     {{"filename", "p.ccf"}, {"path", folder}, {"dialog-token", "1"}}),
            "");
  EXPECT_TRUE(r.activations().empty());
  // A folder that is not absolute, or a name with control characters, is refused.
  for (const std::string& answer : {std::string("relative/p.ccf"), folder + "p\x01.ccf"}) {
    SCOPED_TRACE(answer);
    EXPECT_NE(r.choose("load-preset", answer).find("Refused preset file"), std::string::npos);
    EXPECT_TRUE(r.activations().empty());
  }
}

TEST(QuickPresetSelector, WithoutARegistryLoadAndSaveSendNothingAndFail) {
  QuickRig base("");
  base.title("Dark");
  CAudioPreset preset;
  preset.name = CString("reg:P");
  ASSERT_EQ(test::takeMessage(preset.saveFile(CString((base.folder + "p.ccf").c_str()))), "");
  for (const char* command : {"load-preset", "save-preset"}) {
    SCOPED_TRACE(command);
    PresetControlsRig::answerDialog(base.folder + "p.ccf");
    test::CaptureLog log;
    ASSERT_EQ(PresetControlsRig::event(base.selector, command), "");
    PresetControlsRig::turns();
    bool reported = false;
    for (const auto& l : log.lines) reported = reported || l.find("No preset registry is listened to.") != std::string::npos;
    EXPECT_TRUE(reported);
  }
  EXPECT_TRUE(base.sent("activate-preset").empty());
  EXPECT_TRUE(base.sent("request-preset").empty());
  EXPECT_EQ(base.selector->requests().count(), 0);
}

TEST(QuickPresetSelector, GoingAwayStopsTheListenAndTheStoreWatch) {
  storeLists();
  QuickRig r;
  const uint32_t id = r.selector->listenId();
  ASSERT_TRUE(r.client->isListeningRegistry(id));
  r.selector->deinit();
  EXPECT_FALSE(r.client->isListeningRegistry(id));
  // A store write after deinit posts nothing to the selector.
  PresetControlsRig::writeList(kShared, {{"New", {"reg:Z"}}});
  PresetControlsRig::turns();
  EXPECT_EQ(r.items().at(0), "Dark");
}

TEST(QuickPresetSelector, AStoreWriteElsewhereReloadsTheEntries) {
  storeLists();
  QuickRig r;
  PresetControlsRig::writeList(kUser, {{"Mine", {"reg:Fresh"}}});
  PresetControlsRig::turns();
  EXPECT_EQ(r.items(), (std::vector<std::string>{"Dark", "Light: warm", "Plain", CListTexts::kRuleLine, "Fresh"}));
}

}  // namespace
}  // namespace zun
