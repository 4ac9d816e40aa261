// Attribute setting: reference expansion, setters run at once or queued, schemes.

#include "CObject.h"
#include "CStringList.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CObjectAttrs";

// Passes of one expansion; a value that keeps bringing in references is cut off here.
constexpr int kMaxExpansionPasses = 1024;
// Scheme changes in flight on this thread; a change that comes back to an attribute
// it is still passing through is a ring of scheme links.
constexpr int kMaxSchemeDepth = 64;
struct CSchemeHop {
  CObject* object;
  const CString* name;
};
thread_local CSchemeHop t_schemeHops[kMaxSchemeDepth];
thread_local int t_schemeDepth = 0;

int32_t indexOf(const CString& s, uint32_t c, int32_t start) {
  for (int32_t i = start; i < s.length(); ++i)
    if (s.at(i) == c) return i;
  return -1;
}

bool hasReference(const CString& text) {
  for (int32_t i = text.length() - 1; i >= 0; --i) {
    if (text.at(i) == '{') return i + 1 < text.length() && indexOf(text, '}', i + 1) >= 0;
  }
  return false;
}

}  // namespace

CError* CObject::expandReferences(CString& w, const CString& name, bool* replaced) {
  if (replaced) *replaced = false;
  for (int pass = 0;; ++pass) {
    int32_t open = -1;
    for (int32_t i = w.length() - 1; i >= 0; --i)
      if (w.at(i) == '{') {
        open = i;
        break;
      }
    if (open < 0 || open == w.length() - 1) return nullptr;
    const int32_t close = indexOf(w, '}', open + 1);
    if (close < 0) return nullptr;
    if (pass >= kMaxExpansionPasses)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CObject_expandReferences_Endless Attribute '%1' "
                                  "brings in references without end."),
                          name);
    const int32_t question = indexOf(w, '?', open + 1);
    CString body, defaultText;
    if (question >= 0 && question < close) {
      body = w.substring(open + 1, question - open - 1);
      defaultText = w.substring(question + 1, close - question - 1);
    } else {
      body = w.substring(open + 1, close - open - 1);
    }
    CString text;
    if (body.isEmpty())
      text = resolveAttrReference(body, name, defaultText, false);
    else if (body.at(0) == '@')
      text = resolveAttrReference(body.substring(1, -1), name, defaultText, true);
    else if (body.at(0) == '*')
      text = resolveSchemeReference(name, body.substring(1, -1));
    else
      text = resolveAttrReference(body, name, defaultText, false);
    const int32_t reference = close - open + 1;
    if (text.length() > reference && w.length() - reference + text.length() > kMaxExpandedLength)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CObject_expandReferences_TooLong Attribute '%1' "
                                  "expands past %2 characters."),
                          name, CString::fromInt(kMaxExpandedLength));
    w.replace(open, reference, text);
    if (replaced) *replaced = true;
  }
}

const CString& CObject::resolveAttrReference(const CString& reference, const CString& name,
                                             const CString& defaultText, bool thisObjectOnly) {
  const CString& s = reference.isEmpty() ? name : reference;
  CObject* start = this;
  CString attr;
  if (!s.isEmpty() && s.at(0) == '/') {
    const int32_t blank = indexOf(s, ' ', 1);
    CString path;
    if (blank >= 0) {
      path = s.substring(1, blank - 1);
      attr = s.substring(blank + 1, -1);
    } else {
      path = s.substring(1, -1);
      attr = name;
    }
    start = findObject(path);
    if (!start) return defaultText;
  } else {
    attr = s;
  }
  for (CObject* o = start; o; o = o->m_parent) {
    if (auto* node = o->m_attributes.find(attr)) return node->value.getString();
    if (thisObjectOnly) break;
  }
  return defaultText;
}

const CString& CObject::resolveSchemeReference(const CString& name, const CString& reference) {
  CStringList words;
  reference.split(words, ' ', true, true);
  if (words.count() < 2) return CString::empty();
  const CString& first = words.at(0);
  CObject* scheme = nullptr;
  if (first.at(0) == '/') {
    scheme = findObject(first.substring(1, -1));
  } else {
    for (CObject* o = this; o && !scheme; o = o->m_parent) {
      auto* entry = o->m_childrenByName.find(first);
      if (entry && !entry->value.isEmpty()) scheme = entry->value.first()->value;
    }
  }
  if (!scheme || scheme->m_readOnly || scheme == this) return CString::empty();
  const CString& schemeAttr = words.at(1);
  scheme->m_schemeUsers.findOrInsert(this)->value.findOrInsert(schemeAttr)->value = name;
  m_usedSchemes.findOrInsert(scheme)->value = 0;
  if (schemeAttr == CString("scheme")) return CString::empty();
  auto* node = scheme->m_attributes.find(schemeAttr);
  return node ? node->value.getString() : CString::empty();
}

CError* CObject::setAttr(const CString& name, const CString& text, bool applyNow) {
  if (m_readOnly || name.isEmpty()) return nullptr;
  CAttrValue* stored;
  if (!hasReference(text)) {
    stored = &m_attributes.findOrInsert(name)->value;
    stored->setFromString(text);
  } else {
    CString w = text;
    if (CError* e = expandReferences(w, name, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    stored = &m_attributes.findOrInsert(name)->value;
    stored->setFromString(w);
  }
  if (CError* e = runAttrHandler(name, *stored, applyNow))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = propagateToSchemeUsers(name, *stored))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::setAttrLiteral(const CString& name, const CString& text, bool applyNow) {
  if (m_readOnly || name.isEmpty()) return nullptr;
  CAttrValue& stored = m_attributes.findOrInsert(name)->value;
  stored.setLiteralString(text);
  if (CError* e = runAttrHandler(name, stored, applyNow))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = propagateToSchemeUsers(name, stored))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::setAttrValue(const CString& name, const CAttrValue& value, bool applyNow) {
  if (m_readOnly || name.isEmpty()) return nullptr;
  CAttrValue* stored = nullptr;
  if (value.kind() == CAttrValue::kString) {
    CAttrValue copy(value);
    const CString& text = copy.getString();
    if (!text.isEmpty() && hasReference(text)) {
      CString w = text;
      bool replaced = false;
      if (CError* e = expandReferences(w, name, &replaced))
        return ZUN_LOCATION(kPath, e, getFullName());
      if (replaced) {
        stored = &m_attributes.findOrInsert(name)->value;
        stored->setFromString(w);
      }
    }
  }
  if (!stored) {
    stored = &m_attributes.findOrInsert(name)->value;
    stored->assign(value);
  }
  if (CError* e = runAttrHandler(name, *stored, applyNow))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = propagateToSchemeUsers(name, *stored))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::applyAttributes(const CAttrMap& attributes, bool runNow) {
  if (m_readOnly) return nullptr;
  for (auto& entry : attributes) {
    if (CError* e = setAttrValue(entry.key, entry.value, false))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (runNow) {
    if (CError* e = runPendingAttrs()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

// Marks "no setter" in a value's setter cache.
static CAttrSetter noSetter() {
  return reinterpret_cast<CAttrSetter>(uintptr_t{1});
}

CError* CObject::runAttrHandler(const CString& name, CAttrValue& stored, bool applyNow) {
  if (!stored.isSetterKnown()) {
    auto* node = m_attrSetters ? m_attrSetters->find(name) : nullptr;
    stored.setCachedSetter(node && node->value ? node->value : noSetter());
  }
  const CAttrSetter setter = stored.cachedSetter();
  if (setter == noSetter()) return nullptr;
  if (applyNow) {
    if (CError* e = setter(this, &stored)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  if (stored.isQueued()) return nullptr;
  stored.setPendingNext(m_pendingAttrs);
  m_pendingAttrs = &stored;
  stored.setQueued(true);
  return nullptr;
}

CError* CObject::runPendingAttrs() {
  if (m_readOnly) return nullptr;
  CAttrValue* value = m_pendingAttrs;
  m_pendingAttrs = nullptr;
  while (value) {
    CAttrValue* next = value->pendingNext();
    value->setQueued(false);
    value->setPendingNext(nullptr);
    const CAttrSetter setter = value->isSetterKnown() ? value->cachedSetter() : noSetter();
    if (setter != noSetter() && setter) {
      if (CError* e = setter(this, value)) {
        for (CAttrValue* rest = next; rest;) {
          CAttrValue* after = rest->pendingNext();
          rest->setQueued(false);
          rest->setPendingNext(nullptr);
          rest = after;
        }
        return ZUN_LOCATION(kPath, e, getFullName());
      }
    }
    value = next;
  }
  return nullptr;
}

CError* CObject::initAttrs() {
  if (CError* e = runPendingAttrs()) return ZUN_LOCATION(kPath, e, getFullName());
  m_phase = 2;
  if (m_runTimeTemplate && nodeDataOps().read) {
    if (CError* e = nodeDataOps().read(this, m_runTimeTemplate, false, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CObject::setSchemeAttr(CObject*, const CString& name, const CAttrValue& value) {
  if (CError* e = setAttrValue(name, value, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::propagateToSchemeUsers(const CString& name, const CAttrValue& value) {
  if (m_schemeUsers.isEmpty()) return nullptr;
  for (int i = 0; i < t_schemeDepth; ++i) {
    if (t_schemeHops[i].object == this && *t_schemeHops[i].name == name)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CObject_propagateToSchemeUsers_SchemeRing Scheme links "
                                  "of attribute '%1' form a ring."),
                          name);
  }
  if (t_schemeDepth >= kMaxSchemeDepth)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_propagateToSchemeUsers_SchemeRing Scheme links "
                                "of attribute '%1' form a ring."),
                        name);
  t_schemeHops[t_schemeDepth++] = CSchemeHop{this, &name};
  CError* error = nullptr;
  // The value may live in this object's map; users never remove it, but a copy keeps
  // the pass independent of what the users store.
  const CAttrValue passed(value);
  for (auto& user : m_schemeUsers) {
    if (user.value.isEmpty()) {
      error = user.key->setSchemeAttr(this, name, passed);
    } else if (auto* mapped = user.value.find(name)) {
      error = user.key->setSchemeAttr(this, mapped->value, passed);
    }
    if (error) break;
  }
  --t_schemeDepth;
  if (error) return ZUN_LOCATION(kPath, error, getFullName());
  return nullptr;
}

CError* CObject::processSchemeAttribute(const CString& text, bool applyNow) {
  CStringList words;
  text.split(words, ' ', true, true);
  if (words.count() == 0) return nullptr;
  const CString& first = words.at(0);
  CObject* scheme = nullptr;
  if (first.at(0) == '/') {
    scheme = findObject(first.substring(1, -1));
  } else {
    for (CObject* o = this; o && !scheme; o = o->m_parent) {
      auto* entry = o->m_childrenByName.find(first);
      if (entry && !entry->value.isEmpty()) scheme = entry->value.first()->value;
    }
  }
  if (!scheme) return nullptr;
  if (scheme->m_readOnly)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_processSchemeAttribute_ReadOnlyScheme Attaching "
                                "to read-only scheme '%1' is an error."),
                        first);
  if (scheme == this)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_processSchemeAttribute_CircularSchemeRef "
                                "Circular scheme '%1' reference."),
                        first);
  CStringMap& entry = scheme->m_schemeUsers.findOrInsert(this)->value;
  m_usedSchemes.findOrInsert(scheme)->value = 0;
  if (words.count() == 1) {
    for (auto& attr : scheme->m_attributes) {
      if (CError* e = setAttrValue(attr.key, attr.value, applyNow))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
    return nullptr;
  }
  for (int32_t i = 1; i < words.count(); ++i) {
    CStringList pair;
    words.at(i).split(pair, '=', true, true);
    if (pair.count() == 0) continue;
    const CString a = pair.at(0);
    const CString b = pair.count() > 1 ? pair.at(1) : a;
    entry.findOrInsert(a)->value = b;
    if (a == CString("scheme")) continue;
    if (auto* node = scheme->m_attributes.find(a)) {
      if (CError* e = setAttrValue(b, node->value, applyNow))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  return nullptr;
}

const CString& CObject::getAttrString(const CString& name) {
  auto* node = m_attributes.find(name);
  return node ? node->value.getString() : CString::empty();
}

CError* CObject::setAttrInt(const CString& name, int32_t value, bool applyNow) {
  if (CError* e = setAttrValue<int32_t>(name, value, applyNow))
    return CError::make(e, CString("Sources/Core/CObject"), 1192, getFullName(),
                        CString::empty());
  return nullptr;
}

CError* CObject::setAttrDouble(const CString& name, double value, bool applyNow) {
  if (CError* e = setAttrValue<double>(name, value, applyNow))
    return CError::make(e, CString("Sources/Core/CObject"), 1175, getFullName(),
                        CString::empty());
  return nullptr;
}

CError* CObject::setAttrPointer(const CString& name, void* value, bool applyNow) {
  if (CError* e = setAttrValue<void*>(name, value, applyNow))
    return CError::make(e, CString("Sources/Core/CObject"), 1221, getFullName(),
                        CString::empty());
  return nullptr;
}

}  // namespace zun
