// The object tree: construction, names, paths, children and teardown.

#include "CObject.h"

#include <cstdio>

#include "CLog.h"
#include "CNotifyServer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CObject";

CObject* g_sharedObject = nullptr;

// Splits "base#n" at its first '#'. number is 0 when there is none or it is no integer.
void splitName(const CString& name, CString& base, int32_t& number, bool& hasHash,
               CString& suffix) {
  const int32_t hash = name.find(CString("#"), 0);
  hasHash = hash >= 0;
  if (!hasHash) {
    base = name;
    number = 0;
    suffix = CString();
    return;
  }
  base = name.substring(0, hash);
  suffix = name.substring(hash + 1, -1);
  number = suffix.toInt(0);
}

}  // namespace

CNodeDataOps& CObject::nodeDataOps() {
  static CNodeDataOps ops;
  return ops;
}

CObject* CObject::sharedObject() {
  return g_sharedObject;
}
void CObject::setSharedObject(CObject* object) {
  g_sharedObject = object;
}

CObject::CObject()
    : m_attrSetters(&CTypeRegistry::plainObjectInfo().attrSetters),
      m_eventHandlers(&CTypeRegistry::plainObjectInfo().eventHandlers) {}

CObject::CObject(CNotifyServer* server) : CObject() {
  m_root = this;
  bindToServer(server);
}

CObject::~CObject() {
  if (!m_parent && m_notifyServer && m_root == this) poolDelete(m_notifyServer);
  if (m_nodeData && nodeDataOps().free) nodeDataOps().free(m_nodeData);
  m_nodeData = nullptr;
}

void CObject::bindToServer(CNotifyServer* server) {
  m_notifyServer = server;
  m_objectId = server ? server->takeObjectId() : -1;
}

void CObject::setNotifyServer(CNotifyServer* server) {
  bindToServer(server);
}

uint32_t CObject::getNotifyServerId() const {
  return m_notifyServer ? m_notifyServer->instanceId() : 0;
}

void CObject::setClassInfo(const CClassInfo* info) {
  m_attrSetters = &info->attrSetters;
  m_eventHandlers = &info->eventHandlers;
}

const CString& CObject::getFullName() {
  return getAttrString("full-name");
}

CString CObject::getName() {
  const CString& full = getFullName();
  for (int32_t i = full.length() - 1; i >= 0; --i)
    if (full.at(i) == '.') return full.substring(i + 1, -1);
  return full;
}

// Start object and first position of a path, or null.
static CObject* pathStart(CObject* self, const CString& path, int32_t& pos, bool& sharedMissing) {
  sharedMissing = false;
  pos = 0;
  const uint32_t c = path.at(0);
  if (c == '.' || c == '^') return self;
  if (path.length() >= 8 && path.substring(0, 8) == CString("shared::")) {
    pos = 8;
    CObject* shared = CObject::sharedObject();
    if (!shared) {
      sharedMissing = true;
      return nullptr;
    }
    return shared->getRoot() ? shared->getRoot() : shared;
  }
  if (c == '/') pos = 1;
  return self->getRoot() ? self->getRoot() : self;
}

CObject* CObject::findObject(const CString& path) {
  if (path.isEmpty()) return nullptr;
  int32_t pos = 0;
  bool sharedMissing = false;
  CObject* current = pathStart(this, path, pos, sharedMissing);
  if (!current) return nullptr;
  int32_t segmentStart = pos;
  const int32_t length = path.length();
  for (int32_t i = pos; i <= length; ++i) {
    const uint32_t c = i < length ? path.at(i) : 0;
    if (c == '^') {
      current = current->m_parent;
      if (!current) return nullptr;
      if (i == length - 1) return current;
      segmentStart = i + 1;
    } else if (c == '.' || i == length) {
      if (i > segmentStart) {
        current = current->findChild(path.substring(segmentStart, i - segmentStart));
        if (!current) return nullptr;
      }
      if (i == length) return current;
      segmentStart = i + 1;
    }
  }
  return current;
}

CObject* CObject::findChild(const CString& name) {
  CString base, suffix;
  int32_t number = 0;
  bool hasHash = false;
  splitName(name, base, number, hasHash, suffix);
  auto* entry = m_childrenByName.find(base);
  if (!entry || entry->value.isEmpty()) return nullptr;
  CMap<int32_t, CObject*>& numbers = entry->value;
  if (!hasHash) return numbers.first()->value;
  if (suffix.isEmpty()) {
    auto* node = numbers.first();
    while (CMap<int32_t, CObject*>::next(node)) node = CMap<int32_t, CObject*>::next(node);
    return node->value;
  }
  bool ok = false;
  const int32_t n = suffix.toInt(0, &ok);
  if (!ok) return nullptr;
  auto* node = numbers.find(n);
  return node ? node->value : nullptr;
}

// The full name a child named segment of object would have.
static CString joinedName(CObject* object, const CString& rest) {
  const CString& full = object->getFullName();
  if (full.isEmpty()) return rest;
  return full + "." + rest;
}

CString CObject::resolvePathName(const CString& path) {
  if (path.isEmpty()) return CString();
  int32_t pos = 0;
  bool sharedMissing = false;
  CObject* current = pathStart(this, path, pos, sharedMissing);
  if (!current) return CString();
  int32_t segmentStart = pos;
  const int32_t length = path.length();
  for (int32_t i = pos; i < length; ++i) {
    const uint32_t c = path.at(i);
    if (c == '.') {
      if (i > segmentStart) {
        CObject* child = current->findChild(path.substring(segmentStart, i - segmentStart));
        if (!child) return joinedName(current, path.substring(segmentStart, -1));
        current = child;
      } else if (i == length - 1) {
        return current->getFullName();
      }
      segmentStart = i + 1;
    } else if (c == '/') {
      current = m_root ? m_root : this;
      segmentStart = i + 1;
    } else if (c == '^') {
      current = current->m_parent;
      if (!current) return CString();
      if (i == length - 1) return current->getFullName();
      segmentStart = i + 1;
    }
  }
  if (segmentStart >= length) return CString();
  const CString segment = path.substring(segmentStart, -1);
  CObject* child = current->findChild(segment);
  if (child) return child->getFullName();
  return joinedName(current, segment);
}

void CObject::getObjectFullName(const CString& path, CString& out) {
  CObject* found = findObject(path);
  out = found ? found->getFullName() : CString();
}

bool CObject::isDescendantOf(const CString& fullName) {
  if (fullName.isEmpty()) return true;
  const CString& own = getFullName();
  const int32_t n = fullName.length();
  if (own.length() <= n || own.at(n) != '.') return false;
  return own.substring(0, n) == fullName;
}

bool CObject::isSelfOrDescendantOf(const CString& fullName) {
  if (fullName.isEmpty() || fullName == getFullName()) return true;
  return isDescendantOf(fullName);
}

CObject* CObject::findRunTimeTemplate(const CString& name) {
  for (CObject* o = this; o; o = o->m_parent) {
    if (auto* node = o->m_runTimeTemplates.find(name)) return node->value;
  }
  if (g_sharedObject) {
    if (auto* node = g_sharedObject->m_runTimeTemplates.find(name)) return node->value;
  }
  return nullptr;
}

bool CObject::hasRunTimeTemplate(const CString& name) {
  return findRunTimeTemplate(name);
}

void CObject::addRunTimeTemplate(CObject* templ) {
  m_runTimeTemplates.findOrInsert(templ->getName())->value = templ;
}

void CObject::setNodeData(CXMLNodeData* data) {
  if (m_nodeData && m_nodeData != data && nodeDataOps().free) nodeDataOps().free(m_nodeData);
  m_nodeData = data;
}

void CObject::enterChildName(CObject* child, const CString& requested) {
  CString base, suffix;
  int32_t number = 0;
  bool hasHash = false;
  splitName(requested, base, number, hasHash, suffix);
  CMap<int32_t, CObject*>& numbers = m_childrenByName.findOrInsert(base)->value;
  if (numbers.find(number)) {
    auto* last = numbers.first();
    while (CMap<int32_t, CObject*>::next(last)) last = CMap<int32_t, CObject*>::next(last);
    number = last->key + 1;
  }
  numbers.findOrInsert(number)->value = child;
  CString name = base;
  if (number != 0) name = name + "#" + CString::fromInt(number);
  // Stored directly: no setter, no scheme users.
  child->m_attributes.findOrInsert("full-name")->value.setFromString(joinedName(this, name));
}

CError* CObject::addChild(CObject** out, const CString& tag, const CString& name,
                          bool useTemplates) {
  *out = nullptr;
  if (m_readOnly)
    return CError::make(
        nullptr, CString(kPath), __LINE__, getFullName(),
        CString("@zunstr_CObject_addChild_ReadOnly Error adding child to read-only object."));
  CObject* templ = useTemplates ? findRunTimeTemplate(tag) : nullptr;
  CString classTag = tag;
  if (templ && templ->m_nodeData && nodeDataOps().tag)
    classTag = nodeDataOps().tag(templ->m_nodeData);
  CObject* child = nullptr;
  if (const CTypeRegistry::CCreator* creator = CTypeRegistry::find(classTag)) {
    child = creator->create();
    if (!child)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CObject_addChild_NoMemory Object '%1' (tag '%2') "
                                  "could not be created."),
                          name, classTag);
    child->setClassInfo(creator->info);
  } else {
    child = poolNew<CObject>();
    if (classTag != CString("template") && classTag != CString("content")) {
      const CString n = CString::copyAsNarrow(name), t = CString::copyAsNarrow(classTag);
      const CString& full = getFullName();
      if (full.isEmpty()) {
        CConsole::printLine("Creating CObject '%s' (tag '%s')", n.narrowData(), t.narrowData());
      } else {
        char line[1024];
        snprintf(line, sizeof line, "Creating CObject '%s' (tag '%s')", n.narrowData(),
                 t.narrowData());
        const CString f = CString::copyAsNarrow(full);
        char withName[1280];
        snprintf(withName, sizeof withName, "%s // %s", line, f.narrowData());
        CConsole::print(withName, true);
      }
    }
  }
  child->m_parent = this;
  child->bindToServer(m_notifyServer);
  child->m_root = m_root ? m_root : this;
  child->m_typeTag = classTag;
  child->m_runTimeTemplate = templ;
  child->m_creationAttributes = nullptr;
  *out = child;
  enterChildName(child, name);
  m_children.add(child);
  if (CError* e = onChildAdded(child)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::init() {
  if (m_runTimeTemplate && nodeDataOps().read) {
    if (CError* e = nodeDataOps().read(this, m_runTimeTemplate, true, false))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (m_creationAttributes) {
    if (CError* e = applyAttributes(*m_creationAttributes, false))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  m_phase = 1;
  return nullptr;
}

CError* CObject::initChilds() {
  m_readOnly = g_sharedObject ? 0 : 1;
  m_phase = 3;
  return nullptr;
}

CError* CObject::onChildAdded(CObject*) {
  return nullptr;
}

void CObject::removeChild(CObject* child) {
  for (int32_t i = 0; i < m_children.count(); ++i) {
    if (m_children[i] == child) {
      m_children.removeAt(i);
      break;
    }
  }
  CString base, suffix;
  int32_t number = 0;
  bool hasHash = false;
  splitName(child->getName(), base, number, hasHash, suffix);
  if (auto* entry = m_childrenByName.find(base)) {
    // Only the entry that is this child: another object's name must never be lost.
    auto* node = entry->value.find(number);
    if (node && node->value == child) entry->value.removeNode(node);
    if (entry->value.isEmpty()) m_childrenByName.removeNode(entry);
  }
  if (child->m_nodeData) {
    auto* node = m_runTimeTemplates.find(child->getName());
    if (node && node->value == child) m_runTimeTemplates.removeNode(node);
  }
}

void CObject::detach() {
  if (m_parent) m_parent->removeChild(this);
}

void CObject::unlistenAll() {
  for (auto& sender : m_subscriptions) {
    if (m_notifyServer)
      for (auto& event : sender.value) m_notifyServer->removeListener(this, sender.key, event.key);
    sender.value.clear();
  }
}

void CObject::deinit() {
  unlistenAll();
  for (auto& used : m_usedSchemes) used.key->m_schemeUsers.remove(this);
  for (auto& user : m_schemeUsers) user.key->m_usedSchemes.remove(this);
  m_usedSchemes.clear();
  m_schemeUsers.clear();
}

void CObject::destroy() {
  deinit();
  CArray<CObject*, 8> children;
  for (CObject* child : m_children) children.add(child);
  for (int32_t i = children.count() - 1; i >= 0; --i) children[i]->destroy();
  detach();
  if (g_sharedObject == this) g_sharedObject = nullptr;
  poolDelete(this);
}

void CObject::releaseBridged() {
  if (!m_parent) return;
  CAttrMap data;
  m_parent->runEventBridged(getFullName(), CString("release-child-bridged"), data);
}

CError* CObject::onReleaseChildBridged(CAttrMap& data) {
  CString name;
  if (auto* node = data.find("sender")) name = node->value.getString();
  if (CObject* found = findObject(name)) found->destroy();
  return nullptr;
}

CObject* CObject::create() {
  return poolNew<CObject>();
}

}  // namespace zun
