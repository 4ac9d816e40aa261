#pragma once

// What the audio side of the parameter interface asks of the running plug-in instance:
// its channel counts and sample rate for the editors, the host gestures that bracket an
// editor's edit, and the import of the host's channel labels. The plug-in instance
// implements it and hands itself to CAudioInterfaceBase::setDataProvider.

#include <cstdint>

#include "CCheckedObject.h"

namespace zun {

class CAudioParam;

class CAudioInterfaceDataProvider : public CCheckedObject {
public:
  virtual ~CAudioInterfaceDataProvider() = default;

  virtual int32_t getInternalChannelCount() = 0;
  virtual int32_t getGroupCount() = 0;
  virtual int32_t getInputChannelCount() = 0;
  virtual int32_t getOutputChannelCount() = 0;
  virtual int32_t getSidechainChannelCount() = 0;
  // In Hz.
  virtual double getSampleRate() = 0;
  // Starts (ends) the host gesture of the host parameter bound to that element, if any.
  virtual void beginParamGesture(CAudioParam* param, uint32_t group, uint32_t element) = 0;
  virtual void endParamGesture(CAudioParam* param, uint32_t group, uint32_t element) = 0;
  // Copies the host's channel labels into the input channel names.
  virtual void importChannelLabels() = 0;
};

}  // namespace zun
