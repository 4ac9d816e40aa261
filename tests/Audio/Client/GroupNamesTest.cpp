// Channel group names on the editor side, from the product's own group-names parameter:
// its description and values arrive as updates and are formatted by its text converter.

#include <gtest/gtest.h>

#include <string>

#include "CAudioParamDef.h"
#include "CAudioParamStorage.h"
#include "CError.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
namespace {

using test::Bytes;
using test::ClientFixture;

CObject* findDescendant(CObject* o, const CString& name) {
  for (CObject* c : o->getChildren()) {
    if (CString::compare(c->getName(), name) == 0) return c;
    if (CObject* found = findDescendant(c, name)) return found;
  }
  return nullptr;
}

// The shared object from the embedded description, loaded as the start-up loads it (with
// the app-data stores the description reads the processing modes' names from).
CObject* sharedData() {
  test::ensureLoopEnvironment();
  return CObject::sharedObject();
}

template <typename F>
std::vector<uint8_t> written(F write) {
  CWriteSeqBuffer out;
  CError::free(write(out));
  CByteBuffer b;
  out.copyTo(b);
  return test::bytesOf(b);
}

TEST(GroupNames, NamesComeFromTheGroupNamesParameterOrItsDefaults) {
  auto* def = dynamic_cast<CAudioParamDef*>(findDescendant(sharedData(), CString("group-names")));
  ASSERT_NE(def, nullptr);
  const CAudioParamInfo& info = def->info();
  ASSERT_EQ(info.defaultValues.defaultCount(), 8);

  ClientFixture f(0, "plugin.group-names");
  const uint32_t id = 1;  // the client's first parameter listen
  ASSERT_TRUE(f.client->isListeningParam(id));
  EXPECT_EQ(test::str(f.client->getGroupName(2)), "3");

  // The description with the defaults as an all-groups record.
  CAudioParamChange defaults;
  defaults.group = kParamAllGroups;
  defaults.count = info.defaultValues.defaultCount();
  defaults.truncate = 1;
  defaults.setFormat(info.format());
  defaults.values = info.defaultValues.defaults();
  defaults.data = &info.defaultValues.items();
  f.run(Bytes()
            .str("update-param-info")
            .u32(id)
            .u32(1)
            .raw(written([&](COutputStream& out) { return info.save(out); }))
            .u32(1)
            .raw(written([&](COutputStream& out) {
              return CAudioParamStorage::writeChange(defaults, out);
            })));

  // Group 1 renamed; a record of another format is ignored.
  CAudioParamData items;
  const double kick = items.addString(CString("Kick"));
  CAudioParamChange rename;
  rename.setFormat(info.format());
  rename.first = 1;
  rename.count = 1;
  rename.values = &kick;
  rename.data = &items;
  f.run(Bytes().str("update-param").u32(id).raw(written([&](COutputStream& out) {
    return CAudioParamStorage::writeChange(rename, out);
  })));
  CAudioParamChange other = rename;
  const double number = 5.0;
  other.dataType = kParamDataFloat;
  other.first = 2;
  other.values = &number;
  f.run(Bytes().str("update-param").u32(id).raw(written([&](COutputStream& out) {
    return CAudioParamStorage::writeChange(other, out);
  })));

  struct Case {
    int32_t group;
    const char* name;
  };
  // Beyond the stored elements: that default, and past the defaults the first one.
  for (const Case& k : {Case{0, "1"}, Case{1, "Kick"}, Case{2, "3"}, Case{7, "8"}, Case{9, "1"}}) {
    SCOPED_TRACE(k.group);
    EXPECT_EQ(test::str(f.client->getGroupName(k.group)), k.name);
  }

  // Without a description the names are numbers again.
  f.run(Bytes().str("update-param-info").u32(id).u32(0).u32(0));
  EXPECT_EQ(test::str(f.client->getGroupName(1)), "2");
  EXPECT_EQ(test::str(f.client->getGroupName(9)), "10");
}

}  // namespace
}  // namespace zun
