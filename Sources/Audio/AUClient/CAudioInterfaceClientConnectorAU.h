#pragma once

// An editor's end of the AudioUnit transport: it takes a client id from the unit's
// custom property 64000 when initialised, writes each request into property
// 65000 + id, and on every tick of its timer child drains the updates queued for it
// (75000 + id gives the size, 70000 + id the bytes). The unit handle comes from the
// editor root's pointer variable "AudioUnitVarPtr".

#include "AudioUnitTypes.h"
#include "CParamInterfaceClientConnector.h"

namespace zun {

class CAudioInterfaceClientConnectorAU : public CParamInterfaceClientConnector {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  // Gives the client id back to the unit before the object leaves the tree.
  void detach() override;
  virtual void releaseClientId();
  bool sendClientData(CByteBuffer& message) override;
  CError* onTimer() override;
  virtual CError* attrFps(const CAttrValue& value);
  virtual CError* onTimerEvent();

  AudioUnit audioUnit() const { return m_unit; }

private:
  AudioUnit m_unit = nullptr;
  CObject* m_timer = nullptr;
};

}  // namespace zun
