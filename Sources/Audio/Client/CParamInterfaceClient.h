#pragma once

// The editor side of the parameter interface. Editor objects call its request
// operations, each of which sends one message through the client connector and waits
// for nothing; the updates that come back are run by the connector on the editor thread
// as events of this object and handed to the listeners that asked for them, or kept
// here (the undo history). Everything runs on the editor thread; the connector holds the
// message mutex while an update runs.

#include <cstdint>

#include "CMap.h"
#include "CObject.h"
#include "CParamInterfaceListener.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "CStringList.h"

namespace zun {

class CAudioPreset;
class CParamInterfaceClientConnector;
struct CAudioParamChange;

class CParamInterfaceClient : public CObject, public CParamMessageEndpoint {
public:
  // Undo data id for a change or reset that belongs to no undo data set (-1): never issued,
  // and the audio side reads it as "no set" without checking whose it is.
  static constexpr uint32_t kNoUndoData = 0xFFFFFFFFu;
  // Group of activatePreset and requestPreset that stands for every channel group.
  static constexpr uint32_t kAllPresetGroups = 0xFFFFFFFFu;

  CParamInterfaceClient();
  ~CParamInterfaceClient() override;
  static void registerHandlers(CClassInfo* info);

  // Finds the connector named by "client-connector", registers with it, takes its client
  // id and asks for the undo history.
  CError* init() override;
  // Cancels every listen towards the audio side and leaves the connector.
  void deinit() override;

  // --- Update handlers (run by the connector, reader after the message name) ----------
  virtual CError* onUpdateUndoHistory();
  virtual CError* onUpdateParamInfo();
  virtual CError* onUpdateParam();
  virtual CError* onUpdateRegistry();
  virtual CError* onRegistryData();

  // --- Requests ----------------------------------------------------------------------
  void requestUndoHistory();
  uint32_t listenParam(const CString& name, CParamInterfaceParamListener* listener);
  void unlistenParam(uint32_t listenId);
  void changeParam(uint32_t listenId, const CAudioParamChange& change, uint32_t undoDataId);
  void resetParam(uint32_t listenId, int32_t group, int32_t element, uint32_t undoDataId,
                  bool useFirstDefault);
  uint32_t createUndoData(const CString& label, bool mergeable, uint32_t mergeKey);
  void removeUndoData(uint32_t undoDataId);
  void submitUndoData(uint32_t undoDataId, const CString& label);
  void setUndoHistoryPos(uint32_t position);
  void listenRegistry(const CString& name, CParamInterfaceRegistryListener* listener,
                      uint32_t* listenId);
  void unlistenRegistry(uint32_t listenId);
  void setCurrentProgram(uint32_t listenId, uint32_t program);
  void renamePreset(uint32_t listenId, uint32_t index, const CString& name);
  void activateFactoryPreset(uint32_t listenId, uint32_t index);
  // True when the transport accepted the message.
  bool activatePreset(uint32_t listenId, const CAudioPreset& preset, uint32_t group);
  void requestPreset(uint32_t listenId, uint32_t tag, bool factory, int32_t index, uint32_t group);
  void requestBank(uint32_t listenId, uint32_t tag, bool factory);
  void setDefaultPreset(uint32_t listenId, const CAudioPreset& preset);
  void activateDefaultPreset(uint32_t listenId);
  void exchangeShadowPreset(uint32_t listenId);
  void updateShadowPreset(uint32_t listenId);

  // --- Cached state --------------------------------------------------------------------
  uint32_t clientId() const { return m_clientId; }
  CParamInterfaceClientConnector* connector() const { return m_connector; }
  // Runs the connector's poll of the editor's client ("ui.interface-client", found from
  // anywhere in the editor's tree): what the main window does as it opens.
  static CError* pollEditorClient(CObject* from);
  // Labels of the undo history, oldest first, and its position, as last received.
  const CStringList& undoLabels() const { return m_undoLabels; }
  uint32_t undoPosition() const { return m_undoPosition; }
  bool isListeningParam(uint32_t listenId) const {
    return m_paramListens.find(int32_t(listenId)) != nullptr;
  }
  bool isListeningRegistry(uint32_t listenId) const {
    return m_registryListens.find(int32_t(listenId)) != nullptr;
  }

protected:
  struct CParamListen {
    CString name;
    CParamInterfaceParamListener* listener = nullptr;
  };
  struct CRegistryListen {
    CString name;
    CParamInterfaceRegistryListener* listener = nullptr;
  };

  // Gathers the message and hands it to the connector; false without a connector or
  // when the transport refused it.
  bool send(CParamMessageBuilder& message);
  // Logs a request that was not sent because an argument lies outside what the audio
  // side accepts.
  void refuse(const char* request, const CString& what);
  // Channel groups a group argument may name; the audio client narrows it once it knows
  // the instance's group count.
  virtual uint32_t groupLimit() const;
  bool isGroupArgument(uint32_t group, uint32_t allGroups) const {
    return group == allGroups || group < groupLimit();
  }

  uint32_t m_clientId = 0;
  CParamInterfaceClientConnector* m_connector = nullptr;

private:
  CError* deliverChange(CInputStream& in, CParamInterfaceParamListener* listener);

  CStringList m_undoLabels;
  uint32_t m_undoPosition = 0;
  CParamListenIdCounter m_undoDataIds;
  CParamListenIdCounter m_paramListenIds;
  CMap<int32_t, CParamListen> m_paramListens;
  CParamListenIdCounter m_registryListenIds;
  CMap<int32_t, CRegistryListen> m_registryListens;
};

}  // namespace zun
