// Dynamic lists: value lists as item lists (titles and values), the "What's new" list, the
// interface defaults, findList; the preset lists in bank and flat mode with the registry
// names, activation, the routing mark and reloads from the store (a damaged item keeps
// the banks shown); the plug-in control's preset commands and its stored default.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClassRegistration.h"
#include "CListTexts.h"
#include "CAppData.h"
#include "CAudioParamStorage.h"
#include "CAudioPreset.h"
#include "CDynListPresets.h"
#include "CDynListValueList.h"
#include "CLog.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CPluginControl.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CValueList.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace dyn_list_test {

using test::str;

// Counts "dynamic-list-updated" of the list it names by "item-list".
class ListOwner : public CObject {
public:
  static CObject* create() { return poolNew<ListOwner>(); }
  static void registerHandlers(CClassInfo* info) {
    CObject::registerHandlers(info);
    CClassRegistration<ListOwner, kUnlocatedPath, CRegErrors::kPassed> r(info);
    r.handler<&ListOwner::onItemListUpdated>("item-list-updated");
  }
  void onItemListUpdated() { ++updates; }
  CTarget<CDynListObject*> list;
  int updates = 0;
};

const CCreatorEntry kTypes[] = {
    {"ltest:list-owner", &ListOwner::create, &ListOwner::registerHandlers},
    {nullptr, nullptr, nullptr},
};

struct Editor : test::ClientFixture {
  Editor() {
    static const bool done = [] {
      test::ensureParamsTestTypes();
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)done;
    test::loadEditorTemplates(root);
  }
  CObject* make(CObject* parent, const char* type, const char* name,
                std::vector<std::pair<const char*, std::string>> attrs) {
    test::CChildWay way;
    way.skipEmpty = true;
    return test::makeChild(parent, type, name, attrs, nullptr, way);
  }
  CValueList* values(const char* name, const char* separator, std::vector<std::string> entries) {
    auto* l = dynamic_cast<CValueList*>(
        make(ui, "ui:value-list-manual", name, {{"separator-char", separator}}));
    CStringList v;
    for (const auto& s : entries) v.add(CString(s.c_str()));
    CError::free(l->setValues(v));
    return l;
  }
  int runPending() { return CRunLoop::current()->runPending(); }
};

std::vector<std::string> items(CDynList* l, int32_t listId) {
  CStringList out;
  l->getItems(listId, out);
  std::vector<std::string> v;
  for (int32_t i = 0; i < out.count(); ++i) v.push_back(str(out.at(i)));
  return v;
}

// --- Value lists as dynamic lists ----------------------------------------------------------------

TEST(DynList, ValueListTitlesAndValues) {
  Editor e;
  struct Case {
    const char* separator;
    std::vector<std::string> entries;
    std::vector<std::string> titles;
    std::vector<int32_t> values;
  } cases[] = {
      {";", {"Low;3", "Mid;x", "High"}, {"Low", "Mid", "High"}, {3, 1, 2}},
      {";", {"a;b;7", "c;0x10"}, {"a;b", "c"}, {7, 16}},
      {"", {"Low;3", "x"}, {"Low;3", "x"}, {0, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "values" + std::to_string(n++);
    CValueList* v = e.values(name.c_str(), c.separator, c.entries);
    auto* d = dynamic_cast<CDynListValueList*>(
        e.make(e.ui, "ui:dynlist-value-list", (name + "-dyn").c_str(),
               {{"value-list", str(v->getFullName())}}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(items(d, 0), c.titles);
    for (size_t i = 0; i < c.values.size(); ++i)
      EXPECT_EQ(d->getItemValue(0, int32_t(i)), c.values[i]) << name << " " << i;
    EXPECT_EQ(d->getItemValue(0, 99), -1);
    EXPECT_EQ(d->findItemIndex(0, c.values.back()), int32_t(c.values.size()) - 1);
    EXPECT_EQ(str(d->getItemTitle(0, 0)), c.titles[0]);
    EXPECT_EQ(str(d->getItemTitle(0, 99)), "");
  }
}

TEST(DynList, FindListWrapsAValueListAndFollowsIt) {
  Editor e;
  CValueList* v = e.values("values", ";", {"A;1", "B;2"});
  auto* owner = dynamic_cast<ListOwner*>(
      e.make(e.ui, "ltest:list-owner", "owner",
             {{"item-list", "ui.values"}, {"dynlist-value-list-tag", "ui:dynlist-value-list"}}));
  ASSERT_EQ(CDynListValueList::findList(*owner, owner->list, CString("item-list"),
                                        CString("item-list-updated"), false),
            nullptr);
  ASSERT_NE(owner->findChild(CString("dynlist-value-list")), nullptr);
  CDynListObject* list = owner->list.resolve();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(items(list, 0), (std::vector<std::string>{"A", "B"}));
  const int before = owner->updates;
  CStringList next;
  next.add(CString("C;5"));
  ASSERT_EQ(v->setValues(next), nullptr);
  EXPECT_EQ(owner->updates, before + 1);
  EXPECT_EQ(list->getItemValue(0, 0), 5);

  // A name of nothing usable: an error only when required.
  CError::free(owner->setAttr(CString("other"), CString("ui.nothing"), true));
  CTarget<CDynListObject*> t;
  EXPECT_EQ(CDynListValueList::findList(*owner, t, CString("other"), CString(), false), nullptr);
  CError* err = CDynListValueList::findList(*owner, t, CString("other"), CString(), true);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(str(err->lines().at(0)),
            "Name attribute 'other' refers to invalid dynamic/value list 'ui.nothing' (in "
            "'ui.owner').");
  CError::free(err);
}

TEST(DynList, WhatsNewAndTheInterfaceDefaults) {
  Editor e;
  auto* news = dynamic_cast<CDynListWhatsNew*>(e.make(e.ui, "ui:dynlist-whats-new", "news", {}));
  EXPECT_TRUE(items(news, 0).empty());
  CObject* shared = CObject::sharedObject();
  std::vector<CObject*> added;
  for (const char* version : {"1.2", "1.1", "1.0"}) {
    CObject* entry = e.make(shared, "core:object", "whatsnew",
                            {{"version", version}, {"date", "2026-01-01"}});
    CObject* p = e.make(entry, "core:object", "p", {});
    e.make(p, "core:object", "content", {{"value", std::string("notes ") + version}});
    added.push_back(entry);
  }
  const std::vector<std::string> list = items(news, 0);
  for (CObject* o : added) o->destroy();
  ASSERT_EQ(list.size(), 3u * 2 + 2);
  EXPECT_EQ(list[0], "[B]Version 1.2, 2026-01-01[/B]");
  EXPECT_EQ(list[1], "[IMG=is.button#DynListCircle:ListItemMarker] notes 1.2");
  EXPECT_EQ(std::count(list.begin(), list.end(), std::string(CListTexts::kRuleLine)), 2);
  EXPECT_NE(list[0], CListTexts::kRuleLine);

  EXPECT_EQ(news->getSubListId(-1, 0), 0);
  EXPECT_EQ(news->getSubListId(0, 0), -1);
  EXPECT_EQ(news->getActiveItem(0), -1);
  CStringMap params;
  params.findOrInsert(CString("x"))->value = CString("y");
  EXPECT_EQ(news->getItemParams(0, 0, params), nullptr);
  EXPECT_EQ(params.count(), 0);
}

// --- Preset lists ----------------------------------------------------------------------------------

// A stored value whose group 0 holds values (as a registry stores it).
CByteBuffer storedValue(std::vector<double> values) {
  CWriteSeqBuffer out;
  CError::free(out.writeString(CString("value")));
  CAudioParamStorage storage;
  storage.reset(CAudioParamFormat{1, kParamDataFloat, false, false});
  CAudioParamChange c;
  c.group = 0;
  c.count = int32_t(values.size());
  c.truncate = 1;
  c.setFormat(CAudioParamFormat{1, kParamDataFloat, false, false});
  c.values = values.data();
  storage.applyChange(c);
  CError::free(storage.save(out, 0));
  CByteBuffer b;
  out.copyTo(b);
  return b;
}

void addBank(CAudioPresetBankList& list, const char* name, std::vector<std::string> presets,
             int midSideFrom = -1) {
  CAudioPresetBank* bank = poolNew<CAudioPresetBank>();
  bank->name = CString(name);
  for (size_t i = 0; i < presets.size(); ++i) {
    CAudioPreset* p = bank->addPreset();
    p->name = CString(presets[i].c_str());
    if (midSideFrom >= 0 && int(i) >= midSideFrom)
      p->values.findOrInsert(CString("ms-pairs"))->value = storedValue({1, 1});
  }
  list.banks.add(bank);
}

void store(CAppData* s, const char* item, const CAudioPresetBankList& list) {
  CWriteSeqBuffer out;
  CError::free(list.save(out));
  CByteBuffer b;
  out.copyTo(b);
  ASSERT_TRUE(s->write(CString(item), b, nullptr, kBankListTag));
}

TEST(PresetList, BankModeWithTheRegistryNames) {
  Editor e;
  auto* p = dynamic_cast<CDynListPresets*>(e.make(e.ui, "ui:dynlist-presets", "presets",
                                                   {{"interface-client", "ui.client"},
                                                    {"param-registry", "plugin.param-registry"},
                                                    {"store-name", "test-bank-mode"},
                                                    {"is-show-banks", "true"}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(e.requestNames().back(), "listen-registry");
  EXPECT_EQ(items(p, 0), (std::vector<std::string>{"Session Bank", "Factory ROM"}));
  EXPECT_EQ(p->getSubListId(0, 1), 2);
  EXPECT_EQ(p->getSubListId(-1, 7), 0);
  EXPECT_EQ(p->getSubListId(2, 0), -1);
  EXPECT_TRUE(items(p, 1).empty());
  e.run(test::Bytes()
            .str("update-registry")
            .u32(p->listenId())
            .u32(0)
            .str("plugin")
            .u32(1)
            .u32(2)
            .str("plugin:Init")
            .str("plugin:Warm Pad"));
  e.run(test::Bytes().str("update-registry").u32(p->listenId()).u32(1).str("plugin").u32(~0u).u32(1).str("Plain"));
  EXPECT_EQ(items(p, 1), (std::vector<std::string>{"Init", "Warm Pad"}));
  EXPECT_EQ(items(p, 2), (std::vector<std::string>{"Plain"}));
  EXPECT_EQ(p->getActiveItem(1), 1);
  EXPECT_EQ(p->getActiveItem(2), -1);
  EXPECT_EQ(items(p, 7), (std::vector<std::string>{"Invalid list identifier 7"}));
  EXPECT_TRUE(p->getItemFlag(7, 0));

  e.audio->seen.clear();
  CAttrMap data;
  data.findOrInsert("list-id")->value.setInt(2);
  data.findOrInsert("index")->value.setInt(5);
  ASSERT_EQ(p->runEvent(CString("activate-preset"), data), nullptr);
  data.findOrInsert("list-id")->value.setInt(1);
  data.findOrInsert("index")->value.setInt(1);
  ASSERT_EQ(p->runEvent(CString("activate-preset"), data), nullptr);
  ASSERT_EQ(e.requestNames(),
            (std::vector<std::string>{"activate-factory-preset", "set-current-program"}));
  test::Bytes expected;
  expected.u32(p->listenId()).u32(5);
  EXPECT_EQ(e.audio->seen[0].fields, expected.get());
}

TEST(PresetList, FlatModeRoutingMarksAndReloads) {
  Editor e;
  CAudioPresetBankList system, user;
  addBank(system, "sys", {"r:Stereo", "r:Mono", "r:M/S"}, 2);
  addBank(user, "mine", {"u:One", "u:Two"});
  store(CAppData::global(), "test-flat-sys", system);
  store(CAppData::global(), "test-flat-user", user);
  auto* p = dynamic_cast<CDynListPresets*>(e.make(e.ui, "ui:dynlist-presets", "presets",
                                                   {{"interface-client", "ui.client"},
                                                    {"param-registry", "plugin.param-registry-routing"},
                                                    {"store-name", "test-flat-sys"},
                                                    {"store-name-user", "test-flat-user"},
                                                    {"is-global-data", "true"},
                                                    {"is-check-routing-compatibility", "true"}}));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(items(p, 0), (std::vector<std::string>{"Stereo", "Mono", "(n/a) M/S", CListTexts::kRuleLine,
                                                   "One", "Two"}));
  EXPECT_TRUE(p->getItemFlag(0, 2));
  EXPECT_FALSE(p->getItemFlag(0, 1));
  EXPECT_EQ(p->getSubListId(0, 0), -1);

  e.audio->seen.clear();
  for (int index : {4, 3, 6, -1}) {
    CAttrMap data;
    data.findOrInsert("index")->value.setInt(index);
    ASSERT_EQ(p->runEvent(CString("activate-preset"), data), nullptr);
  }
  ASSERT_EQ(e.requestNames(), (std::vector<std::string>{"activate-preset"}));
  const std::vector<uint8_t>& f = e.audio->seen[0].fields;
  EXPECT_NE(std::search(f.begin(), f.end(), std::begin("u:One"), std::end("u:One") - 1), f.end());

  // Another writer stores new banks: the list reloads on its own thread.
  auto* watcher = dynamic_cast<ListOwner*>(e.make(e.ui, "ltest:list-owner", "watcher", {}));
  watcher->listenObject(p->getFullName(), CString("dynamic-list-updated"),
                        CString("item-list-updated"));
  CAudioPresetBankList one;
  addBank(one, "mine", {"u:Only"});
  store(CAppData::global(), "test-flat-user", one);
  EXPECT_EQ(watcher->updates, 0);
  e.runPending();
  EXPECT_EQ(watcher->updates, 2);  // each item reloads and tells once
  EXPECT_EQ(items(p, 0).back(), "Only");

  // A damaged item keeps the banks shown, with a log line.
  test::CaptureLog log;
  CByteBuffer bad;
  bad.resize(6);
  const uint8_t damaged[6] = {3, 0, 0, 0, 200, 0};
  std::memcpy(bad.data(), damaged, 6);
  ASSERT_TRUE(CAppData::global()->write(CString("test-flat-user"), bad, nullptr, kBankListTag));
  e.runPending();
  EXPECT_EQ(items(p, 0).back(), "Only");
  EXPECT_FALSE(log.lines.empty());
}

// --- Plug-in control -------------------------------------------------------------------------------

void storeDefault(const char* name) {
  CAudioPreset preset;
  preset.name = CString(name);
  CWriteSeqBuffer out;
  CError::free(preset.save(out));
  CByteBuffer b;
  out.copyTo(b);
  ASSERT_TRUE(CAppData::local()->write(CString("default-preset"), b, nullptr, kPresetTag));
}

TEST(PluginControl, CommandsAndTheStoredDefault) {
  Editor e;
  // Whatever an earlier test left: no default item at the start.
  CByteBuffer empty;
  CAppData::local()->write(CString("default-preset"), empty, nullptr, kPresetTag);
  auto* a = dynamic_cast<CPluginControl*>(e.make(
      e.ui, "ui:plugin-control", "plugin-control",
      {{"interface-client", "ui.client"}, {"param-registry", "plugin.param-registry"}}));
  auto* b = dynamic_cast<CPluginControl*>(e.make(
      e.ui, "ui:plugin-control", "second",
      {{"interface-client", "ui.client"}, {"param-registry", "plugin.param-registry"}}));
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->hasDefaultPreset());
  e.audio->seen.clear();
  for (const char* event : {"on-reset", "on-ab", "on-ab", "on-copy"})
    ASSERT_EQ(a->runEvent(CString(event)), nullptr);
  EXPECT_EQ(e.requestNames(),
            (std::vector<std::string>{"activate-default-preset", "exchange-shadow-preset",
                                      "exchange-shadow-preset", "update-shadow-preset"}));

  // One writer: every instance sends the new default to its registry.
  e.audio->seen.clear();
  storeDefault("Default A");
  e.runPending();
  EXPECT_EQ(e.requestNames(),
            (std::vector<std::string>{"set-default-preset", "set-default-preset"}));
  EXPECT_EQ(str(a->defaultPreset()->name), "Default A");

  // A damaged item keeps the good default, silently.
  test::CaptureLog log;
  e.audio->seen.clear();
  CByteBuffer bad;
  bad.resize(3);
  std::memset(bad.data(), 0xFF, 3);
  CAppData::local()->write(CString("default-preset"), bad, nullptr, kPresetTag);
  e.runPending();
  EXPECT_TRUE(a->hasDefaultPreset());
  EXPECT_EQ(str(a->defaultPreset()->name), "Default A");
  EXPECT_TRUE(log.lines.empty());
  // The good default went out again with the notice, as it was when the item changed.
  for (const auto& n : e.requestNames()) EXPECT_EQ(n, "set-default-preset");
}

}  // namespace dyn_list_test
}  // namespace zun
