#include "CControlArray.h"

#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CClassRegistration.h"
#include "CDynListValueList.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CControlArray";

int32_t arrayIntOf(CAttrMap& data, const char* key, int32_t fallback) {
  CAttrMap::CNode* n = data.find(key);
  if (!n) return fallback;
  bool ok = false;
  const int32_t v = n->value.getString().toInt(fallback, &ok);
  return ok ? v : fallback;
}

bool same(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

CUIParam::CValueSet first(double v) {
  CUIParam::CValueSet set;
  set.v[0] = v;
  return set;
}

}  // namespace

CControlArray::CControlArray() = default;
CControlArray::~CControlArray() = default;

CObject* CControlArray::create() {
  return poolNew<CControlArray>();
}

void CControlArray::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CControlArray, kPath> r(info);
  r.setter<&CControlArray::attrIsDisabled>("is-disabled");
  r.setter<&CControlArray::attrElement>("element");
  r.setter<&CControlArray::attrSelectedObject>("selected-object");
  r.handler<&CControlArray::onObjectTitleListUpdate>("object-title-list-update");
  r.handler<&CControlArray::onObjectValueListUpdate>("object-value-list-update");
  r.dataHandler<&CControlArray::onSetObjectValueByString>("set-object-value-by-string");
  r.dataHandler<&CControlArray::onToggleDefaultValue>("toggle-default-value");
}

CError* CControlArray::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  if (CAudioInterfaceClient* c = m_client.resolve()) m_undoGroup.init(c);
  m_attrMode = getAttrBool("is-attr-mode");
  m_callPopupResult = getAttrBool("is-call-popup-result");
  m_disableValuesUpdate = getAttrBool("is-disable-values-update");
  m_ignoreInactiveValues = getAttrBool("is-ignore-inactive-values");
  m_uniqueValuesOnly = getAttrBool("is-unique-values-only");
  m_noMatch = getAttrString("unknown-value-char");
  m_separator = getAttrString("value-separator-char");
  m_objectTag = getAttrString("object-tag");
  if (m_objectTag.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CControlArray_init_NoTag Object tag not defined."));
  return nullptr;
}

CError* CControlArray::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_titleList.init(this, CString(), CString(), nullptr, CString("object-title-list"));
  m_titleList.listen(CString("values-changed"), CString("object-title-list-update"));
  CError* e = nullptr;
  if (CValueList* titles = m_titleList.resolve())
    e = setObjectCount(titles->titles().count());
  else if (!m_countParam && getAttrInt("object-count") != -1)
    e = setObjectCount(getAttrInt("object-count"));
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e2 = sendEvent(CString("control-array-ready"), false))
    return ZUN_LOCATION(kPath, e2, getFullName());
  return nullptr;
}

CError* CControlArray::ensureValueList() {
  if (m_valueListBound || m_binding) return nullptr;
  m_binding = true;
  CError* e = CDynListValueList::findList(*this, m_valueList, CString("object-value-list"),
                                          CString("object-value-list-update"), false);
  m_binding = false;
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  m_valueListBound = m_valueList.resolve() != nullptr;
  return nullptr;
}

CViewBaseState* CControlArray::stateView(CView* object) {
  const CString& path = object->getAttrString("object-state-path");
  if (!path.isEmpty())
    if (auto* v = dynamic_cast<CViewBaseState*>(object->findObject(path))) return v;
  return object;
}

CString CControlArray::valueTitle(int32_t value, const CStringList& items) {
  if (value < 0 || value >= items.count()) return m_noMatch;
  CString title = items.at(value);
  if (!CValueList::isTitleAvailable(title)) title = title.substring(5, -1);
  if (!m_separator.isEmpty()) {
    const int32_t at = title.findLast(m_separator);
    if (at >= 0) title = title.substring(0, at);
  }
  return title;
}

CError* CControlArray::setObjectCount(int32_t n) {
  if (n < 0) n = 0;
  const int32_t current = m_objects.count();
  if (n == current) return nullptr;
  if (n < current) {
    for (int32_t i = n; i < current; ++i)
      if (CError* e = m_objects[i]->setAttrInt(CString("is-hidden"), 1, true))
        return ZUN_LOCATION(kPath, e, getFullName());
    for (int32_t i = current - 1; i >= n; --i) {
      m_objects[i]->releaseBridged();
      m_objects.setCount(i);
    }
  } else {
    CValueList* titles = m_titleList.resolve();
    if (CError* e = ensureValueList()) return ZUN_LOCATION(kPath, e, getFullName());
    CStringList values;
    CDynListObject* list = m_valueListBound ? m_valueList.resolve() : nullptr;
    if (list) {
      list->clearItems(0);
      list->getItems(0, values);
    }
    for (int32_t i = current; i < n; ++i) {
      CAttrMap attrs;
      const int32_t v = getObjectValue(i);
      attrs.findOrInsert("object-index")->value.setInt(i);
      attrs.findOrInsert("object-index-incr")->value.setInt(i + 1);
      attrs.findOrInsert("object-title")
          ->value.setFromString(titles && i < titles->titles().count() ? titles->titles().at(i)
                                                                        : m_noMatch);
      attrs.findOrInsert("object-value")->value.setInt(v);
      bool marked = false;
      CString title;
      if (isDisabled()) {
        marked = true;
      } else if (v >= 0 && v < values.count()) {
        title = valueTitle(v, values);
      } else {
        title = m_noMatch;
        marked = true;
      }
      attrs.findOrInsert("object-value-title")->value.setFromString(title);
      if (list) attrs.findOrInsert("object-value-list")->value.setFromString(list->getFullName());
      CView* object = nullptr;
      if (CError* e = createChild(&object, m_objectTag, CString("object") + CString::fromInt(i),
                                  true, &attrs, nullptr))
        return ZUN_LOCATION(kPath, e, getFullName());
      m_objects.add(object);
      if (marked)
        if (CError* e = stateView(object)->setState(CString("error"), true))
          return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  if (CViewArea* a = getArea())
    if (a->getStore()) a->queueUpdate();
  return nullptr;
}

int32_t CControlArray::getObjectValue(int32_t i) {
  if (m_attrMode) return getAttrInt("object-value");
  if (!m_valuesParam) return -1;
  const int32_t r = CUIParam::roundIndex(m_valuesParam->getValue(i, -1).v[0]) -
                    CUIParam::roundIndex(m_valuesParam->getMinValue(0));
  if (m_valueListBound)
    if (CDynListObject* list = m_valueList.resolve()) return list->findItemIndex(0, r);
  return r;
}

CError* CControlArray::applyValues() {
  if (getPhase() < 4) return nullptr;
  if (CError* e = ensureValueList()) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_ignoreInactiveValues && (!m_valuesParam || !m_valuesParam->updateActiveState()))
    return nullptr;
  if (m_objects.isEmpty()) return nullptr;
  CDynListObject* list = m_valueListBound ? m_valueList.resolve() : nullptr;
  CStringList items;
  if (list) {
    list->clearItems(0);
    list->getItems(0, items);
  }
  for (int32_t i = 0; i < m_objects.count(); ++i) {
    CView* object = m_objects[i];
    const int32_t v = getObjectValue(i);
    if (CError* e = object->setAttrInt(CString("object-value"), v, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    CString title = list ? valueTitle(v, items) : m_noMatch;
    CViewBaseState* state = stateView(object);
    if (isDisabled()) {
      title = CString();
    } else {
      CError* e = title == m_noMatch ? state->setState(CString("error"), false)
                                     : state->unsetState(CString("error"), false);
      if (e) return ZUN_LOCATION(kPath, e, getFullName());
    }
    if (CError* e = object->setAttr(CString("object-value-title"), title, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

// --- Parameters --------------------------------------------------------------------------------

void CControlArray::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  if (name == CString("ui-param-count"))
    m_countParam = param;
  else if (name == CString("ui-param-selected-object"))
    m_selectionParam = param;
  else if (name == CString("ui-param-values"))
    m_valuesParam = param;
}

bool CControlArray::anyParamInactive() {
  for (CUIParam* p : {m_countParam, m_selectionParam, m_valuesParam})
    if (p && !p->updateActiveState()) return true;
  return false;
}

CError* CControlArray::updateDisabled(bool isDisabledSwitch) {
  if (CError* e = setDisabled(isDisabledSwitch || anyParamInactive()))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CControlArray::onUIParamActivate(CUIParam*) {
  if (CError* e = updateDisabled(getAttrBool("is-disabled"))) {
    CError::log(e);
    CError::free(e);
  }
}

void CControlArray::onUIParamDeactivate(CUIParam* param) {
  onUIParamActivate(param);
}

CError* CControlArray::onUIParamChange(CUIParam* param, int32_t, int32_t) {
  CError* e = nullptr;
  if (param == m_countParam)
    e = setObjectCount(CUIParam::roundIndex(param->getValue(0, -1).v[0]));
  else if (param == m_selectionParam)
    m_selectedObject = CUIParam::roundIndex(param->getValue(0, -1).v[0]);
  else if (param == m_valuesParam)
    e = applyValues();
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::setDisabled(bool disabled) {
  if (CError* e = CView::setDisabled(disabled)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = applyValues()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::attrIsDisabled(CAttrValue& value) {
  if (CError* e = updateDisabled(value.getBool())) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::onDisabledChanged() {
  if (CError* e = CView::onDisabledChanged()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = applyValues()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::attrElement(CAttrValue& value) {
  m_element = value.getInt();
  return nullptr;
}

CError* CControlArray::attrSelectedObject(CAttrValue& value) {
  if (!m_selectionParam) m_selectedObject = value.getInt();
  return nullptr;
}

// --- Events ------------------------------------------------------------------------------------

CError* CControlArray::onObjectTitleListUpdate() {
  CValueList* titles = m_titleList.resolve();
  if (!titles) return nullptr;
  if (CError* e = setObjectCount(titles->titles().count()))
    return ZUN_LOCATION(kPath, e, getFullName());
  for (int32_t i = 0; i < m_objects.count(); ++i) {
    const CString title = i < titles->titles().count() ? titles->titles().at(i) : m_noMatch;
    if (CError* e = m_objects[i]->setAttr(CString("object-title"), title, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CControlArray::onObjectValueListUpdate() {
  CError* e = nullptr;
  if (m_attrMode)
    e = applyValues();
  else if (m_valuesParam)
    e = onUIParamChange(m_valuesParam, 0, 0);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::onSetObjectValueByString(CAttrMap& data) {
  CString s;
  if (CAttrMap::CNode* n = data.find("string")) s = n->value.getString();
  if (CError* e = ensureValueList()) return ZUN_LOCATION(kPath, e, getFullName());
  CDynListObject* list = m_valueListBound ? m_valueList.resolve() : nullptr;
  if (!list) return nullptr;
  list->clearItems(0);
  CStringList items;
  list->getItems(0, items);
  for (int32_t i = 0; i < items.count(); ++i) {
    if (items.at(i) != s) continue;
    if (CError* e = setAttrInt(CString("object-value"), i, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    break;
  }
  if (CError* e = applyValues()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CControlArray::onToggleDefaultValue(CAttrMap& data) {
  const int32_t j = arrayIntOf(data, "object-index", 0);
  if (!m_valuesParam) return nullptr;
  // The index comes with the event: one outside the objects would fill the memory up to it.
  if (j < 0 || j >= m_objects.count()) return nullptr;
  const double cur = m_valuesParam->getValue(j, -1).v[0];
  CMap<int32_t, double>& memory = m_toggleMemory.findOrInsert(m_element)->value;
  for (int32_t k = memory.count(); k <= j; ++k)
    if (!memory.find(k)) memory.findOrInsert(k)->value = m_valuesParam->getDefaultValue(k, 0);
  const double def = m_valuesParam->getDefaultValue(j, 0);
  if (same(cur, def)) {
    m_valuesParam->setValue(j, -1, first(memory.findOrInsert(j)->value));
  } else {
    memory.findOrInsert(j)->value = cur;
    m_valuesParam->setValue(j, -1, first(def));
  }
  return nullptr;
}

CError* CControlArray::onPopupResult(CAttrMap& data) {
  bool combine = false;
  if (CAttrMap::CNode* n = data.find("combine-changes")) combine = n->value.getBool();
  int32_t j = 0;
  if (CAttrMap::CNode* n = data.find("source"))
    if (CObject* source = findObject(n->value.getString())) j = source->getAttrInt("object-index");
  // The object index comes with the event: only objects of this array take a value.
  if (j < 0 || j >= m_objects.count()) return nullptr;
  const int32_t index = arrayIntOf(data, "index", 0);
  if (CError* e = ensureValueList()) return ZUN_LOCATION(kPath, e, getFullName());
  CDynListObject* list = m_valueListBound ? m_valueList.resolve() : nullptr;
  int32_t value = list ? list->getItemValue(0, index) : -1;
  if (value == -1) value = index;
  if (m_attrMode) {
    if (CError* e = setAttrInt(CString("object-value"), value, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = applyValues()) return ZUN_LOCATION(kPath, e, getFullName());
    data.findOrInsert("object-value")->value.setInt(value);
    data.findOrInsert("object-value-string")
        ->value.setFromString(list ? list->getItemTitle(0, value) : CString());
    if (CError* e = runCommand(CString("popup-result"), &data))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (m_valuesParam && !m_disableValuesUpdate) {
    const double v = double(value) + double(CUIParam::roundIndex(m_valuesParam->getMinValue(0)));
    if (combine) {
      m_undoGroup.restart();
      m_undoGroup.addParam(m_valuesParam);
    } else {
      m_valuesParam->beginChange(false, CUIParam::kNoMerge, nullptr, false);
    }
    m_valuesParam->setValue(j, -1, first(v));
    if (m_uniqueValuesOnly)
      for (int32_t k = 0; k < m_objects.count(); ++k) {
        if (k == j) continue;
        if (same(m_valuesParam->getValue(k, -1).v[0], v))
          m_valuesParam->setValue(k, -1, CUIParam::CValueSet{});
      }
    if (combine)
      m_undoGroup.collect(CString());
    else
      m_valuesParam->endChange(false);
  }
  if (m_callPopupResult)
    if (CError* e = runCommand(CString("popup-result"), &data))
      return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
