#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <utility>

#include "CAppData.h"
#include "CClassRegistration.h"

#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "ColorTypeRows.h"
#include "ControlTypeRows.h"
#include "ScratchFolder.h"
#include "TestTree.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "support/ImageSetFixtures.h"
#include "palette/PaletteSupport.h"

extern const zun::CEmbeddedResource g_zunUIControlsTestResources[];

namespace zun::test {

std::string text(const CString& s) {
  const CString n = CString::copyAsNarrow(s);
  return n.narrowData() ? std::string(n.narrowData()) : std::string();
}

namespace {

CError* noteEvent(CObject* o, const char* event, CAttrMap* data) {
  CNoteView::CSeen seen{text(o->getName()), event, {}};
  if (data)
    for (auto& entry : *data) seen.data[text(entry.key)] = text(entry.value.getString());
  CNoteView::seen().push_back(seen);
  for (const std::string& f : CNoteView::failing())
    if (f == event)
      return CError::make(nullptr, CString("tests/UI/Controls"), __LINE__, o->getFullName(),
                          CString("noted failure"));
  return nullptr;
}

// The events a note view notes, each with its own handler, without and with data.
constexpr const char* kPlainNotes[] = {"mouse-enter", "mouse-exit",       "readout-enter",
                                       "title-changed", "on-ab",          "state-changed",
                                       "constrain-window", "update-window-origin", "close-window"};
constexpr const char* kDataNotes[] = {"mouse-press", "mouse-move", "popup-result"};

}  // namespace

template <size_t I>
CError* CNoteView::notePlain() {
  return noteEvent(this, kPlainNotes[I], nullptr);
}

template <size_t I>
CError* CNoteView::noteData(CAttrMap& data) {
  return noteEvent(this, kDataNotes[I], &data);
}

void freshStores() {
  if (!processScratchFolder("zuncontrols").made()) ADD_FAILURE() << "no scratch folder";
  CAppData::teardown();
  useScratchLibrary("zuncontrols");
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
}

CObject* CNoteView::create() {
  return poolNew<CNoteView>();
}

std::vector<CNoteView::CSeen>& CNoteView::seen() {
  static std::vector<CSeen> s;
  return s;
}

std::vector<std::string>& CNoteView::failing() {
  static std::vector<std::string> f;
  return f;
}

void CNoteView::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CNoteView, kUnlocatedPath, CRegErrors::kPassed> r(info);
  [&r]<size_t... I>(std::index_sequence<I...>) {
    (r.handler<&CNoteView::notePlain<I>>(kPlainNotes[I]), ...);
  }(std::make_index_sequence<std::size(kPlainNotes)>());
  [&r]<size_t... I>(std::index_sequence<I...>) {
    (r.dataHandler<&CNoteView::noteData<I>>(kDataNotes[I]), ...);
  }(std::make_index_sequence<std::size(kDataNotes)>());
}

CImageSet* makeImageSet(const std::vector<CPiece>& pieces,
                        const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& ranges) {
  fixtures::FixtureSet s;
  for (const auto& [name, first, last] : ranges) s.ranges.push_back({name, first, last});
  for (const CPiece& p : pieces) {
    fixtures::FixtureImage image;
    image.index = uint32_t(p.index);
    fixtures::FixtureLayer layer;
    layer.colorSlot = 0;
    fixtures::LayerRecord& r = layer.record;
    r.scale = p.scale;
    r.width = p.width;
    r.height = p.height;
    r.background = -1;
    r.bytesPerPixel = 1;
    r.pixels.assign(size_t(p.width) * size_t(p.height), p.litColumn < 0 ? 255 : 0);
    if (p.litColumn >= 0)
      for (int32_t y = 0; y < p.height; ++y) r.pixels[size_t(y * p.width + p.litColumn)] = 255;
    image.layers = {layer};
    s.images.push_back(image);
  }
  const std::vector<uint8_t> bytes = s.bytes();
  auto* set = new CImageSet();
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  if (CError* e = set->read(reader)) ADD_FAILURE() << takeMessage(e);
  return set;
}

CImageSet* makeFrameSet(int16_t cw, int16_t ch, int16_t pw, int16_t ph, double layerScale) {
  std::vector<CPiece> pieces;
  for (int32_t range = 0; range < 4; ++range)
    for (int32_t i = 0; i < 9; ++i) {
      // Corners cw x ch; bottom and top edges (0, 3) 1 x ch, left and right (1, 2) cw x 1.
      const bool corner = i >= 4 && i <= 7;
      const bool across = i == 0 || i == 3, down = i == 1 || i == 2;
      pieces.push_back(
          {range * 9 + i, int16_t(corner || down ? cw : 1), int16_t(corner || across ? ch : 1), -1, layerScale});
    }
  pieces.push_back({36, pw, ph, -1, layerScale});
  return makeImageSet(pieces, {{"Active", 9, 17}, {"Pushed", 18, 26}, {"B", 27, 35}, {"Picture", 36, 36}});
}

void registerControlRows() {
  registerTypes({&uiParamTypeRows, &colorTypeRows, &controlTypeRows});
}

void indexControlTestData() {
  static const bool done = [] {
    registerControlRows();
    static const CCreatorEntry kTypes[] = {{"test:note", &CNoteView::create, &CNoteView::registerHandlers},
                                           {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    CEmbeddedResources::index(g_zunUIControlsTestResources);
    return true;
  }();
  (void)done;
}

void loadControlTemplates(CObject* root) {
  indexControlTestData();
  if (CError* e = root->loadXMLData(CString("ControlTemplates.xml"), true)) ADD_FAILURE() << takeMessage(e);
}

CControlTree::CControlTree(CAttrList rootAttrs)
    : CPaintTree({"Panel", "Button", "ButtonAB", "Selection", "Shadow", "SpotlightColor"}, rootAttrs,
                 "ui:view", addPalette) {
  SetMainEventLoop(CRunLoop::current());
  CNoteView::seen().clear();
  CNoteView::failing().clear();
  loadControlTemplates(root);
}

CControlTree::~CControlTree() {
  root->destroy();
  root = poolNew<CObject>(poolNew<CNotifyServer>());  // the base destroys it again
  CRunLoop::current()->runPending();
  for (CImageSet* s : sets) delete s;
  SetMainEventLoop(nullptr);
}

CObject* CControlTree::make(CObject* parent, const char* type, const char* name, CAttrList attrs,
                            const std::function<void(CObject*)>& before, std::string* error) {
  CChildWay way = madeWay();
  way.ignoreRefusedAttrs = true;
  way.beforeChilds = before;
  return makeChild(parent, type, name, attrs, error, way);
}

CValueList* CControlTree::values(const char* name, const std::vector<std::string>& entries,
                                 const char* separator) {
  auto* list = dynamic_cast<CValueList*>(
      make(ui, "ui:value-list-manual", name, {{"separator-char", separator}}));
  if (!list) return nullptr;
  CStringList v;
  for (const std::string& s : entries) v.add(CString(s.c_str()));
  if (CError* e = list->setValues(v)) ADD_FAILURE() << takeMessage(e);
  return list;
}

void CControlTree::giveImages(CView* view, CImageSet* set) {
  sets.push_back(set);
  view->imageSet = set;
}

std::string CControlTree::run(CObject* o, const char* event,
                              const std::vector<std::pair<const char*, std::string>>& data) {
  CAttrMap map;
  for (const auto& [key, value] : data) map.findOrInsert(CString(key))->value.setFromString(CString(value.c_str()));
  return takeMessage(o->runEvent(CString(event), map));
}

void CControlTree::runPending() {
  CRunLoop::current()->runPending();
}

}  // namespace zun::test
