// Every window of the product's editor whole in every state a user brings it to: one walk,
// driven by the pointer and the keys through each window's own routing, opens every window
// a control of an open window opens (keeping its openers open), brings the Preset Manager
// through its banks and presets as a user fills them, scrolls every list to its start and
// end, moves every slider to 0, 50 and 100 %, and chooses each algorithm; a second walk does
// the same at every other UI scale the Settings offer, opening the virtual keyboard from
// every field that opens one. In each state every open window is checked at backing
// scales 1 and 2 against the layout rule (support/LayoutRule.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CAppData.h"
#include "CClipboard.h"
#include "CDynamicPalette.h"
#include "CFont.h"
#include "CUIParam.h"
#include "CUIScale.h"
#include "CUIParamController.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"
#include "CPresetManager.h"
#include "CRunLoop.h"
#include "CScrollerBar.h"
#include "CSharedAttribute.h"
#include "CSimpleSlider.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CView.h"
#include "CViewArea.h"
#include "CWindowRenderer.h"
#include "EditorInput.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "ScratchFolder.h"
#include "support/AUEditorLoopSupport.h"
#include "support/LayoutRule.h"
#include "support/WindowTestSupport.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace editor_layout_test {

using namespace test;

constexpr AudioUnitParameterID kAlgorithmId = 2;
// The stored items the walk may write (the banks it makes it deletes again, the sliders move
// the palette's colours): their files are moved aside afterwards, so a later test's editor
// starts from the shipped ones.
const char* const kLocalItems[] = {"shared-banks", "uicolor-palette", "uicolor-name", "ui-scale",
                                   CDynamicPalette::kCacheItem};
const char* const kGlobalItems[] = {"uicolor-presets-user"};
const char* const kSettings[] = {"ui.local-data.ui-scale", "ui.global-data.show-virtual-keyboard"};
// How many user banks and presets "many" is: more than either list shows.
constexpr int kMany = 18;
// Names as long as the lists take, in wide letters.
const std::u16string kLongBank = u"WWWWWWWWWWWWWWW";
const std::u16string kLongPreset = u"\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152";
// Names a user may give, in the widest Latin letters and in other scripts: Cyrillic, Greek,
// CJK, an emoji (two UTF-16 units), a combining mark and right-to-left letters.
const std::u16string kNames[] = {u"WWWWWWWWWWWWWWW", u"MMMMMMMMMMMMMMM", u"\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6\u00c6",
                                 u"\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152\u0152", u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440",
                                 u"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", u"\u9f13\u306e\u97f3", u"Kick \U0001F941", u"Cafe\u0301",
                                 u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"};

std::string text(const CString& s) {
  return str(s);
}

// The code points of a UTF-16 text.
std::vector<uint32_t> codePoints(const std::u16string& t) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < t.size(); ++i) {
    uint32_t c = t[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < t.size()) c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}
CString stringOf(const std::u16string& t) {
  std::vector<uint32_t> wide = codePoints(t);
  wide.push_back(0);
  return CString(wide.data());
}

// Every window root of the editor tree that is open, in tree order.
void collectRoots(CObject* o, std::vector<CView*>& out) {
  auto* v = dynamic_cast<CView*>(o);
  if (v && v->getArea() && !v->getArea()->parent && v->getWindow()) out.push_back(v);
  for (CObject* c : o->getChildren()) collectRoots(c, out);
}

// The views of a class below root, in its window: every one, or those shown (effectively
// visible and not drawn at opacity 0, with their parents).
template <typename T>
std::vector<T*> viewsOf(CView* root, bool shownOnly) {
  std::vector<T*> out;
  std::function<void(CObject*)> walk = [&](CObject* o) {
    auto* v = dynamic_cast<CView*>(o);
    if (v && (v->rootCView != root && v != root)) return;
    if (shownOnly && v && (!v->getArea() || !v->getArea()->isEffectivelyVisible || !(v->opacity > 0.0))) return;
    if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
    for (CObject* c : o->getChildren()) walk(c);
  };
  walk(root);
  return out;
}
template <typename T>
std::vector<T*> shownOf(CView* root) {
  return viewsOf<T>(root, true);
}

// A fault's view and kind, the numbers of its pop-ups left out: the same fault in another
// opening of its window.
std::string kindOf(const std::string& fault) {
  const size_t colon = fault.find(": ");
  std::string key = fault.substr(0, fault.find(' ', colon + 2));
  for (size_t at = key.find("popup-"); at != std::string::npos; at = key.find("popup-", at + 6)) {
    size_t end = at + 6;
    while (end < key.size() && std::isdigit(static_cast<unsigned char>(key[end]))) ++end;
    key.erase(at + 6, end - at - 6);
  }
  return key;
}

// The template of the window a control opens: it carries the parameters of one (an object
// naming the pop-up's template) and is enabled; "" for any other view.
std::string opensWhat(CView* v) {
  if (v->disabled || v->isDisabled()) return "";
  for (CObject* c : v->getChildren())
    if (!dynamic_cast<CView*>(c) && !c->getAttrString("popup-tag").isEmpty()) return text(c->getAttrString("popup-tag"));
  return "";
}
bool opensAWindow(CView* v) {
  return !opensWhat(v).empty();
}

class AUEditorLayout : public testing::Test {
public:
  AUEditorLayout() : editor(std::make_unique<ProductEditor>(loop)) {}
  void SetUp() override {
    if (!clock_nsec_override_active()) {
      clock_nsec_override_begin(clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
      ownClock = true;
    }
    host = NSWindow::alloc()->initWithContentRect(NSMakeRect(100, 300, 530, 358), 0, 2, NO);
    host->setAcceptsMouseMovedEvents(YES);
    host->setContentView(editor->view);
    ASSERT_TRUE(loop.ready && loop.status == noErr && editor->opened) << editor->console.text;
    ASSERT_EQ(editor->settle(4), "");
    main = dynamic_cast<CView*>(editor->find("ui.main-window"));
    ASSERT_NE(main, nullptr);
    for (const char* path : kSettings) {
      auto* s = dynamic_cast<CSharedAttribute*>(editor->find(path));
      ASSERT_NE(s, nullptr) << path;
      settingsWere.emplace_back(path, text(s->getAttrString(s->attributeName())));
    }
  }
  void TearDown() override {
    closeAllButMain();
    for (const auto& [path, value] : settingsWere)
      if (auto* s = dynamic_cast<CSharedAttribute*>(editor->find(path))) {
        EXPECT_EQ(takeMessage(s->setValue(CString(value.c_str()))), "") << path;
      }
    CByteBuffer bytes;
    for (const char* item : kLocalItems) {
      CAppData::local()->moveAside(CString(item));
      CAppData::local()->read(CString(item), bytes, kAppDataRaw, true);
    }
    for (const char* item : kGlobalItems) {
      CAppData::global()->moveAside(CString(item));
      CAppData::global()->read(CString(item), bytes, kAppDataRaw, true);
    }
    NSInputStandIn::reset();
    if (ownClock) clock_nsec_override_end();
    host->setContentView(nullptr);
    host->close();
    EXPECT_EQ(brokenDescriptionLine(editor->console.text), "") << editor->console.text;
  }

  // One at a time: a window takes the pop-ups it opened with it.
  void closeAllButMain() {
    for (int left = 64; left > 0; --left) {
      const std::vector<CView*> open = roots();
      auto other = std::find_if(open.begin(), open.end(), [&](CView* r) { return r != main; });
      if (other == open.end()) break;
      sendEvent((*other)->getWindow(), "close-window");
      editor->settle(2);
    }
  }
  // The host closes the editor and asks for it again, as when a user closes the plug-in's
  // window and opens it.
  void reopen() {
    closeAllButMain();
    // The instance's copy of the library keeps a store of its own in this program.
    ASSERT_TRUE(shareLocalItem("ui-scale"));
    host->setContentView(nullptr);
    editor.reset();
    editor = std::make_unique<ProductEditor>(loop);
    host->setContentView(editor->view);
    ASSERT_TRUE(editor->opened) << editor->console.text;
    ASSERT_EQ(editor->settle(4), "");
    main = dynamic_cast<CView*>(editor->find("ui.main-window"));
    ASSERT_NE(main, nullptr);
  }

  std::vector<CView*> roots() {
    std::vector<CView*> out;
    collectRoots(editor->root, out);
    return out;
  }

  // Every open window checked at scales 1 and 2; a fault is kept once, with the first
  // state it showed in and how many states showed it. The windows are laid out at scale 1
  // again for the pointer.
  void check(const std::string& state) {
    ++states;
    for (CView* r : roots())
      for (int scale : {1, 2})
        for (const std::string& f : layoutFaults(r, scale)) {
          const std::string key = kindOf(f);
          auto [it, fresh] = faults.try_emplace(key, Found{f + " (scale " + std::to_string(scale) + ", " + state + ")", 0});
          ++it->second.count;
        }
    for (CView* r : roots()) layoutAt(r, 1);
  }

  // --- The pointer and the keys, through the native window of the view ----------------
  // The main window sits in a host's window; each pop-up has a native window of its own.
  NSWindow* windowOf(CView* v) {
    auto* w = v ? v->getWindow() : nullptr;
    NSWindow* native = w ? w->nativeWindow() : nullptr;
    NSWindow* out = native ? native : host;
    NSInputStandIn::enter(out);
    return out;
  }
  // The view's place in window points, its window laid out at scale 1.
  CViewRect place(CView* v) {
    layoutAt(v->rootCView ? v->rootCView : v, 1);
    return v->lastTotal;
  }
  // A click at (x, y) in the view (its middle when not given).
  void click(CView* v, double x = -1, double y = -1) {
    const CViewRect r = place(v);
    clickAt(windowOf(v), r.x + (x < 0 ? r.width / 2 : x), r.y + (y < 0 ? r.height / 2 : y));
    EXPECT_EQ(editor->settle(2), "");
  }
  void doubleClick(CView* v, double x, double y) {
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    clickAt(w, r.x + x, r.y + y);
    NSInputStandIn::press(w, r.x + x, r.y + y, 0, 0, 2);
    NSInputStandIn::release(w, r.x + x, r.y + y, 0, 0);
    EXPECT_EQ(editor->settle(2), "");
  }
  // Where the window's content starts on the screen (top-left coordinates).
  static CGPoint contentOrigin(NSWindow* w) {
    const NSRect f = w->frame();
    return CGPointMake(f.origin.x, CGDisplayBounds(CGMainDisplayID()).size.height - (f.origin.y + f.size.height));
  }
  // A press at (x, y) in the view, one-point moves by (dx, dy) in all until done() holds,
  // the release where they end. The hand moves over the screen: where a drag puts the
  // hidden pointer back, the next move goes on from there.
  void drag(CView* v, double x, double y, double dx, double dy, const std::function<bool()>& done = {}) {
    const CViewRect r = place(v);
    NSWindow* w = windowOf(v);
    const CGPoint origin = contentOrigin(w);
    CGPoint hand = CGPointMake(origin.x + r.x + x, origin.y + r.y + y);
    NSInputStandIn::move(w, hand.x - origin.x, hand.y - origin.y, 0);
    NSInputStandIn::press(w, hand.x - origin.x, hand.y - origin.y, 0, 0, 1);
    const int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    for (int i = 0; i < steps && !(done && done()); ++i) {
      const size_t warps = CGStandInWarps().size();
      hand.x += dx / steps;
      hand.y += dy / steps;
      NSInputStandIn::move(w, hand.x - origin.x, hand.y - origin.y, 0);
      if (CGStandInWarps().size() > warps) hand = CGStandInWarps().back();
    }
    NSInputStandIn::release(w, hand.x - origin.x, hand.y - origin.y, 0, 0);
    EXPECT_EQ(editor->settle(2), "");
  }
  // Typed into the window that holds the key focus, a character (one or two UTF-16 units)
  // a key, then Return; or put on the clipboard and pasted there by Cmd-V.
  void type(CView* in, const std::u16string& typed, bool paste = false) {
    NSWindow* w = windowOf(in);
    if (paste) {
      CClipboard::setText(stringOf(typed));
      typeKey(w, 9, u"v", NSEventModifierFlagCommand);
    } else {
      for (size_t i = 0; i < typed.size(); ++i) {
        const size_t n = typed[i] >= 0xD800 && typed[i] < 0xDC00 && i + 1 < typed.size() ? 2 : 1;
        typeKey(w, 0, typed.substr(i, n));
        i += n - 1;
      }
    }
    typeKey(w, 36, u"\r");
    EXPECT_EQ(editor->settle(2), "");
  }
  void clickRow(CTextView* list, int32_t i) {
    ASSERT_TRUE(list && list->getWrapper() && i >= 0 && i < list->getWrapper()->paragraphCount());
    place(list);
    const CTextWrapper::CParagraph& row = list->getWrapper()->paragraph(i);
    // A row out of view is brought in first, as a hand scrolls to it.
    CScrollerBar* bar = dynamic_cast<CScrollerBar*>(list->getScrollerBar());
    const double shownTop = list->lastClip.y - list->lastTotal.y;
    if (bar && (row.top < shownTop || row.top + row.height > shownTop + list->lastClip.height))
      scrollTo(bar, row.top > shownTop);
    place(list);
    click(list, 8, row.top + row.height / 2);
  }

  // The windows' frames: the clock moves on and their interval timers tick, so what the
  // editor posts at a frame (a slider's value coming back from its parameter) lands.
  void frames(double seconds) {
    paintAndTick(dynamic_cast<CWindowSharedData*>(editor->find("ui.window-shared-data")), seconds);
    EXPECT_EQ(editor->settle(2), "");
  }

  // --- States --------------------------------------------------------------------------
  // A scroll bar's thumb dragged past the track's end (or start).
  // The press lands on the thumb's middle, across in the part of the bar the window shows.
  void scrollTo(CScrollerBar* bar, bool end) {
    const CViewRect r = place(bar);
    const CScrollerBar::CPartRect thumb = bar->partRect(CScrollerBar::kThumb);
    drag(bar, bar->lastClip.x - r.x + bar->lastClip.width / 2, thumb.y + thumb.h / 2, 0,
         end ? r.height + 20 : -(r.height + 20));
  }
  // Every list of every open window that scrolls, at its end and at its start.
  void scrollEveryList(const std::string& state) {
    // By name: a click may close a window (a menu) and the views with it.
    std::vector<std::string> names;
    for (CView* r : roots())
      for (CScrollerBar* bar : shownOf<CScrollerBar>(r)) {
        if (bar->ratio() < 1.0) names.push_back(text(bar->getFullName()));
      }
    for (const std::string& name : names) {
      auto* bar = dynamic_cast<CScrollerBar*>(editor->find(name));
      if (!bar) continue;
      scrollTo(bar, true);
      EXPECT_NEAR(bar->offset(), 1.0 - bar->ratio(), 1e-9) << name;
      check(state + ", " + name + " at its end");
      scrollTo(bar, false);
      EXPECT_NEAR(bar->offset(), 0.0, 1e-9) << name;
      check(state + ", " + name + " at its start");
    }
  }
  // A slider dragged to 0 %, 50 % and 100 %, then reset to its default by a double click
  // on its thumb.
  void moveSlider(CSimpleSlider* s, const std::string& state) {
    const std::string name = text(s->getFullName());
    ASSERT_NE(s->controller, nullptr) << name;
    auto value = [s] { return s->controller->getNormalizedValue(0); };
    // From the thumb's middle, where the last frame drew it.
    auto from = [&](double dx, const std::function<bool()>& done = {}) {
      frames(0.05);
      place(s);
      drag(s, s->thumbX(), s->thumbY(), dx, 0, done);
      frames(0.05);
    };
    // The value follows the pointer's travel, not its place: at a small UI scale the
    // slider is shorter than the travel from one end to the other, so the hand goes on
    // past the slider (and the window) until the value stops there, as a user's would.
    const double length = place(s).width;
    const double reach = 4 * (length + 20);
    for (const auto& [stop, dx] : {std::pair{0.0, -reach}, std::pair{0.5, reach}, std::pair{1.0, reach}}) {
      from(dx, [&, stop = stop] { return stop == 0.5 ? value() >= 0.5 : value() == stop; });
      EXPECT_NEAR(value(), stop, stop == 0.5 ? 0.05 : 1e-9) << name;
      EXPECT_NEAR(s->value, value(), 1e-9) << name << " does not show its value";
      check(state + ", " + name + " at " + std::to_string(int(stop * 100)) + " %");
    }
    frames(0.05);
    place(s);
    doubleClick(s, s->thumbX(), s->thumbY());
    frames(0.05);
  }
  // Every slider of every open window moved. A slider its window shows only for some
  // choices of a list (the colour editor's, for a colour that lets it change) is moved once
  // a click on a row of that window's lists shows it.
  void moveEverySlider(const std::string& state) {
    for (CView* r : roots()) {
      std::set<CSimpleSlider*> left;
      for (CSimpleSlider* s : viewsOf<CSimpleSlider>(r, false)) left.insert(s);
      auto moveShown = [&] {
        for (CSimpleSlider* s : shownOf<CSimpleSlider>(r))
          if (left.erase(s)) moveSlider(s, state);
      };
      moveShown();
      for (CTextView* list : shownOf<CTextView>(r)) {
        if (left.empty() || !list->getAttrBool("is-paragraph-selectable") || !list->getWrapper()) continue;
        for (int32_t row = 0; !left.empty() && row < list->getWrapper()->paragraphCount(); ++row) {
          clickRow(list, row);
          moveShown();
        }
      }
      for (CSimpleSlider* s : left) ADD_FAILURE() << text(s->getFullName()) << " never shown";
    }
  }
  // Every state of the windows open now: as they are, every list at its ends, every slider
  // at its stops.
  void walkOpen(const std::string& state) {
    check(state);
    scrollEveryList(state);
    moveEverySlider(state);
  }
  // Every window a control of root opens, by a click, kept open while the windows its own
  // controls open are walked, then closed; root's own states are walked first.
  void walkOpeners(CView* root, const std::string& state, int depth) {
    walkOpen(state);
    openKeyboards(root, state);
    if (depth > 4) return;
    std::vector<std::string> openers;
    for (CView* v : shownOf<CView>(root))
      if (opensAWindow(v)) openers.push_back(text(v->getFullName()));
    for (const std::string& path : openers) {
      auto* opener = dynamic_cast<CView*>(editor->find(path));
      if (!opener || !opener->getArea() || !opener->getArea()->isEffectivelyVisible || !opensAWindow(opener)) continue;
      const std::vector<CView*> before = roots();
      click(opener);
      std::vector<CView*> opened;
      for (CView* r : roots())
        if (std::find(before.begin(), before.end(), r) == before.end()) opened.push_back(r);
      if (opened.empty()) continue;
      ++windowsOpened;
      for (CView* w : opened) walkOpeners(w, state + " > " + path.substr(path.rfind('.') + 1), depth + 1);
      for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        const std::vector<CView*> now = roots();
        if (std::find(now.begin(), now.end(), *it) == now.end()) continue;
        sendEvent((*it)->getWindow(), "close-window");
        editor->settle(2);
      }
    }
  }


  // The Preset Manager as a user fills it: a user bank with a long name and 0, 1, 2 and
  // many presets of long names, then many banks; each state walked; then a bank file that
  // is none loaded, its message window walked over the manager.
  void walkPresetManager(CPresetManager* m) {
    CTextView* banks = m->bankList();
    CTextView* presets = m->presetList();
    ASSERT_TRUE(banks && presets);
    auto* addBank = dynamic_cast<CView*>(m->findObject(CString(".c.banks.buttons.add")));
    auto* addPreset = dynamic_cast<CView*>(m->findObject(CString(".c.presets.buttons.add")));
    ASSERT_TRUE(addBank && addPreset);
    auto add = [&](CView* button, CTextView* list, const std::u16string& name, bool paste = false) {
      click(button);
      place(list);
      editor->settle(2);
      auto* box = dynamic_cast<CTextView*>(list->findObject(CString(".temp-editbox.readout")));
      ASSERT_NE(box, nullptr) << "no name editor after Add";
      type(box, name, paste);
    };
    walkOpen("Preset Manager, no user bank");
    clickRow(banks, 1);
    walkOpen("Preset Manager, Factory ROM");
    add(addBank, banks, kLongBank);
    walkOpen("Preset Manager, a user bank with 0 presets");
    for (int n = 1; n <= kMany; ++n) {
      add(addPreset, presets, kLongPreset);
      ASSERT_EQ(m->userBanks()[m->userBanks().count() - 1]->count(), n);
      if (n == 1 || n == 2 || n == kMany) walkOpen("Preset Manager, a user bank with " + std::to_string(n) + " presets");
    }
    for (int n = 2; n <= kMany; ++n) add(addBank, banks, kLongBank);
    ASSERT_EQ(int(m->userBanks().count()), kMany);
    walkOpen("Preset Manager, " + std::to_string(kMany) + " user banks");

    // Every name of kNames, typed and pasted, for a new bank and a new preset in it: kept as
    // given and drawn whole by its list (every character one its font holds), or refused
    // with a word (a message window over the manager), never kept otherwise.
    for (const std::u16string& name : kNames)
      for (const bool paste : {false, true})
        for (const bool bank : {true, false}) {
          const std::string given = text(stringOf(name));
          SCOPED_TRACE(std::string(bank ? "bank" : "preset") + " name \"" + given + (paste ? "\" pasted" : "\" typed"));
          CTextView* list = bank ? banks : presets;
          add(bank ? addBank : addPreset, list, name, paste);
          const int32_t row = list->getWrapper()->selectedParagraph;
          ASSERT_GE(row, 0);
          const CString shown = list->getWrapper()->paragraph(row).text;
          const CFont* face = list->getWrapper()->faces[3];
          ASSERT_NE(face, nullptr);
          auto drawn = [&](uint32_t c) { return c < uint32_t(face->imageCount()) && face->getImage(int32_t(c)); };
          if (CView* message = popupOf(m, "ui:win-message")) {
            EXPECT_NE(text(shown), given) << "refused, yet kept";
            // The refusal names the first character the list cannot show.
            std::string code;
            for (uint32_t c : codePoints(name))
              if (code.empty() && !drawn(c)) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(c));
                code = buffer;
              }
            EXPECT_NE(text(message->getAttrString("title-message")).find(code), std::string::npos)
                << "the refusal does not name " << code << ": " << text(message->getAttrString("title-message"));
            walkOpen("Preset Manager, the name \"" + given + "\" refused");
            sendEvent(message->getWindow(), "close-window");
            editor->settle(2);
            continue;
          }
          EXPECT_EQ(text(shown), given) << "kept otherwise than given, without a word";
          for (uint32_t c : codePoints(name)) EXPECT_TRUE(drawn(c)) << "U+" << std::hex << c << " is kept but not drawn";
        }
    walkOpen("Preset Manager, names of every script");
    // The bank list at its end, where the names just given are, as a user reads them.
    auto* bankBar = dynamic_cast<CScrollerBar*>(banks->getScrollerBar());
    ASSERT_NE(bankBar, nullptr);
    scrollTo(bankBar, true);
    shoot(m, "layout-preset-manager-names");

    const CScratchFolder folder("zunlayout");
    ASSERT_TRUE(folder.made());
    {
      std::ofstream out(folder.file("not-a-bank.cbf"), std::ios::binary);
      out << "not a bank";
    }
    ASSERT_EQ(sendEvent(m, "perform-bank-load", {{"filename", "not-a-bank.cbf"}, {"path", folder.slashed().c_str()}}), "");
    editor->settle(2);
    ASSERT_NE(popupOf(m, "ui:win-message"), nullptr);
    walkOpen("Preset Manager, a bank file's failed load");
  }

  // Every field of the window that opens a virtual keyboard, clicked; each keyboard it
  // opens walked, then closed.
  void openKeyboards(CView* root, const std::string& state) {
    std::vector<std::string> fields;
    for (CTextView* f : shownOf<CTextView>(root))
      if (f->getAttrBool("is-virtual-keyboard-allowed")) fields.push_back(text(f->getFullName()));
    for (const std::string& path : fields) {
      auto* field = dynamic_cast<CView*>(editor->find(path));
      if (!field || !field->getArea() || !field->getArea()->isEffectivelyVisible) continue;
      const std::string tag = text(field->getAttrString("virtual-keyboard-tag"));
      click(field);
      CView* keyboard = popupOf(field, tag.c_str());
      if (!keyboard) continue;
      ++keyboardsOpened[CUIScale::read()];
      walkOpen(state + " > keyboard of " + path.substr(path.rfind('.', path.rfind('.') - 1) + 1));
      const std::vector<CView*> now = roots();
      if (std::find(now.begin(), now.end(), keyboard) == now.end()) continue;
      sendEvent(keyboard->getWindow(), "close-window");
      editor->settle(2);
    }
  }
  // The virtual keyboard's setting ticked or cleared in Settings by the pointer.
  void tickKeyboards(bool on) {
    auto* keyboards = dynamic_cast<CSharedAttribute*>(editor->find("ui.global-data.show-virtual-keyboard"));
    ASSERT_NE(keyboards, nullptr);
    auto isOn = [&] { return text(keyboards->getAttrString(keyboards->attributeName())) == "true"; };
    if (isOn() == on) return;
    closeAllButMain();
    auto* settings = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.settings"));
    ASSERT_NE(settings, nullptr);
    click(settings);
    CView* window = popupOf(settings, "ui:win-global-settings");
    ASSERT_NE(window, nullptr) << "Settings did not open";
    auto* box = dynamic_cast<CView*>(window->findObject(CString(".switches.left.show-virtual-keyboard.button")));
    ASSERT_NE(box, nullptr) << "Settings has no virtual keyboard check box";
    click(box);
    ASSERT_EQ(isOn(), on) << "the virtual keyboard check box did not act";
    closeAllButMain();
  }

  // The row-th scale of the Settings window's scale menu chosen by the pointer: Settings
  // opened from the main window, its scale drop-down clicked, the row clicked, Settings
  // closed; the editor then opened again, where the scale shows. The row's text, and how
  // many rows the menu holds.
  std::pair<std::string, int32_t> chooseScale(int32_t row) {
    closeAllButMain();
    auto* settings = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.settings"));
    EXPECT_NE(settings, nullptr);
    if (!settings) return {"", 0};
    click(settings);
    CView* window = popupOf(settings, "ui:win-global-settings");
    EXPECT_NE(window, nullptr) << "Settings did not open";
    if (!window) return {"", 0};
    auto* drop = dynamic_cast<CView*>(window->findObject(CString(".ui-scale.selector.button")));
    EXPECT_NE(drop, nullptr) << "Settings has no scale drop-down";
    if (!drop) return {"", 0};
    click(drop);
    CView* menu = popupOf(drop, "ui:window-app-popup-list");
    EXPECT_NE(menu, nullptr) << "the scale menu did not open";
    if (!menu) return {"", 0};
    auto* list = dynamic_cast<CTextView*>(menu->findObject(CString(".list")));
    EXPECT_TRUE(list && list->getWrapper());
    if (!list || !list->getWrapper()) return {"", 0};
    const int32_t count = list->getWrapper()->paragraphCount();
    const std::string title = text(list->getWrapper()->paragraph(std::min(row, count - 1)).text);
    clickRow(list, row);
    reopen();
    return {title, count};
  }

  // Every window the open windows' controls open that stays open beside the others (not
  // the menus, which close at the next click, nor the questions, which hold the pointer),
  // opened by clicks until no control opens another; then a menu over them all.
  void openEverything() {
    for (bool more = true; more;) {
      more = false;
      for (CView* r : roots())
        for (CView* v : shownOf<CView>(r)) {
          const std::string tag = opensWhat(v);
          if (tag.empty() || tag == "ui:window-app-popup-list" || tag == "ui:win-confirmation" || popupOf(v, tag.c_str()))
            continue;
          const size_t before = roots().size();
          click(v);
          if (roots().size() > before) {
            more = true;
            ++windowsOpened;
            break;
          }
        }
    }
    auto* algorithm = dynamic_cast<CView*>(editor->find("ui.main-window.settings.algorithm.object0.list"));
    ASSERT_NE(algorithm, nullptr);
    click(algorithm);
    ASSERT_NE(popupOf(algorithm, "ui:window-app-popup-list"), nullptr);
    std::string open;
    for (CView* r : roots()) open += " \"" + text(r->getAttrString("title")) + "\"";
    check("every window open together:" + open);
    // The menu closes by a click on its drop-down; the rest stay for their lists and sliders.
    click(algorithm);
    ASSERT_EQ(popupOf(algorithm, "ui:window-app-popup-list"), nullptr);
  }

  // A window painted on screens of backing scales 1 and 2 at the UI scale it has, against
  // its references in data/ (NAME-scale1.png, NAME-scale2.png) within 1 per channel.
  void shoot(CView* root, const std::string& name) {
    for (int backing : {1, 2}) {
      SCOPED_TRACE(name + " at backing scale " + std::to_string(backing));
      // A first frame: what its paint preparation found reaches the layout in the next.
      for (int frame = 0; frame < 2; ++frame) {
        layoutAt(root, backing);
        paintCells(root, 0, 0);
      }
      NSView* view = copyCells(root, backing);
      ASSERT_NE(view, nullptr);
      const std::string stem = name + "-scale" + std::to_string(backing);
      const std::string reference = std::string(ZUN_EDITOR_TEST_DATA) + "/" + stem + ".png";
      EXPECT_EQ(compareToReference(pictureOf(view), view, reference, 1, stem + "_err.png"), "");
      objc_release(view);
    }
    layoutAt(root, 1);
  }

  struct Found {
    std::string example;
    int count;
  };
  EditorLoop loop;
  // The editor as the host opened it last: a scale chosen in Settings shows when it opens again.
  std::unique_ptr<ProductEditor> editor;
  NSWindow* host = nullptr;
  bool ownClock = false;
  CView* main = nullptr;
  std::map<std::string, Found> faults;
  // The Preset Manager opened from the main window's header.
  CPresetManager* openManager() {
    closeAllButMain();
    auto* presets = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.presets"));
    EXPECT_NE(presets, nullptr);
    if (!presets) return nullptr;
    click(presets);
    return dynamic_cast<CPresetManager*>(popupOf(presets, "ui:win-preset-manager"));
  }
  // The user banks go again, as a user deletes them, for the tests after this one.
  void deleteUserBanks() {
    CPresetManager* manager = openManager();
    ASSERT_NE(manager, nullptr);
    CTextView* banks = manager->bankList();
    auto* remove = dynamic_cast<CView*>(manager->findObject(CString(".c.banks.buttons.delete")));
    ASSERT_TRUE(banks && remove);
    while (!manager->userBanks().isEmpty()) {
      const int32_t left = manager->userBanks().count();
      clickRow(banks, 2);
      click(remove);
      CView* question = popupOf(remove, "ui:win-confirmation");
      ASSERT_NE(question, nullptr);
      click(dynamic_cast<CView*>(question->findObject(CString(".buttons.confirm"))));
      ASSERT_EQ(manager->userBanks().count(), left - 1);
    }
    // The manager keeps the chosen bank for the next window: the first, as it opened.
    clickRow(banks, 0);
  }
  // The faults found, each with the first state it showed in.
  void expectNoFaults() {
    std::string report;
    for (const auto& [key, found] : faults)
      report += found.example + " [in " + std::to_string(found.count) + " checks]\n";
    std::printf("%d states, %d windows opened by a click\n", states, windowsOpened);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << report;
  }

  int states = 0;
  int windowsOpened = 0;
  std::map<double, int> keyboardsOpened;  // by UI scale
  // The settings the walk changes, as they were: the tests after it expect them so.
  std::vector<std::pair<std::string, std::string>> settingsWere;
};


// The walk: each algorithm chosen from its drop-down; every window a control opens, from
// the main window down (menus, the Preset Manager, Settings, UI Color Editor and its colour
// list, UI Color Presets, the routing presets, the confirmations), each with its lists at
// both ends and its sliders at their stops, its openers kept open; the Preset Manager
// filled as a user fills it, with its message window. Every fault is printed with the
// first state that shows it.
TEST_F(AUEditorLayout, EveryWindowIsWholeInEveryStateAUserBringsItTo) {
  auto* algorithm = dynamic_cast<CView*>(editor->find("ui.main-window.settings.algorithm.object0.list"));
  ASSERT_NE(algorithm, nullptr);
  const float firstAlgorithm = loop.hostParam(kAlgorithmId);
  for (int32_t row = 0;; ++row) {
    click(algorithm);
    CView* menu = popupOf(algorithm, "ui:window-app-popup-list");
    ASSERT_NE(menu, nullptr);
    auto* list = dynamic_cast<CTextView*>(menu->findObject(CString(".list")));
    ASSERT_TRUE(list && list->getWrapper());
    const int32_t count = list->getWrapper()->paragraphCount();
    clickRow(list, row);
    check("algorithm " + std::to_string(row));
    if (row + 1 >= count) break;
  }
  ASSERT_EQ(AudioUnitSetParameter(loop.unit, kAlgorithmId, kAudioUnitScope_Global, 0, firstAlgorithm, 0), noErr);
  editor->settle(4);

  // The rule sees a view its parent pushes wholly out, at both backing scales: the colour
  // scheme's row moved past the bottom of the settings panel, then back.
  auto* row = dynamic_cast<CView*>(editor->find("ui.main-window.settings.looks-row"));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(takeMessage(row->setAttr(CString("outer-border"), CString("T400"), true)), "");
  for (int backing : {1, 2}) {
    const std::vector<std::string> found = layoutFaults(main, backing);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::string& f) {
      return f.rfind("ui.main-window.settings.looks-row: pushed wholly out", 0) == 0;
    })) << "a row pushed out of its panel is not seen at backing scale " << backing;
  }
  ASSERT_EQ(takeMessage(row->setAttr(CString("outer-border"), CString("0"), true)), "");
  check("the colour scheme's row back in its panel");

  walkOpeners(main, "main window", 0);

  auto* presets = dynamic_cast<CView*>(editor->find("ui.main-window.header.windows.presets"));
  ASSERT_NE(presets, nullptr);
  click(presets);
  auto* manager = dynamic_cast<CPresetManager*>(popupOf(presets, "ui:win-preset-manager"));
  ASSERT_NE(manager, nullptr);
  walkPresetManager(manager);

  openEverything();
  walkOpen("every window open together");

  ASSERT_NO_FATAL_FAILURE(deleteUserBanks());
  expectNoFaults();
}

// The walk at every UI scale the Settings window offers but 100 % (walked above), each
// chosen from its menu and shown when the editor opens again, with the banks and presets a
// user makes in the Preset Manager and the virtual keyboard on; then 100 % again.
TEST_F(AUEditorLayout, EveryWindowIsWholeAtEveryUIScaleTheSettingsOffer) {
  CPresetManager* manager = openManager();
  ASSERT_NE(manager, nullptr);
  walkPresetManager(manager);
  closeAllButMain();

  // With the virtual keyboard on, as a user who wants it sets it: every field that opens
  // it opens it at every scale.
  ASSERT_NO_FATAL_FAILURE(tickKeyboards(true));
  std::string unscaled;
  for (int32_t row = 0, count = 1; row < count; ++row) {
    const auto [title, rows] = chooseScale(row);
    ASSERT_GT(rows, 0);
    count = rows;
    if (CUIScale::read() == 1.0) {
      unscaled = unscaled.empty() ? std::to_string(row) : unscaled;
      continue;
    }
    EXPECT_NEAR(place(main).width, std::round(530 * CUIScale::read()), 0.5) << title << " not shown";
    if (title == "90%" || title == "175%") shoot(main, "layout-main-ui" + title.substr(0, title.size() - 1));
    walkOpeners(main, "UI scale " + title, 0);
    EXPECT_GT(keyboardsOpened[CUIScale::read()], 0) << "no virtual keyboard opened at " << title;
  }
  ASSERT_FALSE(unscaled.empty()) << "the scale menu offers no 100 %";
  chooseScale(std::stoi(unscaled));
  ASSERT_EQ(CUIScale::read(), 1.0);

  ASSERT_NO_FATAL_FAILURE(deleteUserBanks());
  expectNoFaults();
}

}  // namespace editor_layout_test
}  // namespace zun
