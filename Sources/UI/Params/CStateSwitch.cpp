#include "CStateSwitch.h"

#include "CLog.h"
#include "CUIParam.h"
#include "CParamBridge.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CStateSwitch";

bool isReservedName(const CString& name) {
  static const char* const kReserved[] = {"full-name", "if", "state-attrs", "state-tag",
                                          "state-target"};
  for (const char* r : kReserved)
    if (name == CString(r)) return true;
  return false;
}

}  // namespace

CStateSwitch::~CStateSwitch() = default;

CObject* CStateSwitch::create() {
  return poolNew<CStateSwitch>();
}

void CStateSwitch::onUIParamAttach(CUIParam* param) {
  CParamBridge* bridge = param->bridge();
  const CString key = bridge ? bridge->getFullName() : CString(kSimpleValue);
  m_params.findOrInsert(key)->value = param;
}

CError* CStateSwitch::onUIParamChange(CUIParam*, int32_t, int32_t) {
  if (CError* e = applyStates(false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CStateSwitch::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  CStringList words;
  getAttrString("target").split(words, ' ', true, true);
  for (int32_t i = 0; i < words.count(); ++i) {
    auto* target = poolNew<CTarget<CObject*>>();
    m_targets.add(target);
    target->init(this, words.at(i), CString(), nullptr, CString());
    target->reportMissing = true;
  }
  m_defaultBridge = getAttrString("bridge");
  if (m_defaultBridge.isEmpty() && getAttrBool("is-simple-value"))
    m_defaultBridge = CString(kSimpleValue);
  if (CError* e = registerState(this)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = applyStates(true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CStateSwitch::registerState(CObject* node) {
  if (node->getTypeTag() == CString("ui:state-data")) {
    const CString condition = node->getAttrString("if");
    const CString tag = node->getAttrString("state-tag");
    const CString target = node->getAttrString("state-target");
    const CString attrsText = node->getAttrString("state-attrs");
    CStringList names;
    if (!attrsText.isEmpty()) attrsText.split(names, ' ', false, true);
    if (names.count() == 0 && tag.isEmpty())
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CStateSwitch_registerState_NoStateAttrs Both "
                                  "state-attrs and state-tag are empty in %1"),
                          node->getFullName());
    CAttrMap collected;
    for (int32_t i = 0; i < names.count(); ++i) {
      const CString& name = names.at(i);
      if (isReservedName(name))
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CStateSwitch_registerState_ReservedStateName "
                                    "Reserved attribute name specified in state-attrs in %1"),
                            node->getFullName());
      // An empty name (two spaces in a row) sets nothing.
      if (name.isEmpty()) continue;
      collected.findOrInsert(name)->value.setFromString(node->getAttrString(name));
    }
    CState* state = &m_defaultState;
    if (!condition.isEmpty()) {
      state = poolNew<CState>();
      m_states.add(state);
      if (CError* e = buildExpression(condition, state->condition))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
    if (!tag.isEmpty()) state->tag = tag;
    CAttrMap& attrs = state->attributes.findOrInsert(target)->value;
    for (auto& entry : collected) attrs.findOrInsert(entry.key)->value.assign(entry.value);
  }
  const CArray<CObject*, 8>& children = node->getChildren();
  for (int32_t i = 0; i < children.count(); ++i)
    if (CError* e = registerState(children[i])) return e;
  return nullptr;
}

CError* CStateSwitch::applyStates(bool force) {
  if (!force && getPhase() < 4) return nullptr;
  CArray<int32_t> holding;
  for (int32_t i = 0; i < m_states.count(); ++i)
    if (evaluate(m_states[i]->condition)) holding.add(i);
  if (holding.count() == 0) {
    if (CError* e = applyState(m_defaultState)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  for (int32_t i = 0; i < holding.count(); ++i)
    if (CError* e = applyState(*m_states[holding[i]])) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CStateSwitch::applyState(const CState& state) {
  if (!state.tag.isEmpty() && state.tag != m_currentTag) {
    if (CError* e = replaceTargets(state.tag)) return ZUN_LOCATION(kPath, e, getFullName());
    m_currentTag = state.tag;
  }
  for (auto& entry : state.attributes) {
    CStringList words;
    entry.key.split(words, ' ', true, true);
    for (int32_t i = 0; i < words.count(); ++i) {
      CObject* object = nullptr;
      if (CError* e = findObjectChecked<CObject>(&object, words.at(i)))
        return ZUN_LOCATION(kPath, e, getFullName());
      if (CError* e = object->applyAttributes(entry.value, true))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  return nullptr;
}

CError* CStateSwitch::replaceTargets(const CString& tag) {
  for (int32_t i = 0; i < m_targets.count(); ++i) {
    CTarget<CObject*>* target = m_targets[i];
    CObject* old = target->resolve();
    if (!old) {
      // Nothing to replace: the other targets still take the template.
      const CByteBuffer path = target->getTargetName().toUTF8();
      const CByteBuffer self = getFullName().toUTF8();
      CConsole::printLine("State tag '%s': no target '%s' // %s",
                          reinterpret_cast<const char*>(tag.toUTF8().data()),
                          reinterpret_cast<const char*>(path.data()),
                          reinterpret_cast<const char*>(self.data()));
      continue;
    }
    CObject* parent = old->getParent();
    const CString name = old->getName();
    old->destroy();
    // Until a replacement exists the target names nothing, so it never reaches the
    // destroyed object.
    target->init(this, CString(), CString(), nullptr, CString());
    if (!parent) continue;
    CObject* created = nullptr;
    if (CError* e = parent->createChild<CObject>(&created, tag, name, true, nullptr, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    target->init(this, created->getFullName(), CString(), nullptr, CString());
    target->reportMissing = true;
  }
  return nullptr;
}

}  // namespace zun
