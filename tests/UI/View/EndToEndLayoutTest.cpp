// A compiled description of test views, loaded and laid out headless: every rectangle
// against a table worked out by hand from the formulas.

#include <gtest/gtest.h>

#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CViewArea.h"
#include "CViewAreaExprStore.h"
#include "support/ViewTestSupport.h"

extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

using namespace zun;
using namespace zun::test;

namespace {

struct CRect4 {
  double x, y, w, h;
};

bool same(const CViewRect& r, const CRect4& want) {
  return r.x == want.x && r.y == want.y && r.width == want.w && r.height == want.h;
}

std::string text(const CViewRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
         ", " + std::to_string(r.height) + ")";
}

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    static const bool indexed = [] {
      CEmbeddedResources::index(g_zunUIViewTestResources);
      return true;
    }();
    (void)indexed;
    ensureViewTypes();
    shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
    CObject::setSharedObject(shared);
    root = poolNew<CObject>(poolNew<CNotifyServer>());
  }
  void TearDown() override {
    root->destroy();
    shared->destroy();
    CObject::setSharedObject(nullptr);
  }
  CTestView* view(const char* path) {
    return dynamic_cast<CTestView*>(root->findObject(CString(path)));
  }

  CObject* shared = nullptr;
  CObject* root = nullptr;
};

TEST_F(EndToEnd, DescriptionLaysOutToTheWorkedTable) {
  CaptureConsole console;
  ASSERT_EQ(takeMessage(root->loadXMLData(CString("Views.xml"), true)), "");
  CTestView* main = view("main");
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(takeMessage(main->ensureLayout()), "");

  struct Row {
    const char* path;
    CRect4 total;
    CRect4 clip;
  } table[] = {
      {"main", {0, 0, 600, 400}, {0, 0, 600, 400}},
      {"main.row", {0, 0, 600, 12}, {0, 0, 600, 12}},
      {"main.header", {0, 12, 600, 30}, {0, 12, 600, 30}},
      {"main.side", {0, 42, 100, 358}, {0, 42, 100, 358}},
      // Scrolled: 140 visible beside the strip, content twice the height, a quarter up.
      {"main.list", {450, -137, 140, 716}, {450, 42, 140, 358}},
      {"main.list.item1", {450, -137, 140, 100}, {450, -137, 0, 0}},
      {"main.list.item2", {450, -37, 140, 100}, {450, 42, 140, 21}},
      {"main.list.item3", {450, 63, 140, 100}, {450, 63, 140, 100}},
      {"main.list.item4", {450, 163, 140, 100}, {450, 163, 140, 100}},
      {"main.list.strip", {590, 42, 10, 358}, {590, 42, 10, 358}},
      {"main.content", {100, 42, 350, 358}, {100, 42, 350, 358}},
      {"main.content.a", {105, 52, 40, 20}, {105, 52, 40, 20}},
      {"main.content.b", {145, 47, 60, 30}, {145, 47, 60, 30}},
      {"main.content.c", {105, 77, 50, 10}, {105, 77, 50, 10}},
      {"main.content.gone", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"main.content.badge", {104, 45, 30, 12}, {104, 45, 30, 12}},
      {"main.content.pop", {0, 0, 700, 20}, {0, 0, 600, 20}},
  };
  for (const Row& r : table) {
    CTestView* v = view(r.path);
    ASSERT_NE(v, nullptr) << r.path;
    EXPECT_TRUE(same(v->getArea()->totalRect, r.total)) << r.path << " total " << text(v->getArea()->totalRect);
    EXPECT_TRUE(same(v->getArea()->clipRect, r.clip)) << r.path << " clip " << text(v->getArea()->clipRect);
  }
  // The row of 1000: 3 pixels each from x 0; past x 600 the row clips them to nothing.
  const CViewArea* row = view("main.row")->getArea();
  ASSERT_EQ(row->inlineRows.count(), 1);
  EXPECT_EQ(row->getStore()->value(row->inlineRows[0].crossExtent), 10);
  EXPECT_EQ(row->getStore()->value(row->inlineRows[0].mainExtent), 3000);
  int wrong = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string path = "main.row.c" + std::to_string(i);
    const CViewArea* a = view(path.c_str())->getArea();
    const CRect4 total{3.0 * i, 0, 3, 10};
    const CRect4 clip = i < 200 ? total : CRect4{3.0 * i, 0, 0, 0};
    if (!same(a->totalRect, total) || !same(a->clipRect, clip)) {
      if (++wrong < 5) ADD_FAILURE() << path << " " << text(a->totalRect) << " " << text(a->clipRect);
    }
  }
  EXPECT_EQ(wrong, 0);
  // Nothing was refused or left unsettled on the way.
  for (const std::string& line : console.lines)
    EXPECT_EQ(line.find("Too many"), std::string::npos) << line;
}

}  // namespace
