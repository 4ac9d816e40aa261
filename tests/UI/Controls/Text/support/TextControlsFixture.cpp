#include "support/TextControlsFixture.h"

#include <gtest/gtest.h>

#include "CAudioParamDef.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CParamBridge.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "palette/PaletteSupport.h"

extern const zun::CEmbeddedResource g_zunUITextControlsTestResources[];

namespace zun::test {

namespace {

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";

const char* const kHeardEvents[] = {"editbox-text-changed", "text-changed", "title-changed"};

}  // namespace

void indexTextControlTestData() {
  static const bool indexed = [] {
    CEmbeddedResources::index(g_zunUITextControlsTestResources);
    return true;
  }();
  (void)indexed;
}

void loadTextControlTemplates(CObject* root) {
  indexTextControlTestData();
  if (CError* e = root->loadXMLData(CString("TextControlTemplates.xml"), true)) ADD_FAILURE() << takeMessage(e);
}

CObject* CListenerView::create() {
  return poolNew<CListenerView>();
}

void CListenerView::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CListenerView, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.dataHandler<&CListenerView::hear<0>>("heard-editbox-text-changed");
  r.dataHandler<&CListenerView::hear<1>>("heard-text-changed");
  r.dataHandler<&CListenerView::hear<2>>("heard-title-changed");
}

template <size_t I>
void CListenerView::hear(CAttrMap& data) {
  CHeard h{kHeardEvents[I], {}};
  for (auto& entry : data) h.data[text(entry.key)] = text(entry.value.getString());
  heard.push_back(h);
}

void CListenerView::listenTo(CObject* sender) {
  for (const char* event : kHeardEvents)
    listenObject(sender->getFullName(), CString(event), CString("heard-") + event);
}

void ensureTextControlTypes() {
  static const bool done = [] {
    registerControlRows();
    static const CCreatorEntry kTypes[] = {{"test:listener", &CListenerView::create, &CListenerView::registerHandlers},
                                           {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

CTextLoop::CTextLoop() {
  ensureTextControlTypes();
  auto* def = dynamic_cast<CAudioParamDef*>(
      CObject::sharedObject()->findObject(CString("audio.modMain.modSurgewinder.surgewind")));
  EXPECT_NE(def, nullptr);
  if (def) in.collector->acquireParam(CString(kWind))->setDef(&def->info(), nullptr, nullptr);
  EXPECT_EQ(in.poll(), "");
  ui = in.client->getParent();
  // Update timers of drag controllers run on this thread's loop.
  SetMainEventLoop(CRunLoop::current());
  loadTextControlTemplates(in.editorRoot);
  make(ui, "ui:window-shared-data", "window-shared-data", {});
  addPalette(ui, {"Panel", "Text"});
  make(ui, "ui:param-bridge", "wind-bridge", {{"interface-client", "^.client"}, {"param", kWind}});
  make(ui, "ui:param-bridge", "none-bridge", {{"interface-client", "^.client"}, {"param", "plugin.nothing"}});
  EXPECT_EQ(in.poll(), "");
  main = dynamic_cast<CView*>(make(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "60"}}));
}

CObject* makeChild(CObject* parent, const char* type, const char* name, const CAttrs& attrs, std::string* error) {
  CChildWay way = madeWay();
  way.phaseOnSuccess = false;
  return makeChildWith(parent, type, name, attrPairs(attrs), error, way);
}

int32_t CTextLoop::undoCount() const {
  return in.client->undoLabels().count();
}

std::string CTextLoop::lastUndo() const {
  const CStringList& labels = in.client->undoLabels();
  return labels.count() ? text(labels.at(labels.count() - 1)) : std::string();
}

}  // namespace zun::test
