// Update timers: rates to intervals, one group per interval, the firing order, and timers
// and groups that come and go while a tick runs.

#include <gtest/gtest.h>

#include <functional>

#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CWindowSharedData.h"
#include "support/ViewTestSupport.h"

extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

using namespace zun;
using namespace zun::test;

namespace {

std::vector<std::string>& fired() {
  static std::vector<std::string> list;
  return list;
}

// "test:update-timer": records each firing and may run an action in it.
class CRecordingTimer : public CUpdateTimer {
public:
  static CObject* create() { return poolNew<CRecordingTimer>(); }
  CError* fire() override {
    fired().push_back(str(getName()));
    CError* e = CUpdateTimer::fire();
    // The action may destroy this timer: run it from a local copy, touch nothing after.
    if (std::function<void()> act = action) act();
    return e;
  }
  std::function<void()> action;
};

class UpdateTimers : public ::testing::Test {
protected:
  void SetUp() override {
    static const bool registered = [] {
      CEmbeddedResources::index(g_zunUIViewTestResources);
      ensureViewTypes();
      static const CCreatorEntry kTypes[] = {
          {"test:update-timer", &CRecordingTimer::create, &CUpdateTimer::registerHandlers},
          {"", nullptr, nullptr}};
      CError::free(CTypeRegistry::registerCreators(kTypes));
      return true;
    }();
    (void)registered;
    fired().clear();
    SetMainEventLoop(CRunLoop::current());
    shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
    CObject::setSharedObject(shared);
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    ASSERT_EQ(takeMessage(root->loadXMLData(CString("Timers.xml"), true)), "");
    // Under an event bridge, so the system timer's ticks arrive.
    CObject* ui = nullptr;
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* made = nullptr;
    CError::free(ui->addChild(&made, CString("ui:window-shared-data"),
                              CString("window-shared-data"), false));
    data = dynamic_cast<CWindowSharedData*>(made);
    CError::free(ui->addChild(&owner, CString("core:object"), CString("owner"), false));
    ASSERT_NE(data, nullptr);
  }
  void TearDown() override {
    root->destroy();
    shared->destroy();
    CObject::setSharedObject(nullptr);
    CRunLoop::current()->runPending();
    SetMainEventLoop(nullptr);
  }
  CRecordingTimer* add(const char* name, const char* order) {
    return static_cast<CRecordingTimer*>(
        test::makeChild(owner, "test:update-timer", name, {{"order-asc", order}}, nullptr, test::lenientWay()));
  }
  CUpdateTimerGroup* group(int32_t interval) {
    auto* node = data->timerGroups.find(interval);
    return node ? node->value : nullptr;
  }
  std::string tick(int32_t interval) {
    return takeMessage(group(interval)->onSystemTimerTick());
  }

  CObject* shared = nullptr;
  CObject* root = nullptr;
  CObject* owner = nullptr;
  CWindowSharedData* data = nullptr;
};

TEST_F(UpdateTimers, RatesAndPeriodsToIntervals) {
  CRecordingTimer* t = add("t", "0");
  EXPECT_EQ(t->interval, -1);
  struct Case {
    const char* attr;
    const char* value;
    int32_t interval;
  } cases[] = {
      {"fps", "40", 25},          {"fps", "30", 33},        {"fps", "0", 1000000},
      {"fps", "fast", 1000000},   {"fps", "5000", 1},       {"fps", "-3", 1000000},
      {"interval", "0.0004", 1},  {"interval", "0.0015", 2}, {"interval", "-1", 1},
      {"interval", "0.25", 250},  {"interval", "1e300", INT32_MAX},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(CViewTree::set(t, k.attr, k.value), "");
    EXPECT_EQ(t->interval, k.interval) << k.attr << " " << k.value;
    // Only the group of the current interval exists, holding the timer.
    ASSERT_EQ(data->timerGroups.count(), 1);
    ASSERT_NE(group(k.interval), nullptr);
    EXPECT_EQ(group(k.interval)->timers.count(), 1);
  }
}

TEST_F(UpdateTimers, OneGroupPerIntervalWithItsSystemTimer) {
  CRecordingTimer* a = add("a", "0");
  CRecordingTimer* b = add("b", "0");
  CViewTree::set(a, "fps", "40");
  CUpdateTimerGroup* g = group(25);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g->findChild(CString("system-timer")), nullptr);
  CViewTree::set(b, "interval", "0.025");
  EXPECT_EQ(group(25), g);
  EXPECT_EQ(g->timers.count(), 2);
  CViewTree::set(a, "fps", "40");  // the same interval again: nothing moves
  EXPECT_EQ(g->timers.count(), 2);
  CViewTree::set(a, "fps", "20");
  EXPECT_EQ(data->timerGroups.count(), 2);
  // The last timer leaving destroys the group; the next timer gets a fresh one.
  b->destroy();
  EXPECT_EQ(group(25), nullptr);
  EXPECT_EQ(data->timerGroups.count(), 1);
  CRecordingTimer* c = add("c", "0");
  CViewTree::set(c, "fps", "40");
  ASSERT_NE(group(25), nullptr);
  EXPECT_EQ(group(25)->timers.count(), 1);
}

TEST_F(UpdateTimers, FireInAscendingOrderFirstRegisteredFirst) {
  CRecordingTimer* render = add("render", "1000");
  CRecordingTimer* first = add("first", "0");
  CRecordingTimer* second = add("second", "0");
  for (CObject* t : {static_cast<CObject*>(render), static_cast<CObject*>(first),
                     static_cast<CObject*>(second)})
    CViewTree::set(t, "fps", "40");
  EXPECT_EQ(tick(25), "");
  EXPECT_EQ(fired(), (std::vector<std::string>{"first", "second", "render"}));
}

TEST_F(UpdateTimers, TimersThatComeAndGoDuringATick) {
  CRecordingTimer* a = add("a", "0");
  CRecordingTimer* b = add("b", "1");
  CRecordingTimer* c = add("c", "2");
  for (CObject* t : {static_cast<CObject*>(a), static_cast<CObject*>(b), static_cast<CObject*>(c)})
    CViewTree::set(t, "fps", "40");
  CRecordingTimer* late = nullptr;
  a->action = [&] {
    b->destroy();
    late = add("late", "5");
    CViewTree::set(late, "fps", "40");
    a->action = nullptr;
  };
  EXPECT_EQ(tick(25), "");
  EXPECT_EQ(fired(), (std::vector<std::string>{"a", "c"}));
  fired().clear();
  EXPECT_EQ(tick(25), "");
  EXPECT_EQ(fired(), (std::vector<std::string>{"a", "c", "late"}));

  // The handler of the first timer removes every timer: the group outlives its own tick.
  fired().clear();
  a->action = [&] {
    late->destroy();
    c->destroy();
    a->destroy();  // the firing timer itself
  };
  EXPECT_EQ(tick(25), "");
  EXPECT_EQ(fired(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(group(25), nullptr);
}

TEST_F(UpdateTimers, SystemTimerDrivesTheGroup) {
  CRecordingTimer* t = add("t", "0");
  CViewTree::set(t, "fps", "40");
  CRunLoop::current()->advanceClock(0.025 + 1e-6);
  CRunLoop::current()->runPending();
  EXPECT_EQ(fired(), std::vector<std::string>{"t"});
}

TEST_F(UpdateTimers, MissingGroupTemplateIsReported) {
  CObject* bare = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(nullptr);
  CObject* ui = nullptr;
  CError::free(bare->addChild(&ui, CString("core:object"), CString("ui"), false));
  CObject* sd = nullptr;
  CError::free(ui->addChild(&sd, CString("ui:window-shared-data"), CString("window-shared-data"),
                            false));
  CObject* t = nullptr;
  CError::free(bare->addChild(&t, CString("test:update-timer"), CString("t"), false));
  CError::free(t->init());
  EXPECT_EQ(CViewTree::set(t, "fps", "40"), "Run-time template 'ui:update-timer-group' does not exist.");
  EXPECT_EQ(static_cast<CUpdateTimer*>(t)->interval, 25);
  bare->destroy();
  CObject::setSharedObject(shared);
}

}  // namespace
