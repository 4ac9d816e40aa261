#pragma once

// A node of the object tree: a named object with typed attributes, the setters and
// event handlers of its class, owned children, event subscriptions, run-time templates
// and scheme links. Objects live in pool blocks and are deleted only by destroy().

#include <pthread.h>

#include <cstdint>
#include <type_traits>

#include "CArray.h"
#include "CAttrValue.h"
#include "CCheckedObject.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CCompiledXMLElement;
class CNotifyServer;
class CObjectEventBridge;
class CXMLData;
// The payload of a run-time template; defined and read by the description loader.
struct CXMLNodeData;

// What the description loader lends the tree: freeing a template's payload, its root
// tag, and reading it into an object made from it. Unset until the loader installs it.
struct CNodeDataOps {
  void (*free)(CXMLNodeData* data) = nullptr;
  const CString& (*tag)(const CXMLNodeData* data) = nullptr;
  // Reads the template's root element into target: its attributes (setters queued) or
  // its children (each fully initialised).
  CError* (*read)(CObject* target, CObject* templ, bool attributes, bool children) = nullptr;
};

class CObject : public CCheckedObject {
public:
  // An object made by a create function: no parent, root or server yet.
  CObject();
  // A root bound to server (may be null); the root owns the server.
  explicit CObject(CNotifyServer* server);
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject();

  // --- Life phases (in slot order) ------------------------------------------------
  virtual CError* init();
  virtual CError* initAttrs();
  virtual CError* initChilds();
  virtual CError* onChildAdded(CObject* child);
  virtual void removeChild(CObject* child);
  virtual void deinit();
  virtual void detach();
  virtual CError* setSchemeAttr(CObject* scheme, const CString& name, const CAttrValue& value);
  virtual CError* onReleaseChildBridged(CAttrMap& data);

  // --- Tree -------------------------------------------------------------------------
  void setNotifyServer(CNotifyServer* server);
  CNotifyServer* getNotifyServer() const { return m_notifyServer; }
  uint32_t getNotifyServerId() const;
  int32_t getObjectId() const { return m_objectId; }
  CObject* getParent() const { return m_parent; }
  CObject* getRoot() const { return m_root; }
  const CArray<CObject*, 8>& getChildren() const { return m_children; }
  uint32_t getPhase() const { return m_phase; }
  void setPhase(uint32_t phase) { m_phase = phase; }
  bool isReadOnly() const { return m_readOnly; }
  void setReadOnly(bool on) { m_readOnly = on; }
  const CString& getTypeTag() const { return m_typeTag; }

  const CString& getFullName();
  CString getName();
  CObject* findObject(const CString& path);
  CObject* findChild(const CString& name);
  CString resolvePathName(const CString& path);
  void getObjectFullName(const CString& path, CString& out);
  bool isDescendantOf(const CString& fullName);
  bool isSelfOrDescendantOf(const CString& fullName);
  bool hasRunTimeTemplate(const CString& name);
  CObject* findRunTimeTemplate(const CString& name);
  void destroy();
  void releaseBridged();
  void unlistenAll();

  // The process-wide shared object (null until the start-up sets it).
  static CObject* sharedObject();
  static void setSharedObject(CObject* object);

  // --- Descriptions ----------------------------------------------------------------------
  // Reads the embedded compiled description name (never a file) into this object: its
  // root element's attributes and children become this object's. runInit also drives
  // this object through its life phases.
  CError* loadXMLData(const CString& name, bool runInit);
  // Reads one element of description into this object: attributes (setters queued),
  // with runInit init and initAttrs, then the children (each fully initialised), with
  // runInit initChilds. A data element makes this object a template holder instead.
  CError* readElement(const CCompiledXMLElement& element, CXMLData* description, bool runInit,
                      bool skipAttributes, bool skipChildren);

  // --- Children ------------------------------------------------------------------------
  // Creates a child by tag (a template name when useTemplates, else a type id) without
  // initialising it.
  CError* addChild(CObject** out, const CString& tag, const CString& name, bool useTemplates);
  // Creates, checks the class of and fully initialises a child.
  template <typename T>
  CError* createChild(T** out, const CString& tag, const CString& name, bool requireTemplate,
                      CAttrMap* creationAttributes, const CAttrMap* attributes);
  // The object that attribute attributeName names by path, of class T.
  template <typename T>
  CError* findObjectByAttr(T** out, const CString& attributeName, bool required);
  // The object at path (as findObject), of class T; a find or cast error naming the path,
  // its resolved full name and this object otherwise.
  template <typename T>
  CError* findObjectChecked(T** out, const CString& path);
  // Enters a run-time template (a child holding a payload) under its name.
  void addRunTimeTemplate(CObject* templ);
  CXMLNodeData* getNodeData() const { return m_nodeData; }
  void setNodeData(CXMLNodeData* data);
  CObject* getRunTimeTemplate() const { return m_runTimeTemplate; }
  static CNodeDataOps& nodeDataOps();

  // --- Attributes ---------------------------------------------------------------------
  CAttrMap& attributes() { return m_attributes; }
  CError* setAttr(const CString& name, const CString& text, bool applyNow);
  CError* setAttrValue(const CString& name, const CAttrValue& value, bool applyNow);
  // Stores text as a plain string, without reference expansion or typing: for texts
  // that are data (names users type, pasted text).
  CError* setAttrLiteral(const CString& name, const CString& text, bool applyNow);
  CError* applyAttributes(const CAttrMap& attributes, bool runNow);
  CError* runAttrHandler(const CString& name, CAttrValue& stored, bool applyNow);
  CError* runPendingAttrs();
  CError* propagateToSchemeUsers(const CString& name, const CAttrValue& value);
  const CString& resolveAttrReference(const CString& reference, const CString& name,
                                      const CString& defaultText, bool thisObjectOnly);
  const CString& resolveSchemeReference(const CString& name, const CString& reference);
  CError* processSchemeAttribute(const CString& text, bool applyNow);
  // Longest text an expansion may grow a value to: a value that refers to itself ("{}")
  // would otherwise multiply with every set. Texts that are longer to begin with may
  // still be expanded as long as they do not grow.
  static constexpr int32_t kMaxExpandedLength = 65536;
  // Expands the brace references of text in place; false when nothing was replaced.
  CError* expandReferences(CString& text, const CString& name, bool* replaced);

  // --- Typed access ---------------------------------------------------------------------
  template <size_t N>
  bool getAttrBool(const char (&name)[N]) {
    CAttrValue* v = findAttr(name);
    return v ? v->getBool() : false;
  }
  template <size_t N>
  int32_t getAttrInt(const char (&name)[N]) {
    CAttrValue* v = findAttr(name);
    return v ? v->getInt() : 0;
  }
  template <size_t N>
  double getAttrDouble(const char (&name)[N]) {
    CAttrValue* v = findAttr(name);
    return v ? v->getDouble() : 0.0;
  }
  template <size_t N>
  const CString& getAttrString(const char (&name)[N]) {
    CAttrValue* v = findAttr(name);
    return v ? v->getString() : CString::empty();
  }
  const CString& getAttrString(const CString& name);
  CError* setAttrInt(const CString& name, int32_t value, bool applyNow);
  CError* setAttrDouble(const CString& name, double value, bool applyNow);
  CError* setAttrPointer(const CString& name, void* value, bool applyNow);
  template <typename T>
  CError* setAttrValue(const CString& name, const T& value, bool applyNow);

  // --- Events -----------------------------------------------------------------------------
  void listenObject(const CString& senderFullName, const CString& eventName,
                    const CString& handlerName);
  void unlistenObject(const CString& senderFullName, const CString& eventName);
  CError* sendEvent(const CString& eventName, CAttrMap& data, bool forceBridge);
  CError* sendEvent(const CString& eventName, bool forceBridge);
  CError* runEvent(const CString& eventName, CAttrMap& data);
  CError* runEvent(const CString& eventName);
  void runEventBridged(const CString& senderName, const CString& handlerName, CAttrMap& data);
  CObject* findEventBridge(pthread_t& bridgeThread, CObjectEventBridge*& bridge);
  // Makes this object the bridge owner of its subtree (bridge not owned here).
  void setOwnEventBridge(CObjectEventBridge* bridge, pthread_t thread);
  const CMap<CString, CMap<CString, CEventHandlerEntry>>& subscriptions() const {
    return m_subscriptions;
  }

  // --- Type registry --------------------------------------------------------------------
  // Points this object at a class record (done for a created child).
  void setClassInfo(const CClassInfo* info);
  static CError* registerCreator(const CString& typeId, CObject* (*create)(), CClassInfo* info);
  static void registerHandlers(CClassInfo* info);
  static CObject* create();

  // Scheme maps, for inspection.
  const CMap<CObject*, CStringMap>& schemeUsers() const { return m_schemeUsers; }
  const CMap<CObject*, uint32_t>& usedSchemes() const { return m_usedSchemes; }

protected:
  template <size_t N>
  CAttrValue* findAttr(const char (&name)[N]) {
    CAttrMap::CNode* node = m_attributes.find(static_cast<const char*>(name));
    return node ? &node->value : nullptr;
  }
  void bindToServer(CNotifyServer* server);
  void enterChildName(CObject* child, const CString& requested);

  const CAttrSetterMap* m_attrSetters;
  CAttrMap m_attributes;
  CAttrValue* m_pendingAttrs = nullptr;
  CArray<CObject*, 8> m_children;
  CObjectEventBridge* m_eventBridge = nullptr;
  const CEventHandlerMap* m_eventHandlers;
  uint32_t m_phase = 0;
  uint8_t m_readOnly = 0;
  CXMLNodeData* m_nodeData = nullptr;
  CAttrMap* m_creationAttributes = nullptr;
  CObject* m_runTimeTemplate = nullptr;
  CMap<CString, CMap<int32_t, CObject*>> m_childrenByName;
  CMap<CString, CMap<CString, CEventHandlerEntry>> m_subscriptions;
  CNotifyServer* m_notifyServer = nullptr;
  CObject* m_parent = nullptr;
  CObject* m_root = nullptr;
  int32_t m_objectId = -1;
  CString m_typeTag;
  CMap<CString, CObject*> m_runTimeTemplates;
  pthread_t m_bridgeThread{};
  uint8_t m_noOwnBridge = 1;
  CMap<CObject*, CStringMap> m_schemeUsers;
  CMap<CObject*, uint32_t> m_usedSchemes;
};

// Source-path helpers for error location lines.
#define ZUN_LOCATION(path, error, context) \
  ::zun::CError::make((error), ::zun::CString(path), __LINE__, (context), ::zun::CString::empty())

template <typename T>
CError* CObject::createChild(T** out, const CString& tag, const CString& name, bool requireTemplate,
                             CAttrMap* creationAttributes, const CAttrMap* attributes) {
  constexpr const char* kPath = "Sources/Core/CObject";
  *out = nullptr;
  if (requireTemplate && !hasRunTimeTemplate(tag))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_createChild_NoTemplate Run-time template '%1' "
                                "does not exist."),
                        tag);
  CObject* child = nullptr;
  if (CError* e = addChild(&child, tag, name, true)) return ZUN_LOCATION(kPath, e, getFullName());
  T* typed = dynamic_cast<T*>(child);
  if (!typed) {
    if (child) child->destroy();
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_createChild_InvalidObjectClass Object of invalid "
                                "class created (child tag '%1', child name '%2')."),
                        tag, name);
  }
  *out = typed;
  child->m_creationAttributes = creationAttributes;
  if (attributes) {
    if (CError* e = child->applyAttributes(*attributes, false))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = child->init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = child->initAttrs()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = child->initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

template <typename T>
CError* CObject::findObjectByAttr(T** out, const CString& attributeName, bool required) {
  constexpr const char* kPath = "Sources/Core/CObject";
  const CString value = getAttrString(attributeName);
  if (value.isEmpty()) {
    *out = nullptr;
    if (!required) return nullptr;
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CObject_findObjectByAttr_AttrEmpty Object name attribute "
                                "'%1' cannot be empty at %2."),
                        attributeName, getFullName());
  }
  CObject* found = findObject(value);
  if (!found)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CObject_findObjectByAttr_FindError Name attribute '%1' "
                                "refers to a non-existent object '%2' ('%3') at %4."),
                        attributeName, value, resolvePathName(value), getFullName());
  *out = dynamic_cast<T*>(found);
  if (!*out)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CObject_findObjectByAttr_CastError Name attribute '%1' "
                                "refers to object '%2' ('%3') of incompatible type at %4."),
                        attributeName, value, resolvePathName(value), getFullName());
  return nullptr;
}

template <typename T>
CError* CObject::findObjectChecked(T** out, const CString& path) {
  constexpr const char* kPath = "Sources/Core/CObject";
  *out = nullptr;
  CObject* found = findObject(path);
  if (!found)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_findObjectChecked_FindError Unable to find object "
                                "'%1' ('%2') at %3."),
                        path, resolvePathName(path), getFullName());
  *out = dynamic_cast<T*>(found);
  if (!*out)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_findObjectChecked_CastError Incompatible type of "
                                "object '%1' ('%2') at %3."),
                        path, found->getFullName(), getFullName());
  return nullptr;
}

template <typename T>
CError* CObject::setAttrValue(const CString& name, const T& value, bool applyNow) {
  if (m_readOnly || name.isEmpty()) return nullptr;
  CAttrValue& stored = m_attributes.findOrInsert(name)->value;
  if constexpr (std::is_same_v<T, int32_t>)
    stored.setInt(value);
  else if constexpr (std::is_same_v<T, double>)
    stored.setDouble(value);
  else
    stored.setPointer(value);
  constexpr const char* kPath = "Sources/Core/CObject";
  if (CError* e = runAttrHandler(name, stored, applyNow))
    return CError::make(e, CString(kPath), 1775, getFullName(), CString::empty());
  if (CError* e = propagateToSchemeUsers(name, stored))
    return CError::make(e, CString(kPath), 1776, getFullName(), CString::empty());
  return nullptr;
}

}  // namespace zun
