#include "CParamMessage.h"

#include "CError.h"
#include "CStream.h"
#include "CStreamFields.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CParamMessage";

#define MSG_PASS(e) \
  ::zun::CError::make((e), ::zun::CString(kPath), __LINE__, ::zun::CString(), ::zun::CString())

}  // namespace

CParamMessageBuilder::CParamMessageBuilder(const CString& name) {
  check(m_out.writeString(name));
}

CParamMessageBuilder& CParamMessageBuilder::check(CError* writeError) {
  if (writeError) {
    CError::log(writeError);
    CError::free(writeError);
  }
  return *this;
}

CParamMessageBuilder& CParamMessageBuilder::u32(uint32_t value) {
  return check(m_out.write(&value, 4));
}

CParamMessageBuilder& CParamMessageBuilder::i32(int32_t value) {
  return check(m_out.write(&value, 4));
}

CParamMessageBuilder& CParamMessageBuilder::flag(bool value) {
  return u32(value ? 1 : 0);
}

CParamMessageBuilder& CParamMessageBuilder::f64(double value) {
  return check(m_out.write(&value, 8));
}

CParamMessageBuilder& CParamMessageBuilder::string(const CString& text) {
  return check(m_out.writeString(text));
}

void CParamMessageBuilder::finish(CByteBuffer& out) {
  m_out.copyTo(out);
}

CError* CParamMessageReader::readU32(CInputStream& in, uint32_t& value) {
  CError* e = CStreamFields::readU32(in, value);
  return e ? MSG_PASS(e) : nullptr;
}

CError* CParamMessageReader::readI32(CInputStream& in, int32_t& value) {
  uint32_t raw = 0;
  if (CError* e = CStreamFields::readU32(in, raw)) return MSG_PASS(e);
  value = static_cast<int32_t>(raw);
  return nullptr;
}

CError* CParamMessageReader::readFlag(CInputStream& in, bool& value) {
  uint32_t raw = 0;
  if (CError* e = CStreamFields::readU32(in, raw)) return MSG_PASS(e);
  value = raw != 0;
  return nullptr;
}

CError* CParamMessageReader::readF64(CInputStream& in, double& value) {
  CError* e = CStreamFields::readF64(in, value);
  return e ? MSG_PASS(e) : nullptr;
}

CError* CParamMessageReader::readString(CInputStream& in, CString& text) {
  CError* e = in.readString(text);
  return e ? MSG_PASS(e) : nullptr;
}

}  // namespace zun
