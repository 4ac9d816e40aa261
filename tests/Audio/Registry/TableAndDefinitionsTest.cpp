// The MIDI controller table loaded from "ccmap", and the allocation, remap and shared
// storage definitions of the process definitions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CAppData.h"
#include "CAudioCCTable.h"
#include "CAudioParamProcessDefs.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

std::string u32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string row(uint32_t controller, const std::string& name) {
  return u32(controller) + u32(uint32_t(name.size())) + name;
}

void storeMap(const std::string& payload) {
  CByteBuffer b;
  b.resize(uint32_t(payload.size()));
  if (!payload.empty()) std::memcpy(b.data(), payload.data(), payload.size());
  ASSERT_TRUE(CAppData::local()->write(CString("ccmap"), b, nullptr, kAppDataRaw));
}

CObject* make(CObject* parent, const char* type, Attrs attrs, CError** err,
              std::initializer_list<const char*> contents = {}) {
  CObject* child = nullptr;
  *err = parent->addChild(&child, CString(type), CString("def"), false);
  for (const auto& [k, v] : attrs)
    if (!*err) *err = child->setAttr(CString(k), CString(v), true);
  for (const char* text : contents) {
    CObject* content = nullptr;
    if (!*err) *err = child->addChild(&content, CString("content"), CString("c"), false);
    if (!*err) *err = content->setAttr(CString("value"), CString(text), true);
  }
  if (!*err) *err = child->init();
  if (!*err) *err = child->initChilds();
  return child;
}

TEST(TableAndDefinitionsTest, ControllerTableLoadsAndSkipsBadRows) {
  ensureEnvironment();
  const std::string gain = "plugin.modMain.modOutGain.gain";
  const std::string thresh = "plugin.modMain.modSurgewinder.detectthresh";
  struct Case {
    std::string payload;
    bool logged;
    std::vector<std::pair<int32_t, std::string>> mapped;  // every other entry stays empty
  } cases[] = {
      {"", false, {}},
      // A tree object (a host parameter) is no parameter; controller 200 does not exist.
      {u32(3) + row(7, gain) + row(8, "ext-params.p0") + row(200, thresh), false, {{7, gain}}},
      // Rows before a cut-short one stay; an empty name maps nothing.
      {u32(3) + row(1, thresh) + row(2, "") + u32(5) + u32(40) + "cut", true, {{1, thresh}}},
      // Object paths that name nothing are no parameter names either.
      {u32(3) + row(3, "shared::audio.nothing") + row(4, "^nothing") + row(5, "/nothing"),
       false,
       {}},
      {u32(0xFFFFFFFF) + row(9, gain), true, {{9, gain}}},
      {"\x01", true, {}},
  };
  for (const Case& c : cases) {
    storeMap(c.payload);
    TestInstance in;
    CError* e = nullptr;
    auto* table = dynamic_cast<CAudioCCTable*>(make(in.root, "audio:cctable", {}, &e));
    EXPECT_EQ(e, nullptr);  // a damaged item is logged, never an error of the tree
    ASSERT_NE(table, nullptr);
    for (int32_t k = 0; k < CAudioCCTable::kControllers; ++k) {
      CAudioParam* expected = nullptr;
      for (const auto& [controller, name] : c.mapped)
        if (controller == k) expected = in.collector->acquireParam(CString(name.c_str()));
      EXPECT_EQ(table->at(k), expected) << k;
    }
    EXPECT_EQ(table->at(200), nullptr);
    CError* load = table->loadTable();
    EXPECT_EQ(load != nullptr, c.logged);
    CError::free(load);
  }
  storeMap("");
}

TEST(TableAndDefinitionsTest, ControllerEntryIsTheInstanceParameter) {
  ensureEnvironment();
  storeMap(u32(1) + row(74, "plugin.modMain.modOutGain.gain"));
  TestInstance in;
  in.addMaster();
  in.start(kAllParams);
  CError* e = nullptr;
  auto* table = dynamic_cast<CAudioCCTable*>(
      make(in.root, "audio:cctable", {{"param-collector", "param-collector"}}, &e));
  ASSERT_EQ(e, nullptr);
  CAudioParam* entry = table->at(74);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(str(entry->name()), "plugin.modMain.modOutGain.gain");
  // A value set through the entry is the instance's: the collector's parameter reads it and
  // the render side receives it.
  entry->setValue(0, nullptr, nullptr, 6.0);
  EXPECT_EQ(in.value("modOutGain.gain"), 6.0);
  in.renderChunk();
  EXPECT_EQ(entry->renderCopy().groupValues(0)[0], 6.0);
  // A later change of the stored item leaves the table as loaded.
  storeMap(u32(1) + row(75, "plugin.modMain.modOutGain.gain"));
  EXPECT_EQ(table->at(74), entry);
  EXPECT_EQ(table->at(75), nullptr);
  storeMap("");
}

TEST(TableAndDefinitionsTest, AllocationDefinitions) {
  ensureEnvironment();
  TestInstance in;
  CError* e = nullptr;
  auto* ok = dynamic_cast<CAudioParamAllocDef*>(
      make(in.root, "audio:param-alloc", {{"param-name", "gain"}, {"index", "0"}}, &e));
  ASSERT_EQ(e, nullptr);
  EXPECT_EQ(ok->index(), 0);
  EXPECT_FALSE(ok->useAllGroups() || ok->useAllElements() || ok->isSmoothUpdate());
  auto* flags = dynamic_cast<CAudioParamAllocDef*>(make(in.root, "audio:param-alloc",
                                                        {{"param-name", "gain"},
                                                         {"index", "3"},
                                                         {"use-all-groups", "true"},
                                                         {"is-smooth-update", "1"}},
                                                        &e));
  ASSERT_EQ(e, nullptr);
  EXPECT_TRUE(flags->useAllGroups() && flags->isSmoothUpdate() && !flags->useAllElements());
  make(in.root, "audio:param-alloc", {{"param-name", "gain"}, {"index", "-1"}}, &e);
  EXPECT_EQ(takeMessage(e), "Invalid parameter's 'gain' index '-1' specified.");
  make(in.root, "audio:param-alloc", {{"index", "1"}}, &e);
  EXPECT_EQ(takeMessage(e), "Invalid parameter name specified.");
}

TEST(TableAndDefinitionsTest, RemapDefinitions) {
  ensureEnvironment();
  TestInstance in;
  CError* e = nullptr;
  auto pairs = [](CObject* o) {
    std::string out;
    const auto* def = static_cast<CAudioParamRemapDef*>(o);
    for (int32_t i = 0; i < def->pairCount(); ++i)
      out += str(def->pair(i).orig) + "=" + str(def->pair(i).target) + ";";
    return out;
  };
  CObject* both =
      make(in.root, "audio:param-remap", {{"orig", "routing"}, {"new", "^io-params.in-routing"}},
           &e, {" modEnv1.release = detectdelay;\tmodEnv2.attack = translen\n;"});
  ASSERT_EQ(e, nullptr);
  EXPECT_EQ(pairs(both),
            "routing=^io-params.in-routing;modEnv1.release=detectdelay;modEnv2.attack=translen;");
  make(in.root, "audio:param-remap", {}, &e, {"a = b c = d"});
  EXPECT_EQ(takeMessage(e), "Invalid remapping string 'a = b c = d' defined.");
  CObject* spaced = make(in.root, "audio:param-remap", {}, &e, {"a=b  c=d"});
  ASSERT_EQ(e, nullptr);
  EXPECT_EQ(pairs(spaced), "a=b;c=d;");
  make(in.root, "audio:param-remap", {{"orig", "x"}}, &e);
  EXPECT_EQ(takeMessage(e), "No remappings defined.");
}

TEST(TableAndDefinitionsTest, SharedStorageDefinitions) {
  ensureEnvironment();
  TestInstance in;
  CError* e = nullptr;
  const std::pair<const char*, CAppData*> stores[] = {
      {"local", CAppData::local()}, {"group", CAppData::group()}, {"global", CAppData::global()}};
  for (const auto& [type, store] : stores) {
    auto* def = dynamic_cast<CAudioParamSharedStorage*>(
        make(in.root, "audio:param-shared-storage",
             {{"param", "meter-mode"}, {"data-name", "meter"}, {"storage-type", type}}, &e));
    ASSERT_EQ(e, nullptr);
    EXPECT_EQ(def->store(), store);
  }
  make(in.root, "audio:param-shared-storage",
       {{"param", "p"}, {"data-name", "d"}, {"storage-type", "Local"}}, &e);
  EXPECT_EQ(takeMessage(e), "Invalid storage type \"Local\" specified.");
  make(in.root, "audio:param-shared-storage", {{"data-name", "d"}, {"storage-type", "local"}}, &e);
  EXPECT_EQ(takeMessage(e), "Invalid parameter name specified.");
  make(in.root, "audio:param-shared-storage", {{"param", "p"}, {"storage-type", "local"}}, &e);
  EXPECT_EQ(takeMessage(e), "Invalid shared data name specified.");
}

}  // namespace
}  // namespace zun::test
