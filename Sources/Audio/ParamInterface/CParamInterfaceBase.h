#pragma once

// The audio side of one instance's parameter interface: it answers the editors' requests
// about parameters, registries, presets, banks and the undo history, and sends them
// updates. Each editor listen (parameter or registry) gets a listener that forwards the
// changes to the client that made the listen id; value changes an editor makes are
// bracketed with host gestures through the open undo data sets; the object is itself the
// instance's undo history and tells every editor when the history changes.
//
// Every request is checked against its sender: listen ids, undo data ids and the client
// ids of requests must belong to the client the transport received the message from, and
// groups, elements and counts must lie within the parameter's bounds. Refused requests
// change nothing and are not answered.
//
// Locks, outermost first: the connector's mutex, the message mutex, the interface mutex
// (listener maps and undo data sets), the undo history's mutex, parameter locks; the
// connector's queue lock last. Listeners forwarding a notification take none of this
// object's locks.

#include <pthread.h>

#include <cstdint>

#include "CAudioParamUndo.h"
#include "CMap.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "CUpdateNotifier.h"

namespace zun {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamInfo;
class CAudioParamRegistry;
class CClassInfo;
class CParamInterfaceBaseConnector;
struct CAudioParamChange;

class CParamInterfaceBase : public CAudioParamUndo, public CParamMessageEndpoint {
public:
  static void registerHandlers(CClassInfo* info);

  CParamInterfaceBase();
  ~CParamInterfaceBase() override;

  // Resolves "base-connector" and "param-collector" (both required), then registers with
  // the connector, from which moment requests arrive.
  CError* init() override;
  // Detaches every listener and unregisters from the connector.
  void deinit() override;

  // The client's parameter and registry listens and its open undo data sets go.
  void onClientReleased(uint32_t clientId) override;
  // The history changed: update-undo-history to every client.
  void onUndoHistoryChanged() override;
  // An element of a parameter joins (leaves) an open undo data set.
  virtual void onParamEditBegin(CAudioParam* param, uint32_t group, uint32_t element);
  virtual void onParamEditEnd(CAudioParam* param, uint32_t group, uint32_t element);

  // --- Request handlers: each reads its fields from the message reader ----------------------
  virtual CError* onCreateUndoData();
  virtual CError* onRemoveUndoData();
  virtual CError* onSubmitUndoData();
  virtual CError* onRequestUndoHistory();
  virtual CError* onSetUndoHistoryPos();
  virtual CError* onListenParam();
  virtual CError* onUnlistenParam();
  virtual CError* onChangeParam();
  virtual CError* onResetParam();
  virtual CError* onListenRegistry();
  virtual CError* onUnlistenRegistry();
  virtual CError* onSetCurrentProgram();
  virtual CError* onRenamePreset();
  virtual CError* onActivateFactoryPreset();
  virtual CError* onActivatePreset();
  virtual CError* onRequestPreset();
  virtual CError* onRequestBank();
  virtual CError* onSetDefaultPreset();
  virtual CError* onActivateDefaultPreset();
  virtual CError* onExchangeShadowPreset();
  virtual CError* onUpdateShadowPreset();

  // --- Updates -------------------------------------------------------------------------------
  // clientId kParamAllClients: every client.
  void sendUpdateUndoHistory(uint32_t clientId);
  // To client listenId >> 16. info and record may be null.
  void sendUpdateParamInfo(uint32_t listenId, const CAudioParamInfo* info,
                           const CAudioParamChange* record);
  void sendUpdateParam(uint32_t listenId, const CAudioParamChange& record);
  // kind 0: session bank names and current program; 1: factory names (master only).
  void sendUpdateRegistry(uint32_t listenId, uint32_t kind);

  // --- Registry lookup -----------------------------------------------------------------------
  CError* getRegistry(uint32_t listenId, CAudioParamRegistry*& out);
  // Reads the registry listen id from the message (checked against the sender), then
  // getRegistry.
  CError* findRegistryOfMessage(CAudioParamRegistry*& out);

  CParamInterfaceBaseConnector* connector() const { return m_connector; }
  CAudioParamCollector* paramCollector() const { return collector(); }
  // Open undo data sets and listens, for inspection.
  int32_t openUndoDataCount();
  int32_t paramListenCount();
  int32_t registryListenCount();

protected:
  // Hands a finished message to the connector (dropped without connector).
  void sendMessage(uint32_t clientId, CParamMessageBuilder& message);
  // Refuses an id (listen or undo data id) that belongs to another client than the one
  // whose message is running.
  CError* checkSendersId(uint32_t id, int line);
  // Refuses a client id other than the sender's.
  CError* checkSendersClient(uint32_t clientId, int line);
  // Refuses a value outside its range.
  CError* outOfRange(int line, int64_t value);
  // Ends the host gestures of every open undo data set and drops the sets.
  void closeOpenUndoData();
  // Channel groups an editor may address; CAudioInterfaceBase asks its provider.
  virtual uint32_t groupLimit();
  // Guards the listener maps and the undo data sets (recursive).
  pthread_mutex_t& interfaceMutex() { return m_interfaceMutex; }

  // Counter of update-sample-rate messages; the first carries 1.
  uint32_t m_sampleRateStamp = 0;

private:
  class CParamListener : public CUpdateListener {
  public:
    CParamListener(CParamInterfaceBase* owner, CAudioParam* param, uint32_t listenId)
        : m_owner(owner), m_param(param), m_listenId(listenId) {}
    ~CParamListener() override { detach(); }
    void onUpdate(const void* updateData) override;
    CAudioParam* param() const { return m_param; }

  private:
    CParamInterfaceBase* m_owner;
    CAudioParam* m_param;
    uint32_t m_listenId;
  };
  class CRegistryListener : public CUpdateListener {
  public:
    CRegistryListener(CParamInterfaceBase* owner, CAudioParamRegistry* registry, uint32_t listenId)
        : m_owner(owner), m_registry(registry), m_listenId(listenId) {}
    ~CRegistryListener() override { detach(); }
    void onUpdate(const void* updateData) override;
    CAudioParamRegistry* registry() const { return m_registry; }

  private:
    CParamInterfaceBase* m_owner;
    CAudioParamRegistry* m_registry;
    uint32_t m_listenId;
  };

  // Ends the host gestures of every element the set's edits began.
  void endUndoDataEdits(CAudioParamUndoEntry& set);
  void sendRegistryNames(uint32_t listenId, CAudioParamRegistry* registry, uint32_t kind);
  CError* readRegistryRequest(CAudioParamRegistry*& out, int line);

  CParamInterfaceBaseConnector* m_connector = nullptr;
  bool m_registered = false;
  pthread_mutex_t m_interfaceMutex;
  CMap<uint32_t, CAudioParamUndoEntry*> m_undoSets;      // owned
  CMap<uint32_t, CParamListener*> m_paramListens;        // owned
  CMap<uint32_t, CRegistryListener*> m_registryListens;  // owned
};

}  // namespace zun
