#pragma once

// Framing of the parameter-interface messages: a message is its name (a string), then
// its fields in catalogue order, little-endian, without padding. Builders write one
// message into a sequential buffer; readers take the fields back from a stream. Ids
// carried in messages are built here too.

#include <cstdint>

#include "CArray.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"

namespace zun {

class CError;
class CInputStream;

// Send target that stands for every client of the audio side.
inline constexpr uint32_t kParamAllClients = 0xFFFFFFFFu;

// One outgoing message. A failing write is logged and freed, and the message goes on
// with the next field, so it is sent as far as it was written.
class CParamMessageBuilder {
public:
  explicit CParamMessageBuilder(const CString& name);
  CParamMessageBuilder(const CParamMessageBuilder&) = delete;
  CParamMessageBuilder& operator=(const CParamMessageBuilder&) = delete;

  CParamMessageBuilder& u32(uint32_t value);
  CParamMessageBuilder& i32(int32_t value);
  CParamMessageBuilder& flag(bool value);
  CParamMessageBuilder& f64(double value);
  CParamMessageBuilder& string(const CString& text);
  // Records are written by their owners straight into this stream; pass their result
  // to check.
  COutputStream& stream() { return m_out; }
  CParamMessageBuilder& check(CError* writeError);
  // Gathers the message into out (the builder is empty afterwards).
  void finish(CByteBuffer& out);

private:
  CWriteSeqBuffer m_out;
};

// Typed reads of message fields.
class CParamMessageReader {
public:
  static CError* readU32(CInputStream& in, uint32_t& value);
  static CError* readI32(CInputStream& in, int32_t& value);
  // Any value other than 0 is true.
  static CError* readFlag(CInputStream& in, bool& value);
  static CError* readF64(CInputStream& in, double& value);
  static CError* readString(CInputStream& in, CString& text);
};

// Listen ids and undo data ids: (client id << 16) + sequence + 1. The sequence stays in
// 0..65534, so the id never carries into the client bits, and the audio side routes the
// answers of a listen to client (id >> 16).
class CParamListenId {
public:
  static constexpr uint32_t kSequenceSpan = 0xFFFFu;

  static uint32_t make(uint32_t clientId, uint32_t sequence) {
    return (clientId << 16) + (sequence % kSequenceSpan) + 1;
  }
  static uint32_t clientOf(uint32_t id) { return id >> 16; }
};

// A per-editor counter of one id kind: 0 at start, incremented after each use, wrapping
// within the sequence span.
class CParamListenIdCounter {
public:
  uint32_t take(uint32_t clientId) {
    const uint32_t id = CParamListenId::make(clientId, m_next);
    m_next = (m_next + 1) % CParamListenId::kSequenceSpan;
    return id;
  }

private:
  uint32_t m_next = 0;
};

}  // namespace zun
