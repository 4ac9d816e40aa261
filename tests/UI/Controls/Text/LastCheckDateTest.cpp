// The last-check date: empty until a check, then the local date of the check stored in the
// local app-data store ("Dec 9, 2026") and shown through "%date%" in the title; the
// version-check page opened through the URL opener; the clock and time zone replaced here.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CLastCheckDate.h"
#include "CURLOpener.h"
#include "support/TextControlsFixture.h"

namespace zun {
namespace {

using test::text;

time_t g_now = 0;
std::vector<std::vector<std::string>> g_spawned;

time_t fixedNow() {
  return g_now;
}
bool utc(time_t t, struct tm* out) {
  return gmtime_r(&t, out) != nullptr;
}
bool noLocalTime(time_t, struct tm*) {
  return false;
}
time_t at(int year, int month, int day, int hour = 12) {
  struct tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return timegm(&t);
}

// The settings window's version-check address: the maker's address and the product version
// both come from the shared project object, so a new version or address needs no edit here.
constexpr const char* kCheckAddress =
    "{/shared::project app-vendor-url}productversioncheck/surgewinder/"
    "?version={/shared::project app-version}&eref=Surgewinder";

struct DateTree {
  explicit DateTree(const char* title = "(last checked on %date%)") {
    test::freshStores();
    CLastCheckDate::clock() = {&fixedNow, &utc};
    CURLOpener::s_spawn = [](const std::vector<std::string>& argv) { g_spawned.push_back(argv); };
    g_spawned.clear();
    view = make(title);
  }
  ~DateTree() {
    CLastCheckDate::clock() = {};
    CURLOpener::s_spawn = &CURLOpener::spawnAndWait;
  }
  CLastCheckDate* make(const char* title) {
    return dynamic_cast<CLastCheckDate*>(tree.make(
        tree.main, "ui:last-check-date", ("date" + std::to_string(count++)).c_str(),
        {{"placement", "top"}, {"width", "100"}, {"height", "20"}, {"title", title}},
        [this](CObject* o) {
          std::string ignored;
          test::makeChild(o, "ui:url-opener", "url-opener", {{"url", address}}, &ignored, test::lenientWay());
        }));
  }
  std::string shown() const { return text(view->getAttrString("title")); }
  test::CControlTree tree;
  CLastCheckDate* view = nullptr;
  int count = 0;
  const char* address = "https://example.invalid/check?version=1";
};

TEST(LastCheckDate, FormatsTheLocalDate) {
  CLastCheckDate::clock() = {&fixedNow, &utc};
  struct Case {
    time_t t;
    const char* text;
  } cases[] = {
      {at(2026, 12, 9), "Dec 9, 2026"},
      {at(2027, 1, 31, 23), "Jan 31, 2027"},
      {at(2024, 2, 29), "Feb 29, 2024"},
      {at(1999, 10, 10), "Oct 10, 1999"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(CLastCheckDate::formatDate(c.t)), c.text);
  CLastCheckDate::clock().toLocal = &noLocalTime;
  EXPECT_EQ(text(CLastCheckDate::formatDate(at(2026, 12, 9))), "");
  CLastCheckDate::clock() = {};
}

TEST(LastCheckDate, ACheckStoresShowsAndOpensThePage) {
  DateTree t;
  EXPECT_EQ(t.shown(), "");
  g_now = at(2026, 12, 9);
  ASSERT_EQ(test::CControlTree::run(t.view, "check"), "");
  EXPECT_EQ(t.shown(), "(last checked on Dec 9, 2026)");
  EXPECT_EQ(text(CAppData::readString(CAppData::local(), CString("last-check-date"), CString())), "Dec 9, 2026");
  t.tree.runPending();
  ASSERT_EQ(g_spawned.size(), 1u);
  EXPECT_EQ(g_spawned[0].back(), "https://example.invalid/check?version=1");

  // Another view (another instance) shows the stored date from the start, twice when the
  // title asks twice, and a title without the placeholder unchanged.
  CLastCheckDate* twice = t.make("%date% / %date%");
  EXPECT_EQ(text(twice->getAttrString("title")), "Dec 9, 2026 / Dec 9, 2026");
  CLastCheckDate* plain = t.make("checked");
  EXPECT_EQ(text(plain->getAttrString("title")), "checked");

  // A clock that cannot give a local date keeps what was stored.
  CLastCheckDate::clock().toLocal = &noLocalTime;
  g_now = at(2027, 3, 1);
  ASSERT_EQ(test::CControlTree::run(t.view, "check"), "");
  EXPECT_EQ(t.shown(), "(last checked on Dec 9, 2026)");
  EXPECT_EQ(text(CAppData::readString(CAppData::local(), CString("last-check-date"), CString())), "Dec 9, 2026");
}

// The address follows the shared project's "app-vendor-url" and "app-version": the product's
// own values first, then a changed version and address (for views made after the change).
TEST(LastCheckDate, TheCheckAddressComesFromTheProject) {
  test::ensureLoopEnvironment();  // the product's shared description
  CObject* product = CObject::sharedObject()->findObject(CString("project"));
  ASSERT_NE(product, nullptr);
  const CString vendor = product->getAttrString(CString("app-vendor-url"));
  const CString version = product->getAttrString(CString("app-version"));
  DateTree t;
  // The tree's own shared object gets a project with the product's values, then the view.
  CObject* project = nullptr;
  CError::free(t.tree.shared->addChild(&project, CString("core:object"), CString("project"), false));
  ASSERT_NE(project, nullptr);
  CError::free(project->setAttr(CString("app-vendor-url"), vendor, false));
  CError::free(project->setAttr(CString("app-version"), version, false));
  t.address = kCheckAddress;
  g_now = at(2026, 12, 9);
  struct Case {
    const char* vendor;
    const char* version;
    const char* opened;
  } cases[] = {
      {nullptr, nullptr, "https://vendor.invalid/productversioncheck/surgewinder/?version=1.15&eref=Surgewinder"},
      {nullptr, "2.0.1", "https://vendor.invalid/productversioncheck/surgewinder/?version=2.0.1&eref=Surgewinder"},
      {"https://maker.invalid/", "1.16", "https://maker.invalid/productversioncheck/surgewinder/?version=1.16&eref=Surgewinder"},
  };
  for (const Case& c : cases) {
    if (c.vendor) CError::free(project->setAttr(CString("app-vendor-url"), CString(c.vendor), false));
    if (c.version) CError::free(project->setAttr(CString("app-version"), CString(c.version), false));
    // References are expanded as the description sets them: a view made after the change.
    t.view = t.make("(last checked on %date%)");
    g_spawned.clear();
    ASSERT_EQ(test::CControlTree::run(t.view, "check"), "");
    t.tree.runPending();
    ASSERT_EQ(g_spawned.size(), 1u) << c.opened;
    EXPECT_EQ(g_spawned[0].back(), c.opened);
  }
}

}  // namespace
}  // namespace zun
