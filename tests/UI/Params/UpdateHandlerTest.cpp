// The update handler of UI-parameter owners: registration indices, the plain way's
// attach and change calls, and the registered way's activity check, which disables an
// owner view while a required parameter is absent or inactive and delivers updates only
// while all required ones are usable.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::BridgeFixture;
using test::Desc;
using test::RecordingOwner;
using test::ViewOwner;

CUIParam* addParam(CObject* owner, const char* name,
                   std::vector<std::pair<const char*, std::string>> attrs) {
  return dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", name, std::move(attrs)));
}

// A root view owner, with registrations made after its init and before its children.
ViewOwner* addView(BridgeFixture& f, const char* name,
                   std::vector<std::pair<const char*, bool>> registrations,
                   std::vector<std::pair<const char*, std::string>> attrs = {}) {
  attrs.push_back({"is-root-view", "true"});
  auto* view = dynamic_cast<ViewOwner*>(test::make(f.ui, "ptest:view-owner", name, attrs));
  if (view)
    for (const auto& [path, required] : registrations)
      view->registerUIParam(CString(path), required);
  return view;
}

TEST(UpdateHandler, RegistrationIndicesCountFromZeroInCallOrder) {
  BridgeFixture f;
  auto* owner = dynamic_cast<RecordingOwner*>(test::make(f.ui, "ptest:owner", "owner"));
  EXPECT_FALSE(owner->hasRegistrations());
  EXPECT_EQ(owner->registerUIParam(CString(".a"), true), 0);
  EXPECT_EQ(owner->registerUIParam(CString(".b"), false), 1);
  EXPECT_EQ(owner->registerUIParam(CString(".a"), true), 2);
  EXPECT_TRUE(owner->hasRegistrations());
}

TEST(UpdateHandler, PlainOwnersHearOfEveryChild) {
  BridgeFixture f;
  f.describe(Desc{});
  auto* owner = dynamic_cast<RecordingOwner*>(test::make(f.ui, "ptest:owner", "owner"));
  addParam(owner, "a", {{"bridge", "ui.bridge"}});
  addParam(owner, "b", {{"is-simple-attr", "true"}});
  EXPECT_EQ(owner->calls, (std::vector<std::string>{"attach a", "activate a", "change a 0 0",
                                                    "attach b", "change b 0 0"}));
}

TEST(UpdateHandler, AMissingRequiredParameterDisablesTheViewWithoutAnActivityCall) {
  BridgeFixture f;
  ViewOwner* view = addView(f, "strict", {{".ui-param-activity", true}});
  ASSERT_NE(view, nullptr);
  addParam(view, "other", {{"is-simple-attr", "true"}});
  EXPECT_TRUE(view->disabled);
  EXPECT_FALSE(view->isAllActive());
  EXPECT_TRUE(view->calls.empty());

  ViewOwner* tolerant = addView(f, "tolerant", {{".ui-param-activity", true}});
  tolerant->tolerateAbsent = true;
  addParam(tolerant, "other", {{"is-simple-attr", "true"}});
  addParam(tolerant, "more", {{"is-simple-attr", "true"}});
  EXPECT_FALSE(tolerant->disabled);
  EXPECT_EQ(tolerant->calls, std::vector<std::string>{"activity true"});
}

TEST(UpdateHandler, TheViewsOwnDisabledSettingSurvives) {
  BridgeFixture f;
  ViewOwner* view = addView(f, "off", {{".p", true}}, {{"is-disabled", "true"}});
  addParam(view, "p", {{"is-simple-attr", "true"}});
  EXPECT_TRUE(view->isAllActive());
  EXPECT_TRUE(view->disabled);
  EXPECT_EQ(view->calls, (std::vector<std::string>{"activity true", "update 0 0 0"}));
}

TEST(UpdateHandler, RequiredParametersGateTheUpdates) {
  BridgeFixture f;
  ViewOwner* view = addView(f, "knob", {{".p", true}, {".q", false}, {".p", false}});
  CUIParam* p = addParam(view, "p", {{"bridge", "ui.bridge"}});
  CUIParam* q = addParam(view, "q", {{"is-simple-attr", "true"}});
  // The bridge has no description yet: p is inactive, the view disabled, updates dropped.
  EXPECT_EQ(view->registeredParam(0), p);
  EXPECT_EQ(view->registeredParam(1), q);
  EXPECT_EQ(view->registeredParam(2), nullptr);  // the same name: the lower index wins
  EXPECT_TRUE(view->disabled);
  EXPECT_TRUE(view->calls.empty());

  f.describe(Desc{});
  f.values(0, {0.5, 0.6}, 0, false);
  EXPECT_FALSE(view->disabled);
  EXPECT_EQ(view->calls,
            (std::vector<std::string>{"activity true", "update 0 0 0", "update 0 0 2"}));

  view->calls.clear();
  EXPECT_EQ(q->setAttr(CString("shared-attribute-value"), CString("0.5"), true), nullptr);
  EXPECT_EQ(view->calls, std::vector<std::string>{"update 1 0 0"});

  // The description goes: the next check reports it and disables the view.
  view->calls.clear();
  f.run(test::Bytes().str("update-param-info").u32(f.bridge->listenId()).u32(0).u32(0));
  EXPECT_EQ(q->setAttr(CString("shared-attribute-value"), CString("0.25"), true), nullptr);
  EXPECT_TRUE(view->disabled);
  EXPECT_EQ(view->calls, std::vector<std::string>{"activity false"});
}

}  // namespace
}  // namespace zun
