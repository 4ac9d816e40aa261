// The product's editor, opened through property 31's view class the way a host opens it,
// changes what the real component renders: a synthetic drag on the transient-gain knob of
// the product's description moves the host parameter, adds one undo entry and raises the
// attack of the rendered drum loop; undo through a history control brings parameter and
// render back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CGlobalSettings.h"
#include "CHistory.h"
#include "CKnob.h"
#include "CRunLoop.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "support/AUEditorLoopSupport.h"
#include "support/AUTransportSupport.h"
#include "support/EditorLoop.h"
#include "support/ViewPaintSupport.h"

namespace zun {
// Named for the file: the helpers of the sources built with it in one unit stay apart.
namespace editor_render_test {

using namespace test;

constexpr const char* kKnob = "ui.main-window.knob-panel.row2.surgewind.knob-base";
// One point of drag at the description's drag precision 0.8: 0.05 x 0.02^0.8 normalised.
const double kStep = 0.05 * std::pow(0.02, 0.8);
// Frames of one drum period (0.25 s at 48 kHz); a hit starts each period.
constexpr int64_t kPeriod = 12000;

// The attack of the hit starting at frame onset: the peak of its first 10 ms against the
// RMS of 100 .. 200 ms after the onset.
double attackOf(const std::vector<float>& out, int64_t onset) {
  double peak = 0, sum = 0;
  for (int64_t i = onset; i < onset + 480; ++i) peak = std::max(peak, double(std::fabs(out[size_t(i)])));
  for (int64_t i = onset + 4800; i < onset + 9600; ++i) sum += double(out[size_t(i)]) * out[size_t(i)];
  return peak / std::sqrt(sum / 4800.0);
}

// The RMS difference of two hits (one drum period each from their onsets), in dB below
// the RMS of the first.
double differenceDb(const std::vector<float>& out, int64_t a, int64_t b) {
  double diff = 0, ref = 0;
  for (int64_t i = 0; i < kPeriod; ++i) {
    const double x = out[size_t(a + i)], y = out[size_t(b + i)];
    diff += (x - y) * (x - y);
    ref += x * x;
  }
  return 10.0 * std::log10((diff + 1e-30) / ref);
}

// The product's editor on an instance fed a drum-like input, keeping what it renders.
struct RenderRig {
  RenderRig() {
    loop.captured = &out;
    useInput(loop, drums);
  }
  bool open() {
    if (!loop.ready || loop.status != noErr || !editor.opened) return false;
    root = editor.root;
    connector = editor.connector;
    client = dynamic_cast<CAudioInterfaceClient*>(root->findObject(CString("ui.interface-client")));
    return connector && client;
  }

  EditorLoop loop;
  std::vector<float> out;
  ProductEditor editor{loop};
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;

  // Render blocks, each with a poll of the product editor's connection.
  void render(int blocks) {
    for (int i = 0; i < blocks; ++i) {
      EXPECT_EQ(loop.cycle(), "");
      EXPECT_EQ(takeMessage(connector->onTimer()), "");
      CRunLoop::current()->runPending();
    }
  }
  // Renders up to the start of the next drum period and returns that frame.
  int64_t toNextHit() {
    const int64_t frames = int64_t(out.size());
    const int64_t next = (frames / kPeriod + 1) * kPeriod;
    while (int64_t(out.size()) < next) render(1);
    return next;
  }
  // Renders a settling period and then one measured period; the measured hit's onset.
  int64_t measuredHit() {
    toNextHit();
    render(int(kPeriod / kSlice) + 1);
    const int64_t onset = toNextHit();
    render(int(kPeriod / kSlice) + 1);
    return onset;
  }
  std::vector<std::string> undoLabels() {
    client->requestUndoHistory();
    render(1);
    std::vector<std::string> labels;
    for (int32_t i = 0; i < client->undoLabels().count(); ++i) labels.push_back(test::str(client->undoLabels().at(i)));
    return labels;
  }
};

TEST(AUEditorRender, AKnobDragOfTheProductEditorRaisesTheAttackAndUndoRestoresIt) {
  ASSERT_NE(registered(), nullptr);
  RenderRig e;
  ASSERT_TRUE(e.open());
  auto* knob = dynamic_cast<CKnob*>(e.root->findObject(CString(kKnob)));
  ASSERT_NE(knob, nullptr);
  auto* data = dynamic_cast<CWindowSharedData*>(e.root->findObject(CString("ui.window-shared-data")));
  ASSERT_NE(data, nullptr);
  auto* main = dynamic_cast<CView*>(e.root->findObject(CString("ui.main-window")));
  ASSERT_NE(main, nullptr);
  // The settings take the stored drag precision (0.8) from the description.
  auto* settings = dynamic_cast<CGlobalSettings*>(e.root->findObject(CString("ui.global-settings")));
  ASSERT_NE(settings, nullptr);
  EXPECT_NEAR(settings->dragFactor, kStep, 1e-12);
  layoutWindow(main, 1.0);
  e.render(4);
  ASSERT_TRUE(knob->uiParam && knob->uiParam->isActive());

  // The undo history control of the main window's header.
  auto* history = dynamic_cast<CHistory*>(e.root->findObject(CString("ui.main-window.header.history")));
  ASSERT_NE(history, nullptr);

  const float before = e.loop.hostParam(kWindHostId);
  const int64_t hitBefore = e.measuredHit();
  const double attackBefore = attackOf(e.out, hitBefore);
  const std::vector<std::string> labelsBefore = e.undoLabels();

  // Press on the knob's centre, 100 one-point moves upwards, release.
  const CViewRect r = knob->getArea()->totalRect;
  const double cx = r.width / 2, cy = r.height / 2;
  auto run = [&](const char* name, double pointerY, double y) {
    return test::pointerEvent(data, knob, name, r.x + cx, pointerY, cx, y);
  };
  const double y0 = r.y + cy;
  ASSERT_EQ(run("mouse-press", y0, cy), "");
  for (int step = 1; step <= 100; ++step) ASSERT_EQ(run("mouse-move", y0 - step, cy - step), "");
  ASSERT_EQ(run("mouse-release", y0 - 100, cy - 100), "");
  e.render(3);
  const float dragged = e.loop.hostParam(kWindHostId);
  EXPECT_NEAR(dragged - before, 100 * kStep, 1e-5);
  EXPECT_NEAR(100 * kStep, 0.21867, 1e-5);

  const std::vector<std::string> labels = e.undoLabels();
  ASSERT_EQ(labels.size(), labelsBefore.size() + 1);
  EXPECT_EQ(labels.back().rfind("Transient gain change", 0), 0u) << labels.back();

  const int64_t hitDragged = e.measuredHit();
  const double attackDragged = attackOf(e.out, hitDragged);
  // About +7.9 dB of transient gain: the attack rises clearly.
  EXPECT_GT(attackDragged, attackBefore * 1.25) << attackBefore << " -> " << attackDragged;

  // Undo through the history control: the parameter and the render come back.
  ASSERT_FALSE(history->undoButton()->getAttrBool("is-disabled"));
  CAttrMap none;
  ASSERT_EQ(takeMessage(history->runEvent(CString("undo-clicked"), none)), "");
  e.render(3);
  EXPECT_NEAR(e.loop.hostParam(kWindHostId), before, 1e-6);
  const int64_t hitUndone = e.measuredHit();
  EXPECT_NEAR(attackOf(e.out, hitUndone), attackBefore, 1e-4 * attackBefore);
  // The hit rendered after the undo is the hit rendered before the drag, to the float
  // noise floor (-100 dB); the dragged one is far from it.
  EXPECT_LT(differenceDb(e.out, hitBefore, hitUndone), -100.0);
  EXPECT_GT(differenceDb(e.out, hitBefore, hitDragged), -20.0);
}

}  // namespace editor_render_test
}  // namespace zun
