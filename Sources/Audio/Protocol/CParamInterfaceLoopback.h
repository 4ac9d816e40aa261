#pragma once

// An in-process transport: the audio side's connector queues updates per client, and
// each editor's connector runs its requests synchronously on the audio side and fetches
// its updates on every timer tick, the way a polling transport does.

#include "CParamInterfaceBaseConnector.h"
#include "CParamInterfaceClientConnector.h"

namespace zun {

class CParamInterfaceLoopbackBase : public CParamInterfaceBaseConnector {
public:
  static CObject* create();
  void sendBaseData(uint32_t clientId, CByteBuffer& message) override;
};

class CParamInterfaceLoopbackClient : public CParamInterfaceClientConnector {
public:
  static CObject* create();
  ~CParamInterfaceLoopbackClient() override;

  // Takes a client id from the audio side's connector; false when none is free.
  bool connect(CParamInterfaceLoopbackBase* base);
  // Gives the client id back.
  void disconnect();

  bool sendClientData(CByteBuffer& message) override;
  // Fetches every queued update and runs them as one batch.
  CError* onTimer() override;

private:
  CParamInterfaceLoopbackBase* m_base = nullptr;
};

}  // namespace zun
