#pragma once

// What travels between processes: channel descriptors (the format), links that carry a
// format and one audio block per channel from a source into a destination port, and the
// ports that assemble the channels of their links.

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"

namespace zun {

class CAudioProcessBase;
struct CAudioDelayRecord;

// Limits of the graph: channels on one link (channel ids 0..31), channels assembled by
// one port (slots 0..15), output connections of one leaf process, port ids of a link.
constexpr int32_t kAudioMaxLinkChannels = 32;
constexpr int32_t kAudioMaxPortChannels = 16;
constexpr int32_t kAudioMaxOutputLinks = 17;
constexpr int32_t kAudioMaxPortId = 15;
// A port channel that is not assigned.
constexpr uint32_t kAudioSlotUnassigned = 0xFFFFFFFFu;

// The format unit: channel id (bits 0-3 the slot, the bits above the bus), parameter
// group, latency in samples at the link's rate.
struct CAudioChannelDesc {
  uint32_t id;
  uint32_t group;
  uint32_t latency;
};

// The common head of every channel record a module reads: its slot and group, its
// latency and the block of the current chunk (null when none).
struct CAudioChannel {
  uint32_t slot;
  uint32_t group;
  uint32_t latency;
  double* buffer;
};

struct CAudioLinkChannel {
  CAudioChannel ch;
  int32_t bus;  // channel id >> 4
};

// An assembled channel of a port; with several sources it is a combine job whose result
// is its own buffer.
struct CAudioPortChannel {
  CAudioChannel ch;
  uint32_t sourceCount;
  CAudioPortChannel* nextJob;
};

class CAudioProcessLink : public CCheckedObject {
public:
  CAudioProcessLink(uint32_t bus, uint32_t* destinationChangeCounter);
  ~CAudioProcessLink();
  CAudioProcessLink(const CAudioProcessLink&) = delete;
  CAudioProcessLink& operator=(const CAudioProcessLink&) = delete;

  // Takes a new format; an identical one changes nothing, any other raises the
  // destination's change counter. Refuses (false, nothing changed) more than 32 channels
  // or a channel id above 31.
  bool setFormat(const CAudioChannelDesc* descriptors, int32_t count, double sampleRate);
  // As setFormat from channel records of a port (slot is the id, bus 0).
  bool setFormat(const CAudioPortChannel* channels, int32_t count, double sampleRate);
  // The record of a channel id, or null when the format never had it.
  CAudioLinkChannel* channelById(uint32_t id) const {
    return id < uint32_t(kAudioMaxLinkChannels) ? table[id] : nullptr;
  }

  uint32_t bus;
  uint32_t* destinationChangeCounter;
  double sampleRate = 1.0;
  uint32_t channelCount = 0;
  CAudioLinkChannel channels[kAudioMaxLinkChannels];
  CAudioLinkChannel* table[kAudioMaxLinkChannels];
  uint32_t frames = 0;
  // Latency-alignment delays of this link's channels, owned.
  CArray<CAudioDelayRecord*, 8> delays;
};

// A connection that passes a port's assembled input on to another process.
struct CAudioPortForward {
  CAudioProcessBase* destination;
  uint32_t destinationPort;
  CAudioProcessLink* link;
};

class CAudioProcessPort : public CCheckedObject {
public:
  explicit CAudioProcessPort(uint32_t portId);
  ~CAudioProcessPort();
  CAudioProcessPort(const CAudioProcessPort&) = delete;
  CAudioProcessPort& operator=(const CAudioProcessPort&) = delete;

  uint32_t id;
  CArray<CAudioProcessLink*, 8> links;  // owned
  CArray<CAudioPortForward, 2> forwards;
  // Per assembled channel: the record whose buffer holds it.
  CAudioChannel* sources[kAudioMaxPortChannels];
  CAudioPortChannel channels[kAudioMaxPortChannels];
  uint32_t channelCount = 0;
  uint32_t formatCounter = 0;
};

}  // namespace zun
