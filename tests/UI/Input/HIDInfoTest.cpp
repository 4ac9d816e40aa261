// The window's HID record: system state through the platform's pointer, modifier and
// button calls, event data, and the list of drags told of cursor warps.

#include <gtest/gtest.h>

#include <vector>

#include "CGEvent.h"
#include "CHIDInfo.h"
#include "CHIDInfoUpdateHandler.h"
#include "CarbonEvents.h"

namespace zun {
namespace {

TEST(HIDInfo, SystemStateMapsModifierBitsAndButtons) {
  const struct {
    UInt32 keys, buttons;
    bool alt, ctrl, shift, left, right;
  } cases[] = {
      {1u << 11, 0, true, false, false, false, false},
      {1u << 8, 1, false, true, false, true, false},
      {1u << 9, 2, false, false, true, false, true},
      {(1u << 11) | (1u << 8) | (1u << 9), 3, true, true, true, true, true},
      // Caps lock and Control are not read.
      {(1u << 10) | (1u << 12), 4, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    CarbonStandInSetKeyModifiers(c.keys);
    CarbonStandInSetButtonState(c.buttons);
    CHIDInfo hid;
    hid.readSystemState(false, false);
    EXPECT_EQ(hid.alt, c.alt) << c.keys;
    EXPECT_EQ(hid.ctrl, c.ctrl) << c.keys;
    EXPECT_EQ(hid.shift, c.shift) << c.keys;
    EXPECT_EQ(hid.left, c.left) << c.buttons;
    EXPECT_EQ(hid.right, c.right) << c.buttons;
  }
  CarbonStandInSetKeyModifiers(0);
  CarbonStandInSetButtonState(0);
}

TEST(HIDInfo, ThePositionIsReadOnlyWhenAskedAndCopiedOnlyWithSetStart) {
  CHIDInfo hid;
  hid.eventX = hid.eventY = -5.0;
  CGEventStandInSetPointerLocation(CGPointMake(100.5, 20.25));
  hid.readSystemState(false, true);
  EXPECT_EQ(hid.pointerX, 0.0);
  hid.readSystemState(true, false);
  EXPECT_EQ(hid.pointerX, 100.5);
  EXPECT_EQ(hid.pointerY, 20.25);
  EXPECT_EQ(hid.eventX, -5.0);
  CGEventStandInSetPointerLocation(CGPointMake(7.0, 8.0));
  hid.readSystemState(true, true);
  EXPECT_EQ(hid.eventX, 7.0);
  EXPECT_EQ(hid.eventY, 8.0);
  // The event object is released after the read.
  CGEventRef event = CGEventCreate(nullptr);
  EXPECT_EQ(CFGetRetainCount(event), 1);
  EXPECT_EQ(CGEventGetLocation(event).x, 7.0);
  CFRelease(event);
}

TEST(HIDInfo, EventParamsWithAndWithoutButtons) {
  CAttrMap data;
  data.findOrInsert("x")->value.setDouble(12.5);
  data.findOrInsert("y")->value.setDouble(-3.0);
  data.findOrInsert("is-button-l")->value.setFromString("true");
  data.findOrInsert("is-alt")->value.setFromString("true");
  data.findOrInsert("is-ctrl")->value.setFromString("false");
  data.findOrInsert("is-shift")->value.setFromString("true");
  CHIDInfo hid;
  hid.right = true;
  hid.readEventParams(data, false);
  EXPECT_EQ(hid.pointerX, 12.5);
  EXPECT_EQ(hid.eventY, -3.0);
  EXPECT_TRUE(hid.left);
  EXPECT_FALSE(hid.right);
  EXPECT_TRUE(hid.alt);
  EXPECT_TRUE(hid.shift);

  CHIDInfo kept;
  kept.right = true;
  kept.ctrl = true;
  kept.readEventParams(data, true);
  EXPECT_TRUE(kept.right);
  EXPECT_FALSE(kept.left);
  EXPECT_TRUE(kept.ctrl);
  EXPECT_FALSE(kept.alt);
  EXPECT_EQ(kept.eventX, 12.5);
}

class Drag : public CHIDInfoUpdateHandler {
public:
  Drag(CHIDInfo& hid, std::vector<int>& log, int id) : m_hid(hid), m_log(log), m_id(id) {}
  void onHIDUpdate() override {
    m_log.push_back(m_id);
    if (leaveWhenTold) m_hid.removeHandler(this);
  }
  bool leaveWhenTold = false;

private:
  CHIDInfo& m_hid;
  std::vector<int>& m_log;
  int m_id;
};

TEST(HIDInfo, HandlersAreToldOnceEachAndMayLeaveWhileTold) {
  CHIDInfo hid;
  std::vector<int> log;
  Drag a(hid, log, 1), b(hid, log, 2), c(hid, log, 3);
  hid.addHandler(&a);
  hid.addHandler(&b);
  hid.addHandler(&a);
  hid.addHandler(&c);
  EXPECT_EQ(hid.handlers.count(), 3);
  b.leaveWhenTold = true;
  hid.notifyHandlers();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  log.clear();
  hid.notifyHandlers();
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  hid.removeHandler(&a);
  hid.removeHandler(&a);
  EXPECT_EQ(hid.handlers.count(), 1);
}

}  // namespace
}  // namespace zun
