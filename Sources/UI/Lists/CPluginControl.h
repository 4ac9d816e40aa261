#pragma once

// "ui:plugin-control": the plug-in-wide preset commands to the audio side's registry
// ("on-ab" swaps the current values with the shadow preset, "on-copy" copies them into it,
// "on-reset" activates the default preset), and the registry's default preset kept equal
// to the stored one (local item "default-preset", written by any instance's preset
// manager). A damaged stored preset leaves the last good one in force.

#include <cstdint>

#include "CAppDataBridgedListener.h"
#include "CAudioInterfaceClient.h"
#include "CAudioPreset.h"
#include "CObject.h"
#include "CParamInterfaceListener.h"
#include "CTarget.h"

namespace zun {

class CPluginControl : public CObject, public CParamInterfaceRegistryListener {
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;
  static constexpr const char* kItemName = "default-preset";

  CPluginControl();
  ~CPluginControl() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;

  // --- Own operations (in slot order) -----------------------------------------------------
  void onRegistryListen() override;
  virtual CError* onAB();
  virtual CError* onCopy();
  virtual CError* onReset();
  virtual CError* onDefaultPresetUpdate();

  void loadDefaultPreset();
  bool hasDefaultPreset() const { return m_hasDefaultPreset; }
  const CAudioPreset* defaultPreset() const { return m_defaultPreset; }
  uint32_t listenId() const { return m_listenId; }

private:
  CAudioInterfaceClient* client() { return m_client.resolve(); }

  uint32_t m_listenId = kNoListen;
  CTarget<CAudioInterfaceClient*> m_client;
  CAppDataBridgedListener m_defaultPresetListener;
  CAudioPreset* m_defaultPreset = nullptr;
  bool m_hasDefaultPreset = false;
};

}  // namespace zun
