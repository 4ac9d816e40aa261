#include "CClassRegistration.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CNotifyServer.h"
#include "AppTypeRows.h"
#include "InputTypeRows.h"
#include "ObjectTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"
#include "ViewTypeRows.h"

namespace zun::test {

CObject* CTestView::create() {
  return poolNew<CTestView>();
}

void CTestView::registerHandlers(CClassInfo* info) {
  CViewBasePlacement::registerHandlers(info);
  CClassRegistration<CTestView, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&CTestView::countMouseExit>("mouse-exit");
}

CError* CTestView::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CViewBasePlacement::handleViewAreaUpdate(total, clip)) return e;
  if (reports) reports->push_back(CReport{str(getName()), total, clip});
  return nullptr;
}

CError* CTestView::updateCompactSize() {
  ++compactCalls;
  return onCompact ? onCompact(this) : nullptr;
}

CError* CTestView::onViewShown(const CViewRect&, CViewBasePlacement*) {
  ++shownCalls;
  return nullptr;
}

CError* CTestView::updateMouseHover() {
  ++hoverCalls;
  return nullptr;
}

CError* CTestView::onDisabledChanged() {
  ++disabledChanges;
  return CViewBasePlacement::onDisabledChanged();
}

void ensureViewTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::resourceObjectTypeRows, &zun::inputTypeRows, &zun::viewTypeRows});
  static const CCreatorEntry kTypes[] = {
      {"test:view", &CTestView::create, &CTestView::registerHandlers},
      {"test:palette", &CTestPalette::create, &CObject::registerHandlers},
      {"test:color", &CTestColor::create, &CObject::registerHandlers},
      {"", nullptr, nullptr}};
  if (CError* e = CTypeRegistry::registerCreators(kTypes)) CError::free(e);
}

CObject* addInitialised(CObject* parent, const char* type, const char* name, CAttrList attrs,
                        std::string* error) {
  return addInitialised(parent, type, name, std::vector<std::pair<const char*, const char*>>(attrs),
                        error);
}

CObject* addInitialised(CObject* parent, const char* type, const char* name,
                        const std::vector<std::pair<const char*, const char*>>& attrs,
                        std::string* error) {
  return makeChild(parent, type, name, attrs, error, lenientWay());
}

CObject* addViewState(CObject* view, CAttrList attrs) {
  return addInitialised(view, "ui:view-state", "s", attrs);
}

CObject* CTestColor::create() {
  return poolNew<CTestColor>();
}

CError* CTestColor::init() {
  if (CError* e = CObject::init()) return e;
  const int32_t tone = (CString("$") + getAttrString("tone")).toInt(-1);
  CColor::buildShadeRamp(ramp, (tone >> 16) & 0xff, (tone >> 8) & 0xff, tone & 0xff,
                         findAttr("contrast") ? getAttrDouble("contrast") : 0.5,
                         findAttr("opacity") ? getAttrDouble("opacity") : 1.0,
                         getAttrDouble("brightness"));
  return nullptr;
}

CObject* CTestPalette::create() {
  return poolNew<CTestPalette>();
}

CError* CTestPalette::init() {
  if (CError* e = CObject::init()) return e;
  CColor::buildShadeRamp(fallback, 69, 69, 69, 0.5, 1.0, 0.0);
  return nullptr;
}

CColorRamp* CTestPalette::getColor(const CString& name, double) {
  auto* colour = dynamic_cast<CTestColor*>(findChild(name));
  return colour && colour->ramp.shades ? &colour->ramp : &fallback;
}

std::string paletteTone(int i) {
  char tone[8];
  const int grey = ((i + 1) * 0x2a) & 0xff;
  std::snprintf(tone, sizeof tone, "%02x%02x%02x", grey, grey, grey);
  return tone;
}

CTestPalette* addTestPalette(CObject* parent, std::initializer_list<const char*> colors) {
  ensureViewTypes();
  // The colours join the palette before it is marked made.
  CChildWay way = madeWay();
  way.beforeChilds = [&](CObject* palette) {
    int i = 0;
    for (const char* name : colors)
      makeChild(palette, "test:color", name, {{"tone", paletteTone(i++)}}, nullptr, madeWay());
  };
  return static_cast<CTestPalette*>(makeChild(parent, "test:palette", "palette", {}, nullptr, way));
}

CViewTree::CViewTree(const char* width, const char* height) {
  ensureViewTypes();
  shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("core:object"), CString("ui"), false));
  CObject* data = nullptr;
  CError::free(ui->addChild(&data, CString("ui:window-shared-data"),
                            CString("window-shared-data"), false));
  main = add(root, "main", {{"is-root-view", "true"}, {"width", width}, {"height", height}});
}

CViewTree::~CViewTree() {
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
}

CTestView* CViewTree::add(CObject* parent, const char* name, CAttrList attrs) {
  CObject* o = nullptr;
  if (CError* e = parent->addChild(&o, CString("test:view"), CString(name), false)) {
    ADD_FAILURE() << takeMessage(e);
    return nullptr;
  }
  auto* view = static_cast<CTestView*>(o);
  view->reports = &reports;
  for (const auto& [key, value] : attrs) CError::free(o->setAttr(CString(key), CString(value), false));
  for (CError* e : {o->init(), o->initAttrs(), o->initChilds()}) {
    if (e) ADD_FAILURE() << name << ": " << takeMessage(e);
  }
  return view;
}

std::string CViewTree::set(CObject* view, const char* name, const char* value) {
  return takeMessage(view->setAttr(CString(name), CString(value), true));
}

void CViewTree::layout() {
  if (CError* e = main->ensureLayout()) ADD_FAILURE() << takeMessage(e);
}

std::vector<std::string> CViewTree::reportedNames() const {
  std::vector<std::string> names;
  for (const CReport& r : reports) names.push_back(r.view);
  return names;
}

}  // namespace zun::test
