// Class-checked look-ups: the object at a path, or a find or cast error that names the
// path, its resolved full name and the caller.

#include <gtest/gtest.h>

#include "CObject.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

class FindChecked : public ::testing::Test {
protected:
  void SetUp() override {
    root = makeRoot();
    CObject* ui = add(root, "core:object", "ui");
    p = add(ui, "core:object", "p");
    add(p, "core:object", "content");
    recorder = add(ui, "test:recorder", "rec");
  }
  void TearDown() override { root->destroy(); }

  CObject* root = nullptr;
  CObject* p = nullptr;
  CObject* recorder = nullptr;
};

TEST_F(FindChecked, FoundMissingAndOfAnotherClass) {
  CRecorder* out = nullptr;
  EXPECT_EQ(p->findObjectChecked(&out, CString("^.rec")), nullptr);
  EXPECT_EQ(out, recorder);

  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"^.missing", "Unable to find object '^.missing' ('ui.missing') at ui.p."},
      {".content", "Incompatible type of object '.content' ('ui.p.content') at ui.p."},
      {"ui", "Incompatible type of object 'ui' ('ui') at ui.p."},
      {"", "Unable to find object '' ('') at ui.p."},
  };
  for (const Case& c : cases) {
    out = reinterpret_cast<CRecorder*>(p);
    CError* e = p->findObjectChecked(&out, CString(c.path));
    ASSERT_NE(e, nullptr) << c.path;
    const std::vector<std::string> got = errorLines(e);
    CError::free(e);
    ASSERT_EQ(got.size(), 2u) << c.path;
    EXPECT_EQ(got[0], c.message);
    EXPECT_EQ(got[1].rfind("Sources/Core/CObject( ", 0), 0u) << got[1];
    EXPECT_NE(got[1].find(" // ui.p"), std::string::npos) << got[1];
    EXPECT_EQ(out, nullptr) << c.path;
  }
}

}  // namespace
