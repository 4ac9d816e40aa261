#pragma once

// "ui:instance-preset-selector": the current program's name in a readout
// ("preset-name-readout") with previous and next arrows, over the programs of the
// registry "param-registry" that the host sees as the instance's programs. It listens to
// that registry through the interface client and changes or renames the program only by
// request, so the readout always shows what the audio side reported. Stepping wraps at
// both ends. Draws nothing itself. Editor thread only.

#include <cstdint>

#include "CParamInterfaceListener.h"
#include "CStringList.h"
#include "CTarget.h"
#include "CView.h"

namespace zun {

class CAudioInterfaceClient;
class CReadOut;

class CInstancePresetSelector : public CView, public CParamInterfaceRegistryListener {
public:
  static constexpr uint32_t kNoListen = 0xFFFFFFFFu;

  CInstancePresetSelector() = default;
  ~CInstancePresetSelector() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void deinit() override;

  // --- Registry listener and own operations (in slot order) -----------------------------
  void onRegistryListen() override {}
  void onUpdateRegistry(bool factory, const CString& registryId, const CStringList& names,
                        uint32_t currentProgram) override;
  virtual CError* onNextPreset();
  virtual CError* onPrevPreset();
  virtual CError* onTextChanged();

  // Requests program current + step: below 0 the last, at or past the end the first.
  void stepPreset(int32_t step);
  // The program next (step > 0) or previous (step < 0) to current among count programs.
  static uint32_t stepTarget(int32_t current, int32_t count, int32_t step);

  uint32_t listenId() const { return m_listenId; }
  int32_t currentIndex() const { return m_currentIndex; }
  const CStringList& programNames() const { return m_programNames; }

private:
  void refreshReadout();
  // Requests the next (step > 0) or previous program.
  void requestStep(int32_t step);

  uint32_t m_listenId = kNoListen;
  int32_t m_currentIndex = -1;
  CTarget<CAudioInterfaceClient*> m_client;
  CTarget<CReadOut*> m_readout;
  CStringList m_programNames;
};

}  // namespace zun
