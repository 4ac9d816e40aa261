#pragma once

// Stand-in for the host's event-listener notification. Nothing listens on this
// platform: every notification is recorded (up to a fixed number; later ones are counted
// as dropped) so that tests can read what a unit told its host.

#include <cstddef>

#include "AudioUnitTypes.h"

OSStatus AUEventListenerNotify(void* inSendingListener, void* inSendingObject,
                               const AudioUnitEvent* inEvent);

struct AUEventListenerRecord {
  void* sendingListener;
  void* sendingObject;
  AudioUnitEvent event;
};

// The records so far, oldest first; dropped counts those past the limit.
size_t AUEventListenerRecordedCount();
bool AUEventListenerRecordedAt(size_t index, AUEventListenerRecord* out);
size_t AUEventListenerDroppedCount();
void AUEventListenerClearRecorded();
