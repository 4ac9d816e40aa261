// The text controls end to end in one headless window over the loopback instance, driven
// only by synthetic platform input (TextControlsWindow.xml): a captioned frame with a
// readout and an edit box on the transient gain, a second edit box in the same tab ring,
// the channel-group selector and the scale selector. A click and typed "6" + Return in
// the edit box reach the audio side as one titled undo entry and the readout shows the new
// text; Tab walks the ring through the window; choosing the second group moves the group
// selector and its hint, and the readout and edit box then show and write the second
// group's gain. The same editor's second window holds the colour picker, driven by the
// mouse in that window.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CAudioParamDef.h"
#include "CCaption.h"
#include "CColorPicker.h"
#include "EditorInput.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CReadOut.h"
#include "CReadOutAlt.h"
#include "CRunLoop.h"
#include "CSelectorGroupMinimal.h"
#include "CSelectorScale.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CUpdateTimerGroup.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "palette/PaletteSupport.h"
#include "support/TextControlsFixture.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace text_controls_window_test {

using test::takeMessage;
using test::text;

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";
// Platform key codes of Tab and Return.
constexpr uint16_t kTabKey = 48, kReturnKey = 36;

struct TextWindow {
  TextWindow() {
    NSScreen::standInReset();
    NSInputStandIn::reset();
    SetMainEventLoop(CRunLoop::current());
    for (const char* name : {"modSurgewinder.surgewind", "io-params.grouping", "io-params.group-names",
                             "io-params.in-channel-names", "io-params.in-routing"}) {
      auto* def = dynamic_cast<CAudioParamDef*>(
          CObject::sharedObject()->findObject(CString("audio.modMain.") + name));
      EXPECT_NE(def, nullptr) << name;
      if (def) in.collector->acquireParam(CString("plugin.modMain.") + name)->setDef(&def->info(), nullptr, nullptr);
    }
    EXPECT_EQ(in.poll(), "");
    ui = in.client->getParent();
    CError::free(in.editorRoot->setAttrDouble(CString("VisualScale"), 1.0, false));
    test::loadControlTemplates(in.editorRoot);
    test::loadTextControlTemplates(in.editorRoot);
    CObject* palette = test::addPalette(ui, {"Panel", "Button", "Text"});
    // The picker's colour: its tone editable.
    accent = dynamic_cast<CDynamicColor*>(test::makeChild(
        palette, "ui:dynamic-color", "Accent",
        {{"palette", "ui.palette"}, {"tone", "2a2a2a"}, {"brightness", "0"}, {"contrast", "0.5"}, {"opacity", "1"},
         {"gradient-size", "1"}, {"editable-features", "t"}}));
    if (CError* e = ui->loadXMLData(CString("TextControlsWindow.xml"), false)) ADD_FAILURE() << takeMessage(e);
    EXPECT_EQ(in.poll(), "");
    fill("groups", {"Main;1", "Side;2"});
    fill("main.scale.ui-scale-titles", {"100%;1.0", "150%;1.5"});
    fill("picker-colors", {"Panel;Panel", "Accent;Accent"});
    data = dynamic_cast<CWindowSharedData*>(ui->findObject(CString(".window-shared-data")));
    window = dynamic_cast<CWindowRenderer*>(ui->findObject(CString(".main.window")));
    native = window ? window->nativeWindow() : nullptr;
    caption = at<CCaption>("main.caption");
    readout = at<CReadOut>("main.frame.readout");
    edit = at<CReadOutAlt>("main.frame.edit");
    note = at<CReadOutAlt>("main.frame.note");
    groups = at<CSelectorGroupMinimal>("main.groups");
    groupSelector = at<CParamGroupSelector>("group-selector");
    scale = at<CSelectorScale>("main.scale");
    picker = at<CColorPicker>("picker-window.picker");
    pickerWindow = dynamic_cast<CWindowRenderer*>(ui->findObject(CString(".picker-window.window")));
    tick();
    if (native) NSInputStandIn::enter(native);
  }
  ~TextWindow() {
    in.editorRoot->destroy();
    in.editorRoot = poolNew<CObject>(poolNew<CNotifyServer>());
    CRunLoop::current()->runPending();
    SetMainEventLoop(nullptr);
    NSInputStandIn::reset();
  }
  template <typename T>
  T* at(const char* path) {
    T* o = dynamic_cast<T*>(ui->findObject(CString(".") + path));
    if (!o) ADD_FAILURE() << "no " << path;
    return o;
  }
  void fill(const char* path, std::initializer_list<const char*> entries) {
    auto* list = at<CValueList>(path);
    CStringList v;
    for (const char* s : entries) v.add(CString(s));
    if (list) {
      EXPECT_EQ(takeMessage(list->setValues(v)), "") << path;
    }
  }
  // The update timers fire, then the run loop's pending work and the audio side's replies.
  void tick(int frames = 2) {
    test::tickTimerGroups(data, frames);
    CRunLoop::current()->runPending();
    EXPECT_EQ(in.poll(), "");
  }
  // A click in the middle of a view (window points at backing scale 1).
  void click(CView* v) {
    const CViewRect& r = v->lastTotal;
    test::clickAt(native, r.x + r.width / 2, r.y + r.height / 2);
  }
  void key(uint16_t code, const std::u16string& chars, NSEventModifierFlags flags = 0) {
    test::typeKey(native, code, chars, flags);
  }
  std::string focused() const { return text(data->keyFocusViewPath); }
  int32_t undoCount() const { return in.client->undoLabels().count(); }
  std::string lastUndo() const {
    const CStringList& labels = in.client->undoLabels();
    return labels.count() ? text(labels.at(labels.count() - 1)) : std::string();
  }
  std::string title(CObject* o) const { return text(o->getAttrString("title")); }

  test::LoopInstance in{"interface-client"};
  CObject* ui = nullptr;
  CWindowSharedData* data = nullptr;
  CWindowRenderer* window = nullptr;
  NSWindow* native = nullptr;
  CCaption* caption = nullptr;
  CReadOut* readout = nullptr;
  CReadOutAlt* edit = nullptr;
  CReadOutAlt* note = nullptr;
  CSelectorGroupMinimal* groups = nullptr;
  CParamGroupSelector* groupSelector = nullptr;
  CSelectorScale* scale = nullptr;
  CDynamicColor* accent = nullptr;
  CColorPicker* picker = nullptr;
  CWindowRenderer* pickerWindow = nullptr;
};

TEST(TextControlsWindow, TypedValueTabRingAndGroupChoiceOverTheLoopback) {
  TextWindow w;
  ASSERT_NE(w.native, nullptr);
  ASSERT_TRUE(w.readout && w.edit && w.note && w.groups && w.groupSelector && w.scale && w.caption);
  // The scene as opened: both value controls show the first group's default gain.
  EXPECT_EQ(w.title(w.caption), "Wind");
  EXPECT_EQ(w.title(w.readout), "6.0");
  EXPECT_EQ(text(w.edit->text), "6.0");
  EXPECT_FALSE(w.edit->isDisabled());
  EXPECT_EQ(text(w.groups->getAttrString("hint")), "Channels: L, R");
  EXPECT_EQ(w.title(w.scale->findObject(CString(".button"))), "100%");
  ASSERT_GT(w.edit->lastTotal.width, 0.0);

  const int32_t before = w.undoCount();
  // A click gives the edit box the key focus; Tab from it walks the ring and back.
  w.click(w.edit);
  EXPECT_EQ(w.focused(), text(w.edit->getFullName()));
  struct Step {
    NSEventModifierFlags flags;
    CReadOutAlt* to;
  } steps[] = {{0, w.note}, {0, w.edit}, {NSEventModifierFlagShift, w.note}, {NSEventModifierFlagShift, w.edit}};
  for (const Step& s : steps) {
    w.key(kTabKey, u"\t", s.flags);
    w.tick(1);
    EXPECT_EQ(w.focused(), text(s.to->getFullName())) << (s.flags ? "Shift+Tab" : "Tab");
    // Focus by Tab selects the whole text.
    EXPECT_EQ(s.to->selectionAnchor, 0);
    EXPECT_EQ(s.to->selectionEnd, s.to->text.length());
  }
  // Return ends the edit; tabbing through the ring and back wrote nothing.
  w.key(kReturnKey, u"\r");
  w.tick();
  EXPECT_EQ(w.focused(), "");
  EXPECT_EQ(w.undoCount(), before);
  EXPECT_NEAR(w.in.value(kWind), std::pow(10.0, 6.0 / 20.0), 1e-12);

  // A click selects the whole text (the box selects all on focus), the typed text replaces
  // it and Return commits it: one entry on the audio side, titled by the parameter's name,
  // and both controls show the value that came back. The first group's gain starts at 6 dB,
  // so "6" is typed after another value.
  ASSERT_NE(w.edit->param, nullptr);
  const std::string entry = text(w.edit->param->bridge()->info()->shownName()) + " change (1)";
  auto enter = [&](const std::u16string& typed) {
    w.click(w.edit);
    EXPECT_EQ(w.focused(), text(w.edit->getFullName()));
    for (char16_t c : typed) w.key(0, std::u16string(1, c));
    w.key(kReturnKey, u"\r");
    w.tick();
  };
  struct Entry {
    std::u16string typed;
    int32_t group;
    double dB;
    const char* shown;
  } entries[] = {{u"0", 0, 0.0, "0.0"}, {u"6", 0, 6.0, "6.0"}};
  int32_t count = before;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.shown);
    enter(e.typed);
    EXPECT_EQ(w.undoCount(), ++count);
    EXPECT_EQ(w.lastUndo(), entry);
    EXPECT_NEAR(w.in.value(kWind, e.group), std::pow(10.0, e.dB / 20.0), 1e-12);
    EXPECT_EQ(w.title(w.readout), e.shown);
    EXPECT_EQ(text(w.edit->text), e.shown);
  }
  // The shown text again writes nothing.
  enter(u"6.0");
  EXPECT_EQ(w.undoCount(), count);

  // The second group chosen in the drop-down: the group selector follows, and the value
  // controls show and write the second group's gain, leaving the first group's alone.
  // (The drop-down's list hands its pick to the selector as "popup-result".)
  auto choose = [&](int32_t index, const char* entry) {
    CAttrMap choice;
    choice.findOrInsert(CString("index"))->value.setInt(index);
    choice.findOrInsert(CString("object-value-string"))->value.setLiteralString(CString(entry));
    EXPECT_EQ(takeMessage(w.groups->runEvent(CString("popup-result"), choice)), "");
    w.tick();
  };
  choose(1, "Side;2");
  EXPECT_EQ(w.groupSelector->getGroupIndex(), 1);
  // No input is routed into the second group's channels.
  EXPECT_EQ(text(w.groups->getAttrString("hint")), "Channels: N/A");
  enter(u"0");
  enter(u"-3");
  EXPECT_EQ(w.undoCount(), count + 2);
  EXPECT_NEAR(w.in.value(kWind, 1), std::pow(10.0, -3.0 / 20.0), 1e-12);
  EXPECT_NEAR(w.in.value(kWind, 0), std::pow(10.0, 6.0 / 20.0), 1e-12);
  EXPECT_EQ(w.title(w.readout), "-3.0");
  // Back to the first group: its value is shown again.
  choose(0, "Main;1");
  EXPECT_EQ(w.groupSelector->getGroupIndex(), 0);
  EXPECT_EQ(text(w.groups->getAttrString("hint")), "Channels: L, R");
  EXPECT_EQ(w.title(w.readout), "6.0");
  EXPECT_EQ(text(w.edit->text), "6.0");
}

// The picker's own window of the same editor: a click on a row of its list chooses the
// colour (one without an editable tone takes no press); a press on the strip sets the
// hue and a drag on the square saturation and value, and the update timer writes the
// tone into the palette's colour and the picker's readout.
TEST(TextControlsWindow, PickerWindowWritesTheToneUnderTheMouse) {
  TextWindow w;
  ASSERT_TRUE(w.picker && w.pickerWindow && w.accent);
  NSWindow* native = w.pickerWindow->nativeWindow();
  ASSERT_NE(native, nullptr);
  ASSERT_NE(native, w.native);
  NSInputStandIn::enter(native);
  auto* list = dynamic_cast<CTextView*>(w.picker->findObject(CString(".list")));
  auto* readout = dynamic_cast<CReadOut*>(w.picker->findObject(CString(".readout")));
  auto* grad = dynamic_cast<CView*>(w.picker->findObject(CString(".grad")));
  auto* spec = dynamic_cast<CView*>(w.picker->findObject(CString(".spec")));
  ASSERT_TRUE(list && readout && grad && spec);
  ASSERT_EQ(grad->lastTotal.width, 256.0);
  ASSERT_EQ(spec->lastTotal.height, 256.0);
  auto press = [&](double x, double y) {
    NSInputStandIn::move(native, x, y, 0);
    NSInputStandIn::press(native, x, y, 0, 0);
  };
  // A click on a row of the list chooses that colour.
  auto choose = [&](int32_t row) {
    CTextWrapper* rows = list->getWrapper();
    ASSERT_GT(rows->paragraphCount(), row);
    const double x = list->lastTotal.x + 10;
    const double y = list->lastTotal.y + rows->paragraph(row).top + rows->paragraph(row).height / 2;
    press(x, y);
    NSInputStandIn::release(native, x, y, 0, 0);
    w.tick(1);
  };
  choose(1);
  ASSERT_EQ(w.picker->selectedColor.resolve(), w.accent);
  EXPECT_EQ(w.title(readout), "2a2a2a");

  // Hue 1 - y / 256 on the strip; on the square saturation x / 256 and value 1 - y / 256.
  enum Action { kPress, kMove, kRelease };
  struct Step {
    const char* name;
    Action action;
    const CView* field;
    double x, y;  // from the field's top left, in points
    const char* hex;
  } steps[] = {
      {"strip a third of the way down: blue hue", kPress, spec, 5, 256.0 / 3, nullptr},
      {"strip released", kRelease, spec, 5, 256.0 / 3, nullptr},
      {"square top right: the pure hue", kPress, grad, 255.9, 0, "0000ff"},
      {"dragged half way down", kMove, grad, 255.9, 128, "000080"},
      {"dragged to the top left: white", kMove, grad, 0, 0, "ffffff"},
      {"dragged outside the bottom keeps to black", kMove, grad, 100, 400, "000000"},
      {"dragged back to the top right", kMove, grad, 255.9, 0, "0000ff"},
      {"released", kRelease, grad, 255.9, 0, "0000ff"},
      {"a move after the release writes nothing", kMove, grad, 0, 0, "0000ff"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const double x = s.field->lastTotal.x + s.x, y = s.field->lastTotal.y + s.y;
    if (s.action == kPress)
      press(x, y);
    else if (s.action == kMove)
      NSInputStandIn::move(native, x, y, 0);
    else
      NSInputStandIn::release(native, x, y, 0, 0);
    w.tick(1);
    if (!s.hex) continue;
    EXPECT_EQ(text(w.accent->getAttrString("tone")), s.hex);
    EXPECT_EQ(w.title(readout), s.hex);
  }
  // "Panel" has no editable tone: a press on the square neither drags nor writes.
  choose(0);
  auto* panel = dynamic_cast<CDynamicColor*>(w.ui->findObject(CString(".palette.Panel")));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(w.picker->selectedColor.resolve(), panel);
  const std::string panelTone = text(panel->getAttrString("tone"));
  const double x = grad->lastTotal.x + 100, y = grad->lastTotal.y + 100;
  press(x, y);
  w.tick(1);
  EXPECT_FALSE(w.picker->isDraggingGrad);
  NSInputStandIn::release(native, x, y, 0, 0);
  w.tick(1);
  EXPECT_EQ(text(panel->getAttrString("tone")), panelTone);
  EXPECT_EQ(text(w.accent->getAttrString("tone")), "0000ff");
  // The main window and the audio side saw none of it.
  EXPECT_EQ(w.focused(), "");
  EXPECT_NEAR(w.in.value(kWind), std::pow(10.0, 6.0 / 20.0), 1e-12);
}

}  // namespace text_controls_window_test
}  // namespace zun
