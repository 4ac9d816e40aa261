#include "CSelector.h"

#include "CButton.h"
#include "CClassRegistration.h"
#include "CValueList.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSelector";
constexpr const char* kHeader = "Sources/UI/Controls/CSelector";

// The commands of one button: name, mouse event, selector event.
struct CCommandRow {
  const char* name;
  const char* onEvent;
  const char* runEvent;
};
constexpr CCommandRow kCommands[] = {
    {"cmd-release", "mouse-release", "button-released"},
    {"cmd-cancel", "mouse-cancel-r", "button-cancelled-r"},
    {"cmd-press-r", "mouse-press-r", "button-pressed-r"},
    {"cmd-release-r", "mouse-release-r", "button-released-r"},
    {"cmd-enter", "mouse-enter", "button-enter"},
    {"cmd-exit", "mouse-exit", "button-exit"},
    {"cmd-xbutton", "mouse-xbutton-release", "button-xbutton"},
};

void put(CAttrMap& map, const char* key, const CString& text) {
  map.findOrInsert(CString(key))->value.setFromString(text);
}

}  // namespace

CSelector::~CSelector() = default;

void CSelector::registerHandlers(CClassInfo* info) {
  using C = CSelector;
  CView::registerHandlers(info);
  CClassRegistration<CSelector, kHeader> r(info);
  r.setter<&CSelector::attrActiveButton>("active-button");
  r.dataHandler<&C::onButtonReleased>("button-released");
  r.dataHandler<&C::onButtonEnter>("button-enter");
  r.dataHandler<&C::onButtonExit>("button-exit");
  r.dataHandler<&C::onButtonCancelledR>("button-cancelled-r");
  r.dataHandler<&C::onButtonPressedR>("button-pressed-r");
  r.dataHandler<&C::onButtonReleasedR>("button-released-r");
  r.dataHandler<&C::onButtonXButton>("button-xbutton");
  r.handler<&CSelector::onRebuildButtons>("rebuild-buttons");
}

CString CSelector::shownPart(const CString& title, const CString& separator) {
  if (separator.isEmpty()) return title;
  const int32_t at = title.findLast(separator);
  return at < 0 ? title : title.substring(0, at);
}

CString CSelector::identity(const CString& title, const CString& separator) {
  if (separator.isEmpty()) return title;
  const int32_t at = title.findLast(separator);
  return at < 0 ? title : title.substring(at + separator.length(), -1);
}

CError* CSelector::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_separator = getAttrString("separator-char");
  m_titleList.init(this, CString(), CString(), nullptr, CString("button-title-list"));
  m_titleList.listen(CString("values-changed"), CString("rebuild-buttons"));
  if (CError* e = rebuildButtons()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = selectButton(getAttrInt("active-button"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelector::rebuildButtons() {
  CString previous;
  // Take the old buttons off the list first: whatever fails below, no button already
  // handed over for destruction stays reachable through it.
  CArray<CButton*, 8> old;
  for (CButton* b : m_buttons) old.add(b);
  m_buttons.clear();
  for (int32_t i = 0; i < old.count(); ++i) {
    CButton* b = old[i];
    if (i == m_activeIndex) previous = b->getAttrString("real-title");
    CError* e = b->setAttrInt(CString("is-hidden"), 1, true);
    b->releaseBridged();
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
  }
  int32_t count = getAttrInt("button-count");
  CStringList titles;
  if (CValueList* list = m_titleList.resolve()) {
    titles = list->titles();
    count = titles.count();
  }
  CAttrMap common;
  const CString& inner = getAttrString("button-inner-border");
  if (!inner.isEmpty()) put(common, "inner-border", inner);
  common.findOrInsert(CString("is-right-click-allowed"))->value.setInt(getAttrBool("is-right-click-allowed") ? 1 : 0);
  put(common, "placement", CString("left"));
  put(common, "width", getAttrString("button-width"));
  const CString& height = getAttrString("button-height");
  if (!height.isEmpty()) put(common, "height", height);
  const CString& color = getAttrString("button-color");
  if (!color.isEmpty()) put(common, "color", color);
  while (m_buttons.count() < count)
    if (CError* e = buildButton(m_buttons.count(), common, titles)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = refreshActiveButton()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = checkActiveButton(previous)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelector::buildButton(int32_t index, const CAttrMap& common, const CStringList& titles) {
  CAttrMap params(common);
  params.findOrInsert(CString("is-active"))->value.setInt(index == m_activeIndex ? 1 : 0);
  const CString real = index < titles.count() ? titles.at(index) : CString("?");
  params.findOrInsert(CString("real-title"))->value.setLiteralString(real);
  params.findOrInsert(CString("title"))->value.setLiteralString(index < titles.count() ? shownPart(real, m_separator) : real);
  CButton* button = nullptr;
  if (CError* e = createChild(&button, getAttrString("button-tag"), CString("button") + CString::fromInt(index),
                              true, &params, nullptr))
    return e;
  CObject* holder = nullptr;
  CError* e = button->createChild(&holder, getAttrString("run-event-params-tag"), CString("run-event-params"),
                                  true, nullptr, nullptr);
  CObject* param = nullptr;
  if (!e) {
    CAttrMap entry;
    put(entry, "attr", CString("index"));
    entry.findOrInsert(CString("value"))->value.setInt(index);
    e = holder->createChild(&param, getAttrString("param-data-tag"), CString("param"), true, &entry, nullptr);
  }
  for (const CCommandRow& row : kCommands) {
    if (e) break;
    CAttrMap command;
    put(command, "on-event", CString(row.onEvent));
    put(command, "run-event", CString(row.runEvent));
    put(command, "run-event-target", getFullName());
    put(command, "run-event-params", holder->getFullName());
    if (CString(row.runEvent) == CString("button-xbutton")) put(command, "run-event-forward-params", CString("xbutton"));
    CObject* made = nullptr;
    e = button->createChild(&made, getAttrString("view-command-tag"), CString(row.name), true, &command, nullptr);
  }
  if (e) {
    // Not entered in the list: it goes the way the old buttons go.
    button->releaseBridged();
    return e;
  }
  m_buttons.add(button);
  return nullptr;
}

CError* CSelector::refreshActiveButton() {
  return selectButton(m_activeIndex, false);
}

CError* CSelector::selectButton(int32_t index, bool) {
  if (m_activeIndex == index) return nullptr;
  m_activeIndex = -1;
  for (int32_t i = 0; i < m_buttons.count(); ++i) {
    if (i == index) m_activeIndex = i;
    if (CError* e = m_buttons[i]->setAttrInt(CString("is-active"), i == index ? 1 : 0, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CSelector::attrActiveButton(CAttrValue& value) {
  return selectButton(value.getInt(), false);
}

CError* CSelector::onButtonEnter(CAttrMap&) { return nullptr; }
CError* CSelector::onButtonExit(CAttrMap&) { return nullptr; }
CError* CSelector::onButtonCancelledR(CAttrMap&) { return nullptr; }
CError* CSelector::onButtonPressedR(CAttrMap&) { return nullptr; }
CError* CSelector::onButtonReleasedR(CAttrMap&) { return nullptr; }
CError* CSelector::onButtonXButton(CAttrMap&) { return nullptr; }

CError* CSelector::onButtonReleased(CAttrMap& data) {
  int32_t index = -1;
  if (CAttrMap::CNode* n = data.find(CString("index"))) index = n->value.getString().toInt(-1);
  return selectButton(index, true);
}

CError* CSelector::onRebuildButtons() {
  return rebuildButtons();
}

CError* CSelector::checkActiveButton(const CString& previousRealTitle) {
  if (m_activeIndex < 0) return nullptr;
  // A list that shrank below the active position counts as a changed item: no button
  // outside the list is read, and none stays active beyond it.
  if (m_activeIndex < m_buttons.count()) {
    if (previousRealTitle.isEmpty()) return nullptr;
    const CString a = identity(previousRealTitle, m_separator);
    const CString b = identity(m_buttons[m_activeIndex]->getAttrString("real-title"), m_separator);
    if (a == b) return nullptr;
  }
  m_activeIndex = -2;
  if (CError* e = selectButton(0, false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
