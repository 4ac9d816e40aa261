#include "CResourceReader.h"

#include "CFileStream.h"
#include "CMap.h"
#include "CMemoryReader.h"
#include "CString.h"
#include "CZunMemAllocator.h"
#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CResourceReader";

struct CResourceEntry {
  const uint8_t* bytes;
  uint32_t size;
};

CMap<CString, CResourceEntry>& resourceMap() {
  static CMap<CString, CResourceEntry> map;
  return map;
}

}  // namespace

void CEmbeddedResources::index(const CEmbeddedResource* table) {
  if (!table) return;
  for (const CEmbeddedResource* row = table; row->data; ++row) {
    auto* node = resourceMap().findOrInsert(CString(row->name));
    node->value = CResourceEntry{row->data + 4, streams_detail::loadU32(row->data)};
  }
}

void CEmbeddedResources::clear() {
  resourceMap().clear();
}

bool CEmbeddedResources::find(const CString& name, const uint8_t*& bytes, uint32_t& size) {
  const auto* node = resourceMap().find(name);
  if (!node) return false;
  bytes = node->value.bytes;
  size = node->value.size;
  return true;
}

CResourceReader::~CResourceReader() {
  poolDelete(m_inner);
}

CError* CResourceReader::open(const CString& name, EOpen mode) {
  poolDelete(m_inner);
  m_inner = nullptr;
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (CEmbeddedResources::find(name, bytes, size)) {
    // Resources above 2 GB cannot be built into the program; the reader's size is 32-bit.
    m_inner = poolNew<CMemoryReaderStatic>(bytes, static_cast<int32_t>(size & 0x7FFFFFFF));
    return nullptr;
  }
  if (mode == EOpen::kResourceOnly)
    return ZUN_STREAM_ERROR(
        nullptr, kPath,
        CString("@zunstr_CResourceReader_open_NotEmbedded Resource '%1' is not embedded."), name);
  CFileReader* file = poolNew<CFileReader>();
  m_inner = file;
  if (CError* e = file->open(name, false)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::noStream() const {
  return ZUN_STREAM_ERROR(nullptr, kPath,
                          CString("@zunstr_CResourceReader_NoStream Resource reader not opened."));
}

const uint8_t* CResourceReader::getMemoryPointer() {
  return m_inner ? m_inner->getMemoryPointer() : nullptr;
}

CError* CResourceReader::skip(int32_t count) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->skip(count)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::read(void* buffer, int32_t count) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->read(buffer, count)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::read(void* buffer, uint32_t& count) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->read(buffer, count)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::getPosition(int64_t& position) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->getPosition(position)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::setPosition(int64_t position) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->setPosition(position)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CResourceReader::getSize(int64_t& size) {
  if (!m_inner) return noStream();
  if (CError* e = m_inner->getSize(size)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

}  // namespace zun
