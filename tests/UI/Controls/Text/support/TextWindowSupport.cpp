#include "CListTexts.h"
#include "TextWindowSupport.h"

#include <iterator>
#include <utility>

#include "CClassInfo.h"
#include "CDynamicPalette.h"
#include "CFontObject.h"
#include "CSectorMap.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "support/ControlsTestSupport.h"
#include "support/TextControlsFixture.h"

namespace zun::test {

std::vector<CTextEvent>& textEvents() {
  static std::vector<CTextEvent> list;
  return list;
}

std::vector<std::string> textEventNames() {
  std::vector<std::string> names;
  for (const auto& e : textEvents()) names.push_back(e.name);
  return names;
}

void noteTextEvent(const char* name, CAttrMap* data) {
  CTextEvent e{name, {}};
  if (data) {
    for (auto it = data->begin(); it != data->end(); ++it)
      e.data[str((*it).key)] = str(CAttrValue((*it).value).getString());
  }
  textEvents().push_back(std::move(e));
}

namespace {

constexpr const char* kEarEvents[] = {"title-changed",         "selected-paragraph-changed",
                                      "text-source-updated",   "popup-result",
                                      "editbox-shown",         "editbox-hidden",
                                      "paragraph-text-changed", "text-changed"};

template <size_t I>
CError* heard(CObject*, CAttrMap* d) {
  noteTextEvent(kEarEvents[I], d);
  return nullptr;
}

template <size_t... I>
void addEarHandlers(CClassInfo* info, std::index_sequence<I...>) {
  (info->addDataHandler(kEarEvents[I], &heard<I>), ...);
}

}  // namespace

CObject* CTextEar::create() {
  return poolNew<CTextEar>();
}

void CTextEar::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  addEarHandlers(info, std::make_index_sequence<std::size(kEarEvents)>());
}

void CTextEar::listenTo(CObject* view, std::initializer_list<const char*> events) {
  for (const char* e : events) listenObject(view->getFullName(), CString(e), CString(e));
}

CObject* CTestDynList::create() {
  return poolNew<CTestDynList>();
}

int32_t CTestDynList::getSubListId(int32_t listId, int32_t itemIndex) {
  if (listId == -1) return 0;
  return listId == 0 && itemIndex == 1 ? 5 : -1;
}

void CTestDynList::getItems(int32_t listId, CStringList& items) {
  const char* const top[] = {"One", "Two", "Three"};
  const char* const sub[] = {"Sub A", "Sub B"};
  if (listId == 0) {
    for (int32_t i = 0; i < 3; ++i) {
      items.add(CString(top[i]));
      item(listId, i).unavailable = i == 2 && thirdUnavailable;
    }
  } else if (listId == 5) {
    for (const char* s : sub) items.add(CString(s));
  }
}

CError* CTestDynList::getItemParams(int32_t listId, int32_t itemIndex, CStringMap& params) {
  params.clear();
  params.findOrInsert(CString("preset"))->value = CString::fromInt(listId * 10 + itemIndex);
  return nullptr;
}

CObject* CCaptionView::create() {
  return poolNew<CCaptionView>();
}

bool CCaptionView::prepare() {
  if (!area) return false;
  if (colorTable) colorTable->update();
  caption.owner = this;
  caption.fontObject = dynamic_cast<CFontObject*>(findObject(getAttrString("font-name")));
  caption.text = getAttrString("title");
  caption.scale = windowScale();
  caption.textColourIndex = 0;
  caption.outlineColourIndex = colorTable && colorTable->slotNames.count() > 1 ? 1 : -1;
  caption.boxX = lastTotal.x;
  caption.boxY = lastTotal.y;
  caption.boxWidth = lastTotal.width;
  caption.boxHeight = lastTotal.height;
  caption.measure(caption.width, caption.height, false);
  return caption.layout();
}

void CCaptionView::draw(CRenderSector& sector) {
  CRect32 clip;
  if (!sector.currentTarget || !indexClip(sector, 1, clip)) return;
  caption.draw(*sector.currentTarget, sector.windowRect.x, sector.windowRect.y, clip);
}

const CColorRamp* CCaptionView::getTableColor(int32_t index) {
  return colorTable ? colorTable->getRamp(index) : nullptr;
}

const CColorRamp* CCaptionView::getPaletteColor(const CString& name) {
  CColorLookup* palette = colorTable ? colorTable->palette : nullptr;
  return palette ? palette->getColor(name, 0.0) : nullptr;
}

CImageDrawItem* CCaptionView::prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                                double opacity) {
  CImageDrawItem* item = nullptr;
  CView::prepareImageLayer(item, layer, const_cast<CColorRamp*>(colour), true, 0, opacity);
  return item;
}

CObject* CEditBoxView::create() {
  return poolNew<CEditBoxView>();
}

CError* CEditBoxView::initChilds() {
  if (CError* e = CView::initChilds()) return e;
  CObject* readout = findObject(CString(".readout"));
  if (!readout) return nullptr;
  for (const char* key : {"paragraph-index", "title"}) {
    if (CError* e = readout->setAttr(CString(key), getAttrString(key), true)) return e;
  }
  return nullptr;
}

void ensureTextViewTypes() {
  static const bool done = [] {
    ensureWindowTypes();
    registerControlRows();
    indexTextControlTestData();
    static const CCreatorEntry kTypes[] = {
        {"test:text-ear", &CTextEar::create, &CTextEar::registerHandlers},
        {"test:dynlist", &CTestDynList::create, &CObject::registerHandlers},
        {"test:caption", &CCaptionView::create, &CView::registerHandlers},
        {"test:editbox", &CEditBoxView::create, &CView::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

namespace {

// The types are known before the description loads.
const char* typesFirst(const char* description) {
  ensureTextViewTypes();
  return description;
}

}  // namespace

CTextWindow::CTextWindow(double backingScale)
    : editor(false, backingScale, typesFirst("TextWindow.xml"), false) {
  auto* items = dynamic_cast<CValueList*>(editor.root->findObject(CString("ui.items")));
  if (!items) {
    ADD_FAILURE() << "no ui.items";
    return;
  }
  CStringList values;
  for (const char* v : {"Alpha", "[N/A]Beta", CListTexts::kRuleLine, "Gamma delta", "Epsilon"})
    values.add(CString(v));
  if (CError* e = items->setValues(values)) ADD_FAILURE() << takeMessage(e);
  textEvents().clear();
}

}  // namespace zun::test
