// The history buttons, the instance selector (arrows round the program readout) and the
// quick selector painted headless at scales 1 and 2 in the state the audio side last
// reported: four history entries at position 3 (undo and select usable, redo disabled in
// its disabled colour) and the program "reg:Punch". Chosen pixels are checked against the
// palette shades (button faces: exact), the readout's text against its backdrop, the same
// pixels with and without paint workers, and the whole picture against the reference PNGs
// kept in data/ (preset-controls-scale1.png, -scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CDynamicPalette.h"
#include "CHistory.h"
#include "CInstancePresetSelector.h"
#include "CQuickPresetSelector.h"
#include "CReadOut.h"
#include "support/ControlsTestSupport.h"
#include "support/InterfaceTestSupport.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using test::CControlTree;

struct Scene {
  Scene(double scale, int workers) : tree({{"width", "180"}, {"height", "40"}}) {
    test::ensureInterfaceTypes();
    // The editor's client, joined to an audio end that records its requests.
    auto* base = dynamic_cast<CParamInterfaceLoopbackBase*>(
        CControlTree::make(tree.root, "itest:loopback-base", "base-connector", {}));
    auto* audio = dynamic_cast<test::RequestRecorder*>(CControlTree::make(tree.root, "itest:request-recorder", "audio", {}));
    base->setBase(audio);
    connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
        CControlTree::make(tree.ui, "itest:loopback-client", "connector", {}));
    connector->connect(base);
    client = dynamic_cast<CAudioInterfaceClient*>(
        CControlTree::make(tree.ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
    this->base = base;

    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    CObject* row = tree.make(tree.main, "ui:view", "row", {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}});
    auto button = [&](CObject* parent, const char* type, const char* name, const char* width) {
      CObject* b = tree.make(parent, type, name,
                             {{"placement", "left"}, {"width", width}, {"height", "full-simple"}, {"outer-border", "2"},
                              {"color", "Button"}, {"disabled-color", "Shadow"}, {"has-borders", "true"},
                              {"has-center", "true"}});
      tree.giveImages(static_cast<CView*>(b), test::makeFrameSet(3, 3));
      return b;
    };
    history = dynamic_cast<CHistory*>(tree.make(
        row, "ui:history", "history",
        {{"placement", "left"}, {"width", "60"}, {"height", "full-simple"}, {"interface-client", "ui.client"},
         {"is-log-enabled", "true"}},
        [&](CObject* h) {
          tree.make(h, "ui:value-list-manual", "history-list", {{"mode", "manual"}});
          for (const char* name : {"button-undo", "button-redo", "button-select"}) button(h, "ui:button-base", name, "20");
        }));
    instance = dynamic_cast<CInstancePresetSelector*>(tree.make(
        row, "ui:instance-preset-selector", "presets",
        {{"placement", "left"}, {"width", "120"}, {"height", "full-simple"}, {"interface-client", "ui.client"},
         {"param-registry", "plugin.param-registry"}, {"preset-name-readout", ".preset-name.readout"}},
        [&](CObject* s) {
          button(s, "ui:button-base", "prev", "20");
          CObject* frame = tree.make(s, "ui:color-fill", "preset-name",
                                     {{"placement", "left"}, {"width", "80"}, {"height", "full-simple"}, {"color", "Selection"}});
          readout = dynamic_cast<CReadOut*>(tree.make(
              frame, "ui:readout", "readout",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"},
               {"font-name", "shared::font.base"}, {"text-color", "/Shadow"}, {"inner-border", "l4 t3"},
               {"is-read-only", "true"}}));
          button(s, "ui:button-base", "next", "20");
        }));
    CObject* row2 = tree.make(tree.main, "ui:view", "row2", {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}});
    quick = dynamic_cast<CQuickPresetSelector*>(button(row2, "ui:quick-preset-selector", "quick", "100"));

    // The audio side's state: four history entries at 3, the program "reg:Punch".
    deliver(test::Bytes()
                .str("update-undo-history")
                .u32(3)
                .u32(4)
                .str("Undo history start")
                .str("Gain change")
                .str("Gain change")
                .str("Preset"));
    deliver(test::Bytes()
                .str("update-registry")
                .u32(instance->listenId())
                .u32(0)
                .str("reg")
                .u32(1)
                .u32(2)
                .str("reg:Init")
                .str("reg:Punch"));
    tree.layoutAt(scale);
    test::paintCells(tree.main, workers, workers);
    view = test::copyCells(tree.main, scale);
    picture = test::pictureOf(view);
  }
  ~Scene() {
    objc_release(view);
    // The audio end goes before the editor's objects: the controls and the client leave
    // it while it is there.
    for (CObject* o : {static_cast<CObject*>(history), static_cast<CObject*>(instance), static_cast<CObject*>(quick),
                       static_cast<CObject*>(client)})
      if (o) o->destroy();
    connector->disconnect();
  }
  void deliver(const test::Bytes& message) {
    CByteBuffer b = message.buffer();
    base->sendBaseData(client->clientId(), b);
    EXPECT_EQ(test::takeMessage(connector->onTimer()), "");
  }
  std::vector<int> at(int64_t x, int64_t y) const {
    return test::rgbAt(picture, x, y);
  }
  std::vector<int> shade(const char* name) {
    const CPixel32 p = tree.palette->getColor(CString(name), 0.0)->shades[255];
    return {p.red, p.green, p.blue};
  }
  CControlTree tree;
  textfixtures::CTextWorld world;
  CParamInterfaceLoopbackBase* base = nullptr;
  CParamInterfaceLoopbackClient* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
  CHistory* history = nullptr;
  CInstancePresetSelector* instance = nullptr;
  CQuickPresetSelector* quick = nullptr;
  CReadOut* readout = nullptr;
  NSView* view = nullptr;
  test::CPicture picture;
};

TEST(PresetControlsPaint, HistoryAndSelectorsAtScalesOneAndTwo) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    Scene p(s, 0);
    ASSERT_TRUE(p.history && p.instance && p.quick && p.readout);
    ASSERT_EQ(p.picture.width, 180 * s);
    ASSERT_EQ(p.picture.height, 40 * s);
    EXPECT_EQ(test::str(p.readout->getAttrString("title")), "Punch");
    // Button faces (inside the 2-point outer border and the 3-pixel frame pieces): undo and
    // select usable, redo in its disabled colour; the arrows and the quick selector usable.
    const struct {
      int x, y;
      const char* color;
    } faces[] = {{10, 10, "Button"}, {30, 10, "Shadow"}, {50, 10, "Button"}, {70, 10, "Button"},
                 {170, 10, "Button"}, {50, 30, "Button"}};
    for (const auto& f : faces) EXPECT_EQ(p.at(f.x * s, f.y * s), p.shade(f.color)) << f.x << "," << f.y;
    // The gap of the outer border shows the backdrop; the readout's backdrop shows where
    // no glyph is.
    EXPECT_EQ(p.at(0, 0), p.shade("Panel"));
    EXPECT_EQ(p.at(110 * s, 19 * s), p.shade("Selection"));
    EXPECT_EQ(p.at(150 * s, 30 * s), p.shade("Panel"));
    // The program's name is drawn: some pixel of the readout differs from its backdrop.
    bool text = false;
    for (int y = 3 * s; y < 17 * s && !text; ++y)
      for (int x = 84 * s; x < 140 * s && !text; ++x) text = p.at(x, y) != p.shade("Selection");
    EXPECT_TRUE(text);
    // Paint workers change nothing.
    Scene threaded(s, 3);
    EXPECT_EQ(threaded.picture.rgb, p.picture.rgb);
    const std::string stem = "preset-controls-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_PRESET_CONTROLS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(p.picture, p.view, reference.string(), 1, stem + "_err.png"), "");
  }
}

}  // namespace
}  // namespace zun
