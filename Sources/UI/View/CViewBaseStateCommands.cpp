// The command lists of a view and running them.

#include <cstdio>

#include "CLog.h"
#include "CSharedAttribute.h"
#include "CStringList.h"
#include "CViewBaseState.h"
#include "CViewCommand.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBaseState";

CError* commandLocated(CError* e, int line, const CString& context) {
  return CError::make(e, CString(kPath), line, context, CString::empty());
}

std::string utf8(const CString& s) {
  const CByteBuffer b = s.toUTF8();
  return std::string(reinterpret_cast<const char*>(b.data()));
}

CObject* findFrom(CObject* from, const CString& path) {
  return path.isEmpty() ? nullptr : from->findObject(path);
}

}  // namespace

void CViewBaseState::addViewCommand(const CString& eventName, CViewCommand* command) {
  CArray<CViewCommand*, 4>& list = ensureStateData()->commands.findOrInsert(eventName)->value;
  for (CViewCommand* c : list)
    if (c == command) return;
  list.add(command);
}

void CViewBaseState::removeViewCommand(const CString& eventName, CViewCommand* command) {
  if (!stateData) return;
  auto* node = stateData->commands.find(eventName);
  if (!node) return;
  CArray<CViewCommand*, 4>& list = node->value;
  for (int32_t i = 0; i < list.count(); ++i) {
    if (list[i] == command) {
      list.removeAt(i);
      break;
    }
  }
  if (list.isEmpty()) stateData->commands.removeNode(node);
}

CError* CViewBaseState::runCommand(const CString& eventName, CAttrMap* data) {
  if (!stateData) return nullptr;
  auto* node = stateData->commands.find(eventName);
  if (!node) return nullptr;
  // A command may change the lists (a state change can create or drop commands): work
  // on a copy.
  CArray<CViewCommand*, 8> list;
  for (CViewCommand* c : node->value) list.add(c);
  for (CViewCommand* command : list) {
    if (CError* e = runOneCommand(command, eventName, data))
      return commandLocated(e, __LINE__, getFullName());
  }
  return nullptr;
}

CError* CViewBaseState::runOneCommand(CViewCommand* command, const CString& eventName,
                                      CAttrMap* data) {
  const bool busy = stateData->isMorphing || stateData->isTransitioning;
  const CString& whenSet = command->getAttrString("condition-state-set");
  if (!whenSet.isEmpty() && (busy || !stateData->activeStates.find(whenSet))) return nullptr;
  const CString& whenUnset = command->getAttrString("condition-state-unset");
  if (!whenUnset.isEmpty() && (busy || stateData->activeStates.find(whenUnset))) return nullptr;

  const CString& runEventName = command->getAttrString("run-event");
  if (!runEventName.isEmpty()) {
    CStringList targets;
    command->getAttrString("run-event-target").split(targets, ' ', true, true);
    for (int32_t i = 0; i < targets.count(); ++i) {
      CObject* target = findFrom(this, *targets[i]);
      CObject* params = findFrom(command, command->getAttrString("run-event-params"));
      CAttrMap eventData;
      if (params) {
        for (CObject* child : params->getChildren()) {
          if (!(child->getTypeTag() == CString("ui:param-data")))
            return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                                CString("@zunstr_CViewBaseState_runCommand_NoParamData "
                                        "Unexpected tag '%1', expected <param>."),
                                child->getTypeTag());
          eventData.findOrInsert(child->getAttrString("attr"))
              ->value.setLiteralString(child->getAttrString("value"));
        }
        const CString& popupTag = params->getAttrString("popup-tag");
        if (!popupTag.isEmpty())
          eventData.findOrInsert(CString("popup-tag"))->value.setLiteralString(popupTag);
      }
      const CString& forward = command->getAttrString("run-event-forward-params");
      if (data && !forward.isEmpty()) {
        CStringList keys;
        forward.split(keys, ' ', true, true);
        for (int32_t k = 0; k < keys.count(); ++k) {
          if (auto* value = data->find(*keys[k]))
            eventData.findOrInsert(*keys[k])->value.assign(value->value);
        }
      }
      if (!target) {
        char line[1024];
        std::snprintf(line, sizeof line, "Target not found: '%s' (command %s)",
                      utf8(*targets[i]).c_str(), utf8(eventName).c_str());
        const CString& self = getFullName();
        if (self.isEmpty()) {
          CConsole::print(line, true);
        } else {
          char full[1280];
          std::snprintf(full, sizeof full, "%s // %s", line, utf8(self).c_str());
          CConsole::print(full, true);
        }
        continue;
      }
      if (command->getAttrBool("is-run-event-bridged")) {
        target->runEventBridged(getFullName(), runEventName, eventData);
      } else if (CError* e = target->runEvent(runEventName, eventData)) {
        return commandLocated(e, __LINE__, getFullName());
      }
    }
  }

  struct StateAction {
    const char* attr;
    CError* (CViewBaseState::*apply)(const CString&, bool);
  };
  for (const StateAction& action : {StateAction{"set-state", &CViewBaseState::setState},
                                    StateAction{"unset-state", &CViewBaseState::unsetState},
                                    StateAction{"toggle-state", &CViewBaseState::toggleState}}) {
    const CString& names = command->getAttrString(CString(action.attr));
    if (names.isEmpty()) continue;
    auto* target =
        dynamic_cast<CViewBaseState*>(findFrom(this, command->getAttrString("state-target")));
    if (!target) continue;
    if (CError* e = (target->*action.apply)(names, false))
      return commandLocated(e, __LINE__, getFullName());
  }

  const CString& setName = command->getAttrString("set-attr");
  if (!setName.isEmpty()) {
    CObject* target = findFrom(this, command->getAttrString("set-attr-target"));
    if (!target) target = this;
    if (CError* e = target->setAttr(setName, command->getAttrString("set-attr-value"), true))
      return commandLocated(e, __LINE__, getFullName());
  }

  const CString& toggleName = command->getAttrString("toggle-attr");
  if (!toggleName.isEmpty()) {
    CObject* target = findFrom(this, command->getAttrString("toggle-attr-target"));
    if (!target) target = this;
    auto* current = target->attributes().find(toggleName);
    const bool on = current && current->value.getBool();
    if (CError* e = target->setAttrInt(toggleName, on ? 0 : 1, true))
      return commandLocated(e, __LINE__, getFullName());
  }

  const CString& sharedPath = command->getAttrString("reset-shared-attr");
  if (!sharedPath.isEmpty()) {
    if (auto* shared = dynamic_cast<CSharedAttribute*>(findFrom(this, sharedPath))) {
      if (CError* e = shared->setValue(shared->getAttrString("def-value")))
        return commandLocated(e, __LINE__, getFullName());
    }
  }
  return nullptr;
}

}  // namespace zun
