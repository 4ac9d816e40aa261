#pragma once

// The interfaces through which the editor side of the parameter interface hands the
// updates of a listen to the editor objects that asked for them. Listeners are not
// owned by the client; an editor object cancels its listens before it goes away.

#include <cstdint>

#include "CCheckedObject.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CAudioPreset;
class CAudioPresetBank;
class CError;
class CInputStream;
struct CAudioParamChange;

class CParamInterfaceParamListener : public CCheckedObject {
public:
  virtual ~CParamInterfaceParamListener() = default;
  // Reads exactly the description part of "update-param-info" from in: a u32 presence
  // flag and, when it is set, a description data set. The client reads the values part
  // from the same stream afterwards. An error aborts the message.
  virtual CError* onUpdateParamInfo(CInputStream& in) = 0;
  // One change of the parameter's values.
  virtual void onUpdateParam(const CAudioParamChange& change) = 0;
};

class CParamInterfaceRegistryListener : public CCheckedObject {
public:
  virtual ~CParamInterfaceRegistryListener() = default;
  // Called right after "listen-registry" went out; the caller's id variable already
  // holds the new listen id, so registry requests may be sent from here.
  virtual void onRegistryListen() = 0;
  // factory false: the session bank's names and its current program; true: the
  // factory bank's names and -1.
  virtual void onUpdateRegistry(bool factory, const CString& registryId, const CStringList& names,
                                uint32_t currentProgram) {
    (void)factory;
    (void)registryId;
    (void)names;
    (void)currentProgram;
  }
  // Answers to requestPreset and requestBank, with the tag the request carried. The
  // preset or bank is destroyed when the call returns; copy what is kept.
  virtual CError* onRegistryPreset(uint32_t tag, const CAudioPreset& preset) {
    (void)tag;
    (void)preset;
    return nullptr;
  }
  virtual CError* onRegistryBank(uint32_t tag, const CAudioPresetBank& bank) {
    (void)tag;
    (void)bank;
    return nullptr;
  }
};

}  // namespace zun
