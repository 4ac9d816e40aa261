#include "StreamFixtures.h"

#include <cstdlib>
#include <cstring>

#include "CResourceReader.h"
#include "CString.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];
extern const zun::CEmbeddedResource g_zunStreamsTestResources[];

namespace zun::test {

CError* CRecordingOutput::write(const void* data, int32_t count) {
  const int call = static_cast<int>(calls.size());
  calls.push_back(count);
  if (failFromCall >= 0 && call >= failFromCall)
    return CError::make(nullptr, CString("test"), 1, CString(),
                        CString("@zunstr_Test_write_Fail Refused write."));
  if (count > 0) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
  }
  return nullptr;
}

CError* CPlainInput::read(void* buffer, int32_t count) {
  calls.push_back(count);
  if (count < 0 || bytes.size() - position < static_cast<size_t>(count))
    return CError::make(nullptr, CString("test"), 1, CString(),
                        CString("@zunstr_Test_read_EOF Out of bytes."));
  if (count > 0) std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(count));
  position += static_cast<size_t>(count);
  return nullptr;
}

CError* CPlainInput::read(void* buffer, uint32_t& count) {
  const size_t left = bytes.size() - position;
  if (count > left) count = static_cast<uint32_t>(left);
  if (count > 0) std::memcpy(buffer, bytes.data() + position, count);
  position += count;
  return nullptr;
}

std::vector<uint8_t> toVector(const CByteBuffer& buffer) {
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

void fill(CByteBuffer& buffer, const std::vector<uint8_t>& bytes) {
  buffer.resize(static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
}

void indexTestResources() {
  static const bool done = [] {
    CEmbeddedResources::index(g_zunEmbeddedResources);
    CEmbeddedResources::index(g_zunStreamsTestResources);
    return true;
  }();
  (void)done;
}

}  // namespace zun::test
