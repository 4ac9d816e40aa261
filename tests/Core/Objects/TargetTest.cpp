// Late-bound references: look-up at every access, change events, moving subscriptions
// and the log lines of missing targets.

#include <gtest/gtest.h>

#include "CNotifyServer.h"
#include "CStdEventBridge.h"
#include "CTarget.h"
#include "CTimerQueued.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

class Target : public ::testing::Test {
protected:
  void SetUp() override {
    journal().clear();
    root = makeRoot();
    CObject* bridge = add(root, "ui:ui-event-bridge", "ui");
    owner = add(bridge, "test:recorder", "owner");
    a = add(bridge, "core:timer", "a");
    b = add(bridge, "core:timer", "b");
    plain = add(bridge, "core:object", "plain");
  }
  void TearDown() override { root->destroy(); }
  int listeners(const char* sender, const char* event) {
    return root->getNotifyServer()->listenerCount(CString(sender), CString(event));
  }

  CObject* root;
  CObject* owner;
  CObject* a;
  CObject* b;
  CObject* plain;
};

}  // namespace

TEST_F(Target, PathFromAttributeOrDefault) {
  CTarget<CTimerQueued*> t;
  t.init(owner, CString("ui.a"), CString(), nullptr, CString("target"));
  // The attribute is missing: the path is empty, not the default.
  EXPECT_EQ(str(t.getTargetName()), "");
  EXPECT_EQ(t.resolve(), nullptr);
  CError::free(owner->setAttr(CString("target"), CString("^b"), true));
  EXPECT_EQ(t.resolve(), b);
  CTarget<CTimerQueued*> d;
  d.init(owner, CString("ui.a"), CString(), nullptr, CString());
  EXPECT_EQ(d.resolve(), a);
  // A number is used through its string form.
  add(root, "core:timer", "7");
  CError::free(owner->setAttrInt(CString("target"), 7, true));
  EXPECT_EQ(str(t.getTargetName()), "7");
  EXPECT_EQ(t.resolve(), root->findChild(CString("7")));
}

TEST_F(Target, ClassCheckAndChangeEvent) {
  CTarget<CTimerQueued*> t;
  t.init(owner, CString("ui.a"), CString("on-ping"), nullptr, CString());
  EXPECT_EQ(journal(), std::vector<std::string>{"ping ui.owner"});  // init runs it once
  journal().clear();
  EXPECT_EQ(t.resolve(), a);
  EXPECT_EQ(t.resolve(), a);
  EXPECT_EQ(journal().size(), 1u);  // only the first find is a change
  t.init(owner, CString("ui.plain"), CString("on-ping"), nullptr, CString());
  journal().clear();
  EXPECT_EQ(t.resolve(), nullptr);  // a plain object is no timer
  EXPECT_TRUE(journal().empty());   // null again after init: no change
  CTarget<CObject*> any;
  any.init(owner, CString("ui.plain"), CString(), nullptr, CString());
  EXPECT_EQ(any.resolve(), plain);
}

TEST_F(Target, TargetReplacedOrGone) {
  CTarget<CTimerQueued*> t;
  t.init(owner, CString("ui.a"), CString("on-ping"), nullptr, CString());
  ASSERT_EQ(t.resolve(), a);
  journal().clear();
  a->destroy();
  EXPECT_EQ(t.resolve(), nullptr);
  EXPECT_EQ(journal().size(), 1u);
  CObject* again = add(root->findChild(CString("ui")), "core:timer", "a");
  EXPECT_EQ(t.resolve(), again);
  EXPECT_EQ(journal().size(), 2u);
}

TEST_F(Target, SubscriptionsFollowThePath) {
  CTarget<CTimerQueued*> t;
  t.listen(CString("tick"), CString("on-ping"));  // waits for init
  EXPECT_EQ(listeners("ui.a", "tick"), 0);
  CError::free(owner->setAttr(CString("target"), CString("^a"), true));
  t.init(owner, CString(), CString(), nullptr, CString("target"));
  EXPECT_EQ(listeners("ui.a", "tick"), 1);
  t.init(owner, CString(), CString(), nullptr, CString("target"));
  EXPECT_EQ(listeners("ui.a", "tick"), 1);
  CError::free(owner->setAttr(CString("target"), CString("^b"), true));
  t.init(owner, CString(), CString(), nullptr, CString("target"));
  EXPECT_EQ(listeners("ui.a", "tick"), 0);
  EXPECT_EQ(listeners("ui.b", "tick"), 1);
  // Events of the referenced object reach the owner's handler.
  ASSERT_EQ(b->sendEvent(CString("tick"), false), nullptr);
  EXPECT_EQ(journal(), std::vector<std::string>{"ping ui.owner"});
  t.unlistenAll();
  EXPECT_EQ(listeners("ui.b", "tick"), 0);
  EXPECT_EQ(t.owner(), nullptr);
}

TEST_F(Target, DestructionUnsubscribes) {
  {
    CTarget<CObject*> t;
    t.init(owner, CString("ui.plain"), CString(), nullptr, CString());
    t.listen(CString("changed"), CString("on-ping"));
    EXPECT_EQ(listeners("ui.plain", "changed"), 1);
  }
  EXPECT_EQ(listeners("ui.plain", "changed"), 0);
}

TEST_F(Target, MissingTargetLogLines) {
  CaptureConsole console;
  CTarget<CTimerQueued*> t;
  t.reportMissing = true;
  t.init(owner, CString(), CString(), nullptr, CString("target"));
  EXPECT_FALSE(t.reportMissing);  // init clears it
  t.reportMissing = true;
  EXPECT_EQ(t.get(), nullptr);
  EXPECT_EQ(t.resolve(), nullptr);
  const std::vector<std::string> expected = {
      "Target object not found:  (attr: target)",
      "Owner: ui.owner",
      "NULL pointer usage detected!",
      "Owner: ui.owner",
      "ObjectName: ",
      "Target object not found:  (attr: target)",
      "Owner: ui.owner",
  };
  EXPECT_EQ(console.lines, expected);
  console.lines.clear();
  CTarget<CTimerQueued*> unbound;
  EXPECT_EQ(unbound.get(), nullptr);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"NULL pointer usage detected!", "ObjectName: "}));
}

TEST_F(Target, UnknownChangeEventIsLogged) {
  CaptureConsole console;
  CTarget<CObject*> t;
  t.init(owner, CString("ui.plain"), CString("no-such-event"), nullptr, CString());
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[0], "Unknown event 'no-such-event'.");
}

TEST_F(Target, ViewAreaUpdatesAreRequestedFromNewTargets) {
  CaptureConsole console;
  CTarget<CObject*> t;
  t.listen(CString("view-area-update"), CString("on-ping"));
  t.init(owner, CString("ui.owner"), CString(), owner, CString());
  // The owner is a recorder without "request-view-area-updates": the error is logged.
  EXPECT_EQ(t.resolve(), owner);
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[0], "Unknown event 'request-view-area-updates'.");
  console.lines.clear();
  EXPECT_EQ(t.resolve(), owner);
  EXPECT_TRUE(console.lines.empty());
}
