// The state blob: the master registry's current program ("aprs") or its session bank
// ("abnk") as a tagged zlib block, optionally behind 16 zero bytes.

#include "CAudioPreset.h"
#include "CAudioWrapper.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "private/WrapperErrors.h"

namespace zun {

namespace {

CError* notBuilt() {
  return WRAPPER_FAIL("@zunstr_CAudioWrapper_state_NotBuilt Instance not built.");
}

}  // namespace

CError* CAudioWrapper::saveState(CByteBuffer& out, bool isProgram, bool withHeader) {
  if (!initOk || !paramRegistry) return notBuilt();
  CWriteSeqBuffer buffer;
  CError* e = isProgram ? paramRegistry->acquirePreset(false, -1, -1, buffer)
                        : paramRegistry->acquireBank(false, buffer);
  if (e) return WRAPPER_PASS(e);
  CByteBuffer payload;
  buffer.copyTo(payload);
  if (withHeader) {
    const uint32_t zeros[4] = {0, 0, 0, 0};
    if ((e = buffer.write(zeros, sizeof(zeros)))) return WRAPPER_PASS(e);
  }
  if ((e = buffer.writeCompressedData(payload, isProgram ? kPresetTag : kBankTag)))
    return WRAPPER_PASS(e);
  // out is touched only once the whole blob is there.
  buffer.copyTo(out);
  return nullptr;
}

namespace {

// The payload of a state blob; present stays false (and no error) for a header form with
// nothing behind the header.
CError* readStateBlock(const uint8_t* bytes, size_t length, bool isProgram, bool withHeader,
                       CByteBuffer& payload, bool& present) {
  present = false;
  if (withHeader) {
    if (length < 17) return nullptr;
    bytes += 16;
    length -= 16;
  }
  if (!bytes || length > size_t(INT32_MAX))
    return WRAPPER_FAIL("@zunstr_CAudioWrapper_restoreState_Size Invalid state size.");
  CMemoryReader reader(bytes, int32_t(length));
  if (CError* e = reader.readCompressedData(payload, isProgram ? kPresetTag : kBankTag))
    return WRAPPER_PASS(e);
  present = true;
  return nullptr;
}

}  // namespace

CError* CAudioWrapper::restoreState(const uint8_t* bytes, size_t length, bool isProgram,
                                    bool withHeader) {
  return useState(bytes, length, isProgram, withHeader, true);
}

CError* CAudioWrapper::checkState(const uint8_t* bytes, size_t length, bool isProgram,
                                  bool withHeader) {
  return useState(bytes, length, isProgram, withHeader, false);
}

CError* CAudioWrapper::useState(const uint8_t* bytes, size_t length, bool isProgram,
                                bool withHeader, bool apply) {
  if (!initOk || !paramRegistry) return notBuilt();
  // The whole block is read and checked before anything is applied.
  CByteBuffer payload;
  bool present = false;
  if (CError* e = readStateBlock(bytes, length, isProgram, withHeader, payload, present)) return e;
  if (!present) return nullptr;
  CMemoryReader values(payload.data(), int32_t(payload.size()));
  CError* e = nullptr;
  if (isProgram)
    e = apply ? paramRegistry->activatePreset(values, true, -1)
              : paramRegistry->checkPreset(values, true);
  else
    e = apply ? paramRegistry->activateBank(values, true) : paramRegistry->checkBank(values, true);
  return e ? WRAPPER_PASS(e) : nullptr;
}

CError* CAudioWrapper::writeProgramBlock(COutputStream& stream) {
  if (!initOk || !paramRegistry) return notBuilt();
  CWriteSeqBuffer buffer;
  if (CError* e = paramRegistry->acquirePreset(false, -1, -1, buffer)) return WRAPPER_PASS(e);
  CByteBuffer payload;
  buffer.copyTo(payload);
  if (CError* e = stream.writeCompressedData(payload, kPresetTag)) return WRAPPER_PASS(e);
  return nullptr;
}

CError* CAudioWrapper::readProgramBlock(CInputStream& stream) {
  if (!initOk || !paramRegistry) return notBuilt();
  CByteBuffer payload;
  if (CError* e = stream.readCompressedData(payload, kPresetTag)) return WRAPPER_PASS(e);
  CMemoryReader values(payload.data(), int32_t(payload.size()));
  if (CError* e = paramRegistry->activatePreset(values, true, -1)) return WRAPPER_PASS(e);
  return nullptr;
}

}  // namespace zun
