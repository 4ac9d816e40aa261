// The drop-downs of every window of the product's editor, found in the windows' trees (a
// view whose press opens the pop-up list) and driven as a hand drives them: a press on the
// drop-down, moves into its menu and on, a release somewhere. The windows are those the
// main window leads to by clicks on buttons that open a window, each placed at several
// places of the screen, and moved there after it opened. Every menu opens beside its
// drop-down; a release on an item chooses it; a click on the drop-down leaves the menu open
// until a press outside; a release off the menu after a drag into it closes the menu and
// chooses nothing. Every window opens over the window of its opener, moved before.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CAudioInterfaceClient.h"
#include "CAudioPreset.h"
#include "CPresetManager.h"
#include "CScrollerBar.h"
#include "CSharedAttribute.h"
#include "CWindowPlacement.h"
#include "ClockNsec.h"
#include "TestText.h"
#include "CRunLoop.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CView.h"
#include "CViewCommand.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/AUEditorLoopSupport.h"
#include "support/EditorLoop.h"
#include "support/ViewPaintSupport.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace aumenus {

using namespace test;

constexpr const char* kMenuTag = "ui:window-app-popup-list";

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
};

std::string show(const Rect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f x %.1f)", r.x, r.y, r.w, r.h);
  return b;
}

// Where a native window's content starts on the screen (top-left coordinates).
CGPoint contentOrigin(NSWindow* w) {
  const NSRect f = w->frame();
  return CGPointMake(f.origin.x, CGDisplayBounds(CGMainDisplayID()).size.height - (f.origin.y + f.size.height));
}

// The product's editor in a host's window, each pop-up in its own native window.
class AUEditorMenus : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(registered(), nullptr);
    ASSERT_TRUE(loop.ready);
    editor = std::make_unique<ProductEditor>(loop);
    ASSERT_TRUE(editor->opened) << editor->console.text;
    host = NSWindow::alloc()->initWithContentRect(NSMakeRect(100, 300, 530, 358), 0, 2, NO);
    host->setAcceptsMouseMovedEvents(YES);
    host->setContentView(editor->view);
    NSInputStandIn::enter(host);
    settle();
  }
  void TearDown() override {
    close();
    NSScreen::standInReset();
  }
  void close() {
    NSInputStandIn::reset();
    if (host) {
      host->setContentView(nullptr);
      host->close();
      host = nullptr;
    }
    editor.reset();
  }
  // The editor again, on one screen of 1440 x 900 points at a backing scale (its visible
  // frame below a 25-point menu bar).
  void reopenAtBackingScale(double scale) {
    close();
    NSScreen::standInSetScreens({{NSMakeRect(0, 0, 1440, 900), NSMakeRect(0, 0, 1440, 875), scale}});
    SetUp();
  }
  void settle() { EXPECT_EQ(editor->settle(4), ""); }
  NSWindow* windowOf(CView* v) const {
    auto* w = v ? dynamic_cast<CWindowRenderer*>(v->getWindow()) : nullptr;
    return w && w->nativeWindow() ? w->nativeWindow() : host;
  }
  // The view's place in its window (window points at scale 1), laid out.
  Rect place(CView* v) {
    layoutWindow(v->rootCView ? v->rootCView : v, 1);
    return Rect{v->lastClip.x, v->lastClip.y, v->lastClip.width, v->lastClip.height};
  }
  // The view's place on the screen (top-left coordinates).
  Rect onScreen(CView* v) {
    Rect r = place(v);
    const CGPoint o = contentOrigin(windowOf(v));
    r.x += o.x;
    r.y += o.y;
    return r;
  }
  // The frame of the native window a view is in, on the screen.
  Rect frameOf(CView* v) const {
    NSWindow* n = windowOf(v);
    const CGPoint o = contentOrigin(n);
    return Rect{o.x, o.y, n->frame().size.width, n->frame().size.height};
  }
  // A press, moves to each of the screen points (in steps of at most 4 points), the release
  // at the last one; all of them in the pressed window's own coordinates, as the system
  // hands a drag to the window the press began in.
  void gesture(NSWindow* w, CGPoint from, const std::vector<CGPoint>& to) {
    const CGPoint o = contentOrigin(w);
    NSInputStandIn::enter(w);
    NSInputStandIn::move(w, from.x - o.x, from.y - o.y, 0);
    NSInputStandIn::press(w, from.x - o.x, from.y - o.y, 0, 0, 1);
    release(w, from, to);
  }
  // The held button's moves from one screen point through the others, the release at the
  // last.
  static void release(NSWindow* w, CGPoint from, const std::vector<CGPoint>& to) {
    const CGPoint o = contentOrigin(w);
    CGPoint at = from;
    for (const CGPoint& p : to) {
      const int steps = std::max(1, int(std::ceil(std::max(std::fabs(p.x - at.x), std::fabs(p.y - at.y)) / 4)));
      for (int i = 1; i <= steps; ++i)
        NSInputStandIn::move(w, at.x + (p.x - at.x) * i / steps - o.x, at.y + (p.y - at.y) * i / steps - o.y, 0);
      at = p;
    }
    NSInputStandIn::release(w, at.x - o.x, at.y - o.y, 0, 0);
    CRunLoop::current()->runPending();
  }
  void click(CView* v) {
    const Rect r = onScreen(v);
    const CGPoint c = CGPointMake(r.x + r.w / 2, r.y + r.h / 2);
    gesture(windowOf(v), c, {c});
    settle();
  }
  // What a choice changes: every host parameter, the undo position, and the drop-down's
  // title and chosen item.
  std::string state(CView* dropDown) {
    std::ostringstream s;
    for (AudioUnitParameterID id = 0; id < 96; ++id) {
      AudioUnitParameterValue v = 0;
      if (AudioUnitGetParameter(loop.unit, id, kAudioUnitScope_Global, 0, &v) == noErr) s << v << ' ';
    }
    if (CAudioInterfaceClient* c = loop.client) s << "undo " << c->undoPosition() << ' ';
    if (editor->connector) s << "| ";
    s << "title '" << str(dropDown->getAttrString("title")) << "' item " << str(dropDown->getAttrString("selected-item"));
    return s.str();
  }

  EditorLoop loop;
  std::unique_ptr<ProductEditor> editor;
  NSWindow* host = nullptr;
};

// The command of a view's own that runs "popup-toggle..." on event, and the pop-up tag its
// parameters give; empty when it has none.
std::string popupTagOn(CView* v, const char* event) {
  for (CObject* child : v->getChildren()) {
    if (!dynamic_cast<CViewCommand*>(child)) continue;
    if (child->getAttrString("on-event") != CString(event)) continue;
    if (str(child->getAttrString("run-event")).rfind("popup-toggle", 0) != 0) continue;
    const CString& paramsPath = child->getAttrString("run-event-params");
    CObject* params = paramsPath.isEmpty() ? nullptr : child->findObject(paramsPath);
    if (params) return str(params->getAttrString("popup-tag"));
  }
  return "";
}

// Every view of a window's tree that a hand can reach: shown, enabled, with room.
void reachable(CView* v, std::vector<CView*>& out) {
  if (!v->getArea() || !v->getArea()->isVisible) return;
  if (!v->isDisabled() && v->lastClip.width >= 4 && v->lastClip.height >= 4) out.push_back(v);
  for (CObject* child : v->getChildren())
    if (auto* c = dynamic_cast<CView*>(child); c && c->parentCView == v) reachable(c, out);
}

// One window with the drop-downs its tree holds and the buttons that open other windows.
struct WindowFound {
  std::string name;
  CView* root;
  std::vector<CView*> dropDowns;
  std::vector<std::pair<CView*, std::string>> openers;
};

TEST_F(AUEditorMenus, EveryDropDownsMenuOpensBesideItAndClosesOnAReleaseOffIt) {
  auto* mainRoot = dynamic_cast<CView*>(editor->find("ui.main-window"));
  ASSERT_NE(mainRoot, nullptr);
  auto* shared = dynamic_cast<CWindowSharedData*>(editor->find("ui.window-shared-data"));
  ASSERT_NE(shared, nullptr);

  int sliders = 0;
  auto survey = [&](const std::string& name, CView* root) {
    layoutWindow(root, 1);
    WindowFound w{name, root, {}, {}};
    std::vector<CView*> views;
    reachable(root, views);
    for (CView* v : views) {
      // A slider's drag ends only at its own release (it has no end for a release handed to
      // another view), so every slider holds the pointer from its press.
      if (dynamic_cast<CSimpleSlider*>(v)) {
        EXPECT_TRUE(v->intercepting) << str(v->getFullName()) << " lets its release go elsewhere";
        ++sliders;
      }
      const std::string press = popupTagOn(v, "mouse-press");
      if (press == kMenuTag) w.dropDowns.push_back(v);
      const std::string release = popupTagOn(v, "mouse-release");
      if (!release.empty() && release != kMenuTag) w.openers.emplace_back(v, release);
    }
    return w;
  };

  // The screen places the window's content is moved to before each round (top-left), the
  // first where it opened.
  const CGPoint places[] = {{-1, -1}, {30, 530}, {0, 30}, {700, 420}};
  std::set<std::string> seenTags;
  std::vector<std::string> found;
  int menus = 0;

  std::function<void(WindowFound&)> walk = [&](WindowFound& win) {
    SCOPED_TRACE(win.name);
    found.push_back(win.name + ": " + std::to_string(win.dropDowns.size()) + " drop-downs");
    for (const CGPoint& place : places) {
      if (place.x >= 0) {
        NSWindow* n = windowOf(win.root);
        const double H = CGDisplayBounds(CGMainDisplayID()).size.height;
        n->setFrameOrigin(NSPoint{place.x, H - place.y - n->frame().size.height});
        settle();
      }
      const CGPoint at = contentOrigin(windowOf(win.root));
      for (CView* dropDown : win.dropDowns) {
        const std::string who = str(dropDown->getFullName()) + " with the window at " +
                                std::to_string(int(at.x)) + ", " + std::to_string(int(at.y));
        SCOPED_TRACE(who);
        NSWindow* w = windowOf(dropDown);
        const Rect d = onScreen(dropDown);
        const CGPoint centre = CGPointMake(d.x + d.w / 2, d.y + d.h / 2);
        // The menu a press opens, held: its place, its list and a row of it.
        auto openHeld = [&](CView*& menu, CTextView*& list, CGPoint& row) {
          NSInputStandIn::enter(w);
          const CGPoint o = contentOrigin(w);
          NSInputStandIn::move(w, centre.x - o.x, centre.y - o.y, 0);
          NSInputStandIn::press(w, centre.x - o.x, centre.y - o.y, 0, 0, 1);
          CRunLoop::current()->runPending();
          settle();
          menu = popupOf(dropDown, kMenuTag);
          list = menu ? dynamic_cast<CTextView*>(menu->findObject(CString(".list"))) : nullptr;
          if (!list) return false;
          const Rect l = onScreen(list);
          const CTextWrapper* rows = list->getWrapper();
          // The row the drop-down shows chosen (its text before any ';' is the title), so
          // the choice changes nothing the next tests meet; else the first one that can be
          // chosen.
          int32_t pick = -1;
          const std::string title = str(dropDown->getAttrString("title"));
          for (int32_t i = 0; rows && i < rows->paragraphCount() && pick < 0; ++i)
            if (str(rows->paragraph(i).text).substr(0, str(rows->paragraph(i).text).find(';')) == title) pick = i;
          for (int32_t i = 0; rows && i < rows->paragraphCount() && (pick < 0 || rows->paragraph(pick).disabled); ++i)
            pick = rows->paragraph(i).disabled ? -1 : i;
          if (pick < 0) return false;
          row = CGPointMake(l.x + std::min(20.0, l.w / 2), l.y - list->lastClip.y + list->lastTotal.y +
                                                               rows->paragraph(pick).top + rows->paragraph(pick).height / 2);
          return true;
        };
        auto letGo = [&](CGPoint from, const std::vector<CGPoint>& to) {
          release(w, from, to);
          settle();
        };
        auto closeMenu = [&] {
          if (CView* open = popupOf(dropDown, kMenuTag)) {
            EXPECT_EQ(sendEvent(open->getWindow(), "close-window"), "");
            settle();
          }
        };

        // The menu opens beside the drop-down: below it, or above it where the screen
        // leaves no room below, its left edge at the drop-down's.
        CView* menu = nullptr;
        CTextView* list = nullptr;
        CGPoint row{};
        const std::string before = state(dropDown);
        if (!openHeld(menu, list, row)) {
          NSInputStandIn::release(w, centre.x - contentOrigin(w).x, centre.y - contentOrigin(w).y, 0, 0);
          settle();
          // A list of one or two items steps on a click instead of opening.
          closeMenu();
          found.push_back(who + ": no menu");
          continue;
        }
        ++menus;
        const Rect m = frameOf(menu);
        const bool below = std::fabs(m.y - d.bottom()) <= 6, above = std::fabs(m.bottom() - d.y) <= 6;
        EXPECT_TRUE((below || above) && std::fabs(m.x - d.x) <= 6)
            << "the menu " << show(m) << " is not beside its drop-down " << show(d);
        const Rect l = onScreen(list);

        // Off the menu: into it, 40 points to the right of it, the release there.
        letGo(centre, {row, CGPointMake(m.right() + 40, row.y)});
        EXPECT_EQ(popupOf(dropDown, kMenuTag), nullptr) << "a release 40 points right of the menu left it open";
        EXPECT_EQ(state(dropDown), before) << "a release off the menu chose";
        closeMenu();

        // Outside the window: into the menu, then out of the window to the left.
        ASSERT_TRUE(openHeld(menu, list, row));
        const Rect win0 = onScreen(win.root);
        letGo(centre, {row, CGPointMake(row.x, centre.y), CGPointMake(win0.x - 30, centre.y)});
        EXPECT_EQ(popupOf(dropDown, kMenuTag), nullptr) << "a release outside the window left the menu open";
        EXPECT_EQ(state(dropDown), before) << "a release outside the window chose";
        closeMenu();

        // Into the menu and back onto the drop-down: closed, nothing chosen.
        ASSERT_TRUE(openHeld(menu, list, row));
        letGo(centre, {row, centre});
        EXPECT_EQ(popupOf(dropDown, kMenuTag), nullptr) << "a release back on the drop-down after the menu left it open";
        EXPECT_EQ(state(dropDown), before) << "a release back on the drop-down chose";
        closeMenu();

        // A click on the drop-down: the menu stays open, until a press outside it.
        ASSERT_TRUE(openHeld(menu, list, row));
        letGo(centre, {CGPointMake(centre.x + 1, centre.y)});
        EXPECT_NE(popupOf(dropDown, kMenuTag), nullptr) << "a click on the drop-down closed its menu";
        {
          const CGPoint o = contentOrigin(w);
          NSInputStandIn::press(w, win0.x - 30 - o.x, centre.y - o.y, 0, 0, 1);
          NSInputStandIn::release(w, win0.x - 30 - o.x, centre.y - o.y, 0, 0);
          CRunLoop::current()->runPending();
          settle();
        }
        EXPECT_EQ(popupOf(dropDown, kMenuTag), nullptr) << "a press outside left the menu open";
        closeMenu();

        // On an item (the chosen one where the list shows one): the list takes it, and the
        // menu closes (or opens the item's own list beside it).
        ASSERT_TRUE(openHeld(menu, list, row));
        EXPECT_LT(row.y, l.bottom());
        letGo(centre, {row});
        CView* still = popupOf(dropDown, kMenuTag);
        EXPECT_TRUE(!still || (list && !list->localPopupWindow.isEmpty()))
            << "a release on an item left the menu open";
        closeMenu();
        EXPECT_TRUE(shared->pressedViewPath.isEmpty() && shared->capturedViewPath.isEmpty()) << "the press still holds";
        found.push_back(who);
      }
      if (win.dropDowns.empty()) break;
    }
    // The windows this one opens, each once.
    for (auto& [opener, tag] : win.openers) {
      if (!seenTags.insert(tag).second) continue;
      click(opener);
      CView* root = popupOf(opener, tag.c_str());
      if (!root) {
        found.push_back(tag + " (not opened by " + str(opener->getFullName()) + ")");
        continue;
      }
      // Opened where its opener is: over the opener's window, which has moved since.
      const Rect parent = frameOf(opener), own = frameOf(root);
      EXPECT_TRUE(own.x < parent.right() && own.right() > parent.x && own.y < parent.bottom() && own.bottom() > parent.y)
          << tag << " opened at " << show(own) << ", away from its opener's window " << show(parent);
      WindowFound child = survey(tag, root);
      walk(child);
      if ((root = popupOf(opener, tag.c_str()))) {
        EXPECT_EQ(sendEvent(root->getWindow(), "close-window"), "");
        settle();
      }
    }
  };
  WindowFound main = survey("main window", mainRoot);
  EXPECT_EQ(main.dropDowns.size(), 9u);
  walk(main);
  std::string all;
  for (const std::string& f : found) all += f + "\n";
  EXPECT_GE(menus, 10) << all;
  EXPECT_EQ(sliders, 3) << "the colour editor's sliders";
  EXPECT_EQ(brokenDescriptionLine(editor->console.text), "");
}


// --- At the screen's edges, with long lists ------------------------------------------------

// The visible frame of the main screen (top-left points).
CScreenRect visibleFrame() {
  return CWindowPlacement::flip(NSScreen::mainScreen()->visibleFrame());
}

bool wholeIn(const Rect& r, const CScreenRect& s) {
  return r.x >= s.x - 0.5 && r.y >= s.y - 0.5 && r.right() <= s.x + s.width + 0.5 && r.bottom() <= s.y + s.height + 0.5;
}

// The places of the editor's window (its content's top left) the menus and windows are
// opened from: the screen's four corners, the middles of its four edges, and beyond the
// right, bottom and left edges and the bottom right corner.
std::vector<std::pair<std::string, CGPoint>> edgePlaces(double w, double h) {
  const CScreenRect s = visibleFrame();
  const double r = s.x + s.width - w, b = s.y + s.height - h, cx = s.x + (s.width - w) / 2, cy = s.y + (s.height - h) / 2;
  return {{"top left", {s.x, s.y}},          {"top right", {r, s.y}},
          {"bottom left", {s.x, b}},         {"bottom right", {r, b}},
          {"top", {cx, s.y}},                {"bottom", {cx, b}},
          {"left", {s.x, cy}},               {"right", {r, cy}},
          {"past the right", {r + 200, cy}}, {"past the bottom", {cx, b + 150}},
          {"past the left", {s.x - 200, cy}}, {"past the corner", {r + 200, b + 150}}};
}

// Drop-down menus' texts: without a picture's tag.
std::string shownText(const CString& t) {
  std::string s = str(t);
  if (s.rfind("[IMG=", 0) == 0 && s.find("] ") != std::string::npos) s = s.substr(s.find("] ") + 2);
  return s;
}

// A window painted at scales 1 and 2 against its references in data/ (NAME-scale1.png,
// NAME-scale2.png) within 1 per channel.
void shoot(CView* root, const std::string& name) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(testing::Message() << name << " at scale " << scale);
    layoutWindow(root, scale);
    paintCells(root, 0, 0);
    layoutWindow(root, scale);
    paintCells(root, 0, 0);
    NSView* view = copyCells(root, scale);
    ASSERT_NE(view, nullptr);
    const std::string stem = name + "-scale" + std::to_string(scale);
    const std::string reference = std::string(ZUN_EDITOR_TEST_DATA) + "/" + stem + ".png";
    EXPECT_EQ(compareToReference(pictureOf(view), view, reference, 1, stem + "_err.png"), "");
    objc_release(view);
  }
  layoutWindow(root, 1);
}

class AUEditorMenusAtEdges : public AUEditorMenus {
protected:
  std::string keyboardsWere;  // the virtual keyboard's setting before the test
  // The keyboard's setting as it was, and no user banks, as the tests after this one expect.
  void TearDown() override {
    auto* keyboards = editor ? dynamic_cast<CSharedAttribute*>(editor->find("ui.global-data.show-virtual-keyboard")) : nullptr;
    if (keyboards && !keyboardsWere.empty()) {
      EXPECT_EQ(takeMessage(keyboards->setValue(CString(keyboardsWere.c_str()))), "");
    }
    if (editor && editor->opened) forgetBanks();
    AUEditorMenus::TearDown();
  }
  // The user banks gone again, as the Preset Manager stores none.
  void forgetBanks() {
    auto* presets = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.presets"));
    ASSERT_NE(presets, nullptr);
    clickShown(presets);
    auto* manager = dynamic_cast<CPresetManager*>(popupOf(presets, "ui:win-preset-manager"));
    ASSERT_NE(manager, nullptr);
    const_cast<CPtrList<CAudioPresetBank>&>(manager->userBanks()).setCapacity(0);
    EXPECT_EQ(takeMessage(manager->saveBanks()), "");
    EXPECT_EQ(sendEvent(manager->getWindow(), "close-window"), "");
    settle();
  }
  // Banks of the user's as the quick presets' pop-up lists them: with the session's and
  // the factory's, 19 banks; the last holds 500 presets. Names as long as the Preset
  // Manager takes, in wide letters.
  void makeManyBanks() {
    auto* presets = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.presets"));
    ASSERT_NE(presets, nullptr);
    clickShown(presets);
    auto* manager = dynamic_cast<CPresetManager*>(popupOf(presets, "ui:win-preset-manager"));
    ASSERT_NE(manager, nullptr);
    auto& banks = const_cast<CPtrList<CAudioPresetBank>&>(manager->userBanks());
    for (int b = int(banks.count()) + 1; b <= 17; ++b) {
      auto* bank = poolNew<CAudioPresetBank>();
      char name[32];
      std::snprintf(name, sizeof name, "WWWWWWWWWWWW %02d", b);
      bank->name = CString(name);
      for (int p = 1; p <= (b == 17 ? 500 : 2); ++p) {
        std::snprintf(name, sizeof name, "WWWWWWWWWWWWWWWWWWWWWWWW %03d", p);
        bank->addPreset()->name = CString(name);
      }
      banks.add(bank);
    }
    ASSERT_EQ(test::takeMessage(manager->saveBanks()), "");
    EXPECT_EQ(sendEvent(manager->getWindow(), "close-window"), "");
    settle();
  }
  // The rows of the list rows shows, as pixels of its window.
  static bool rowInView(CTextView* list, int32_t i) {
    const CTextWrapper* w = list->getWrapper();
    const double top = list->lastTotal.y + w->paragraph(i).top, bottom = top + w->paragraph(i).height;
    return top >= list->lastClip.y - 0.5 && bottom <= list->lastClip.y + list->lastClip.height + 0.5;
  }
  // The view's place on the screen in points, as its window laid it out.
  Rect shown(CView* v) {
    EXPECT_EQ(takeMessage(v->ensureLayout()), "");
    const double k = v->getWindow()->scaleRecord()->inversePixelRatio;
    const CGPoint o = contentOrigin(windowOf(v));
    return Rect{o.x + v->lastClip.x * k, o.y + v->lastClip.y * k, v->lastClip.width * k, v->lastClip.height * k};
  }
  // Every field of a window that opens the virtual keyboard, clicked: the keyboard opens
  // wholly on the screen.
  void checkKeyboards(CView* root, const std::string& who, std::vector<std::string>& found) {
    EXPECT_EQ(takeMessage(root->ensureLayout()), "");
    std::vector<CView*> views;
    reachable(root, views);
    for (CView* v : views) {
      auto* field = dynamic_cast<CTextView*>(v);
      if (!field || !field->getAttrBool("is-virtual-keyboard-allowed")) continue;
      const std::string tag = str(field->getAttrString("virtual-keyboard-tag"));
      clickShown(field);
      CView* keyboard = popupOf(field, tag.c_str());
      EXPECT_NE(keyboard, nullptr) << str(field->getFullName()) << " opened no keyboard";
      if (!keyboard) continue;
      const Rect k = frameOf(keyboard);
      EXPECT_TRUE(wholeIn(k, visibleFrame())) << tag << " (from " << who << ") opened at " << show(k)
                                              << ", not wholly on the screen";
      found.push_back(tag);
      EXPECT_EQ(sendEvent(keyboard->getWindow(), "close-window"), "");
      settle();
    }
  }
  // Every menu a window's drop-downs open, and every window its buttons open (and theirs,
  // three deep), each checked, then closed.
  void walkWindow(CView* root, const std::string& name, const std::string& where, double scale, int depth,
                  std::vector<std::string>& found) {
    SCOPED_TRACE(name);
    const CScreenRect screen = visibleFrame();
    EXPECT_EQ(takeMessage(root->ensureLayout()), "");
    std::vector<CView*> views;
    reachable(root, views);
    for (CView* v : views) {
      const bool menu = popupTagOn(v, "mouse-press") == kMenuTag;
      const std::string tag = popupTagOn(v, "mouse-release");
      if (!menu && (tag.empty() || tag == kMenuTag || depth >= 3)) continue;
      // Only what a hand can reach on the screen.
      if (!wholeIn(shown(v), screen)) continue;
      const std::string who = str(v->getFullName());
      // A drop-down's words are its chosen row's.
      const std::string title = str(v->getAttrString("item-list")).empty() ? "" : str(v->getAttrString("title"));
      clickShown(v);
      CView* opened = popupOf(v, menu ? kMenuTag : tag.c_str());
      if (!opened) continue;
      if (menu) {
        checkList(opened, who, title, where == "right");
        if (str(v->getName()) == "quick-presets") checkLastBank(opened, who, where, scale);
        found.push_back(who);
      } else {
        const Rect f = frameOf(opened);
        EXPECT_TRUE(wholeIn(f, screen)) << tag << " (from " << name << ") opened at " << show(f)
                                        << ", not wholly on the screen";
        checkKeyboards(opened, tag, found);
        found.push_back(tag);
        walkWindow(opened, tag, where, scale, depth + 1, found);
      }
      if ((opened = popupOf(v, menu ? kMenuTag : tag.c_str()))) {
        EXPECT_EQ(sendEvent(opened->getWindow(), "close-window"), "");
        settle();
      }
    }
  }
  // The quick presets' banks: 19, the last reached and opening its 500 presets beside the
  // banks, on the screen.
  void checkLastBank(CView* opened, const std::string& who, const std::string& where, double scale) {
    auto* list = dynamic_cast<CTextView*>(opened->findObject(CString(".list")));
    ASSERT_TRUE(list && list->getWrapper());
    const int32_t n = list->getWrapper()->paragraphCount();
    ASSERT_EQ(n, 19) << who;
    for (int i = 0; i <= n && !rowInView(list, n - 1); ++i) wheelAt(list, middleOf(list), -1);
    // The last bank; where it cannot be reached, the last one in view.
    int32_t last = n - 1;
    while (last > 0 && !rowInView(list, last)) --last;
    EXPECT_EQ(last, n - 1) << "the last bank cannot be reached";
    const double k = list->getWindow()->scaleRecord()->inversePixelRatio;
    const CGPoint o = contentOrigin(windowOf(list));
    const auto& p = list->getWrapper()->paragraph(last);
    const CGPoint row = CGPointMake(o.x + (list->lastClip.x + 20) * k, o.y + (list->lastTotal.y + p.top + p.height / 2) * k);
    gesture(windowOf(list), row, {row});
    settle();
    CView* sub = nullptr;
    for (CObject* c : list->getChildren())
      if (str(c->getName()).rfind("popup-", 0) == 0) sub = dynamic_cast<CView*>(c);
    ASSERT_NE(sub, nullptr) << "the last bank opens no list of its presets";
    auto* presets = dynamic_cast<CTextView*>(sub->findObject(CString(".list")));
    ASSERT_TRUE(presets && presets->getWrapper());
    EXPECT_EQ(presets->getWrapper()->paragraphCount(), last == n - 1 ? 500 : 2);
    checkList(sub, who + "'s last bank", "", where == "right");
    // Pictures: the editor at the screen's right edge, the banks scrolled to the last, its
    // presets beside them on the left, scrolled down 40 notches.
    if (scale == 1.0 && where == "right") {
      for (int i = 0; i < 40; ++i) wheelAt(presets, middleOf(presets), -1);
      shoot(opened, "quick-presets-edge-banks");
      shoot(sub, "quick-presets-edge-presets");
    }
  }
  // A click at the view's middle, as its window laid it out.
  void clickShown(CView* v) {
    const Rect r = shown(v);
    const CGPoint c = CGPointMake(r.x + r.w / 2, r.y + r.h / 2);
    gesture(windowOf(v), c, {c});
    settle();
  }
  // The list's middle on the screen, in points.
  CGPoint middleOf(CView* v) {
    const double k = v->getWindow()->scaleRecord()->inversePixelRatio;
    const CGPoint o = contentOrigin(windowOf(v));
    return CGPointMake(o.x + (v->lastClip.x + v->lastClip.width / 2) * k, o.y + (v->lastClip.y + v->lastClip.height / 2) * k);
  }
  void wheelAt(CView* over, CGPoint p, double delta) {
    NSWindow* n = windowOf(over);
    const CGPoint o = contentOrigin(n);
    NSInputStandIn::enter(n);
    NSInputStandIn::move(n, p.x - o.x, p.y - o.y, 0);
    NSInputStandIn::wheel(n, p.x - o.x, p.y - o.y, delta, 0);
    CRunLoop::current()->runPending();
    settle();
  }
  // A menu's list as a user meets it: wholly on the screen; every row's text whole (no row
  // wider than the list shows) and without a value after a separator; the first and last
  // rows reached by the wheel, and the last by a drag of the bar's thumb to its end.
  void checkList(CView* menu, const std::string& who, const std::string& title, bool byTheEdge) {
    SCOPED_TRACE(who);
    auto* list = dynamic_cast<CTextView*>(menu->findObject(CString(".list")));
    ASSERT_NE(list, nullptr);
    const Rect m = frameOf(menu);
    EXPECT_TRUE(wholeIn(m, visibleFrame())) << "the menu " << show(m) << " is not wholly on the screen";
    const CTextWrapper* w = list->getWrapper();
    ASSERT_NE(w, nullptr);
    const int32_t n = w->paragraphCount();
    bool titled = title.empty() || title[0] == '[';
    for (int32_t i = 0; i < n; ++i) {
      const std::string row = shownText(w->paragraph(i).text);
      EXPECT_EQ(row.find(';'), std::string::npos) << "row " << i << " reads '" << row << "', not its button's words";
      titled = titled || row == title;
      double right = 0;
      for (const CTextWrapper::CLine* line : w->paragraph(i).lines) right = std::max(right, line->x + line->width);
      EXPECT_LE(right, w->width - w->rightInset + 0.5) << "row " << i << " '" << row << "' is cut";
    }
    EXPECT_TRUE(titled) << "no row reads the button's '" << title << "'";
    // The change log's menu holds the knob's changes the test made.
    if (who.ends_with("history.button-select")) {
      int changes = 0;
      for (int32_t i = 0; i < n; ++i) changes += shownText(w->paragraph(i).text).starts_with("Transient gain change");
      EXPECT_GE(changes, 3) << "the change log holds " << changes << " changes of the knob";
    }
    EXPECT_LE(list->lastTotal.width, list->lastClip.width + 0.5) << "the list is cut at its side";
    if (n == 0) return;
    // The wheel: down to the last row, up to the first, a notch at a time.
    const CGPoint mid = middleOf(list);
    for (int i = 0; i <= n && !rowInView(list, n - 1); ++i) wheelAt(list, mid, -1);
    EXPECT_TRUE(rowInView(list, n - 1)) << "the wheel does not reach row " << n - 1 << " of " << n;
    for (int i = 0; i <= n && !rowInView(list, 0); ++i) wheelAt(list, mid, 1);
    EXPECT_TRUE(rowInView(list, 0)) << "the wheel does not come back to the first row";
    // The pointer held just inside the list's bottom edge while the UI clock moves on, to
    // the last row; then at its top, back to the first.
    if (byTheEdge) {
      auto* shared = dynamic_cast<CWindowSharedData*>(editor->find("ui.window-shared-data"));
      ASSERT_NE(shared, nullptr);
      NSWindow* native = windowOf(list);
      const double k = list->getWindow()->scaleRecord()->inversePixelRatio;
      const CGPoint o = contentOrigin(native);
      const double top = list->lastClip.y * k + 1.5, bottom = (list->lastClip.y + list->lastClip.height) * k - 1.5;
      for (const auto& [y, row] : {std::pair{bottom, n - 1}, std::pair{top, 0}}) {
        NSInputStandIn::enter(native);
        NSInputStandIn::move(native, mid.x - o.x, y, 0);
        CRunLoop::current()->runPending();
        for (int i = 0; i < 2 * n + 20 && !rowInView(list, row); ++i) {
          // A frame of the menu's window: its timers tick, and it lays out.
          CRunLoop::current()->advanceClock(0.05);
          tickTimerGroups(shared, 1);
          CRunLoop::current()->runPending();
          EXPECT_EQ(takeMessage(list->ensureLayout()), "");
        }
        settle();
        EXPECT_TRUE(rowInView(list, row)) << "the pointer held at the list's " << (row ? "bottom" : "top")
                                          << " edge does not bring row " << row << " into view";
      }
      NSInputStandIn::move(native, mid.x - o.x, mid.y - o.y, 0);
      CRunLoop::current()->runPending();
      settle();
    }
    if (rowInView(list, n - 1)) return;
    // The bar's thumb dragged to the bar's end.
    auto* bar = dynamic_cast<CScrollerBar*>(list->getScrollerBar());
    ASSERT_NE(bar, nullptr) << "a list of " << n << " rows that does not show them all has no bar";
    const double k = bar->getWindow()->scaleRecord()->inversePixelRatio;
    const CGPoint o = contentOrigin(windowOf(bar));
    const CGPoint thumb = CGPointMake(o.x + (bar->lastClip.x + bar->lastClip.width / 2) * k, o.y + (bar->lastClip.y + 2) * k);
    gesture(windowOf(bar), thumb, {CGPointMake(thumb.x, thumb.y + bar->lastClip.height * k + 40)});
    settle();
    EXPECT_TRUE(rowInView(list, n - 1)) << "the bar's thumb at its end does not show row " << n - 1;
    gesture(windowOf(bar), CGPointMake(thumb.x, o.y + (bar->lastClip.y + bar->lastClip.height - 2) * k), {CGPointMake(thumb.x, o.y - 400)});
    settle();
  }
};

// Every menu and sub-list the main window's drop-downs open, and every window its buttons
// (and those windows' buttons) open, with the editor at the screen's corners, edges and
// beyond them, at backing scales 1 and 2, with 19 banks, one of 500 presets: each opens
// wholly on the screen, each list shows its button's words and every row whole, and the
// wheel and the bar reach every row; the quick presets' last bank opens its presets beside
// it, on the screen.
TEST_F(AUEditorMenusAtEdges, EveryMenuAndWindowOpensWhollyOnTheScreenWithEveryRowInReach) {
  // The UI clock moves only when the test moves it.
  const bool ownClock = !clock_nsec_override_active();
  if (ownClock) clock_nsec_override_begin(clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
  std::vector<std::string> found;
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(testing::Message() << "backing scale " << scale);
    ASSERT_NO_FATAL_FAILURE(reopenAtBackingScale(scale));
    ASSERT_NO_FATAL_FAILURE(makeManyBanks());
    auto* keyboards = dynamic_cast<CSharedAttribute*>(editor->find("ui.global-data.show-virtual-keyboard"));
    ASSERT_NE(keyboards, nullptr);
    if (scale == 1.0) keyboardsWere = str(keyboards->getAttrString(keyboards->attributeName()));
    ASSERT_EQ(takeMessage(keyboards->setValue(CString("true"))), "");
    settle();
    auto* mainRoot = dynamic_cast<CView*>(editor->find("ui.main-window"));
    ASSERT_NE(mainRoot, nullptr);
    // Three drags of the "Transient gain" knob: the change log's menu holds their long names.
    if (auto* knob = dynamic_cast<CView*>(editor->find("ui.main-window.knob-panel.row2.surgewind.knob-base"))) {
      for (int i = 0; i < 3; ++i) {
        const Rect r = shown(knob);
        const CGPoint c = CGPointMake(r.x + r.w / 2, r.y + r.h / 2);
        gesture(host, c, {CGPointMake(c.x, c.y - 10 - 5 * i)});
        settle();
      }
    } else {
      ADD_FAILURE() << "no Transient gain knob";
    }
    const double H = CGDisplayBounds(CGMainDisplayID()).size.height;
    for (const auto& [where, at] : edgePlaces(host->frame().size.width, host->frame().size.height)) {
      SCOPED_TRACE("the editor at the screen's " + where);
      host->setFrameOrigin(NSPoint{at.x, H - at.y - host->frame().size.height});
      settle();
      walkWindow(mainRoot, "the main window", where, scale, 0, found);
    }
  }
  // The kinds met: menus by their drop-down's path with its windows' numbers left out.
  std::set<std::string> kinds;
  for (const std::string& f : found) {
    std::string k = f;
    for (size_t at = k.find("popup-"); at != std::string::npos; at = k.find("popup-", at + 1)) {
      size_t end = at + 6;
      while (end < k.size() && std::isdigit(static_cast<unsigned char>(k[end]))) ++end;
      k.erase(at + 5, end - at - 5);
    }
    kinds.insert(k);
  }
  std::string all;
  for (const std::string& f : kinds) all += f + "\n";
  EXPECT_GE(kinds.size(), 17u) << all;
  EXPECT_EQ(brokenDescriptionLine(editor->console.text), "");
  if (ownClock) clock_nsec_override_end();
}

// "Mouse wheel on lists": on, a notch of the wheel over each of the nine drop-downs of the
// main window steps its choice (down the list, and back up); off, the wheel changes nothing.
TEST_F(AUEditorMenus, TheWheelStepsEveryDropDownWhenTheSettingSaysSo) {
  auto* mainRoot = dynamic_cast<CView*>(editor->find("ui.main-window"));
  auto* setting = dynamic_cast<CSharedAttribute*>(editor->find("ui.global-data.is-mouse-wheel-on-lists"));
  ASSERT_TRUE(mainRoot && setting);
  const std::string was = str(setting->getAttrString(setting->attributeName()));
  layoutWindow(mainRoot, 1);
  std::vector<CView*> views, dropDowns;
  reachable(mainRoot, views);
  int menus = 0;
  for (CView* v : views) {
    if (popupTagOn(v, "mouse-press") != kMenuTag) continue;
    ++menus;
    // A drop-down shows a choice: its words are one of its menu's rows.
    click(v);
    CView* menu = popupOf(v, kMenuTag);
    auto* list = menu ? dynamic_cast<CTextView*>(menu->findObject(CString(".list"))) : nullptr;
    for (int32_t i = 0; list && list->getWrapper() && i < list->getWrapper()->paragraphCount(); ++i)
      if (shownText(list->getWrapper()->paragraph(i).text) == str(v->getAttrString("title"))) {
        dropDowns.push_back(v);
        break;
      }
    if ((menu = popupOf(v, kMenuTag))) {
      EXPECT_EQ(sendEvent(menu->getWindow(), "close-window"), "");
      settle();
    }
  }
  EXPECT_EQ(menus, 9);
  EXPECT_EQ(dropDowns.size(), 5u);
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "the setting on" : "the setting off");
    ASSERT_EQ(test::takeMessage(setting->setValue(CString(on ? "true" : "false"))), "");
    settle();
    for (CView* d : dropDowns) {
      SCOPED_TRACE(str(d->getFullName()));
      const Rect r = onScreen(d);
      const CGPoint o = contentOrigin(host);
      const std::string before = state(d);
      // Over its words, where the caption lies.
      for (double delta : {-1.0, 1.0}) {
        NSInputStandIn::move(host, r.x + r.w / 2 - o.x, r.y + r.h / 2 - o.y, 0);
        NSInputStandIn::wheel(host, r.x + r.w / 2 - o.x, r.y + r.h / 2 - o.y, delta, 0);
        CRunLoop::current()->runPending();
        settle();
        if (delta < 0) {
          if (on)
            EXPECT_NE(state(d), before) << "a notch of the wheel did not step it";
          else
            EXPECT_EQ(state(d), before) << "a notch of the wheel changed it with the setting off";
        }
      }
      EXPECT_EQ(state(d), before) << "a notch back did not step it back";
    }
  }
  ASSERT_EQ(test::takeMessage(setting->setValue(CString(was.c_str()))), "");
  settle();
}

}  // namespace aumenus
}  // namespace zun
