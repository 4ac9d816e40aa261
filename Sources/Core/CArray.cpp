#include "CArray.h"

namespace zun {

void* setStorageCapacity(void* data, void* inlineStorage, size_t inlineBytes, size_t oldBytes,
                         size_t newBytes) {
  if (!data) return newBytes <= inlineBytes ? inlineStorage : CZunMemAllocator::alloc(newBytes);
  if (data == inlineStorage) {
    if (newBytes <= inlineBytes) return data;
    void* block = CZunMemAllocator::alloc(newBytes);
    std::memcpy(block, inlineStorage, oldBytes < inlineBytes ? oldBytes : inlineBytes);
    return block;
  }
  return CZunMemAllocator::realloc(data, newBytes);
}

CByteBuffer::CByteBuffer(const CByteBuffer& other) {
  if (other.m_data) {
    resize(other.m_size);
    if (m_size) std::memcpy(m_data, other.m_data, m_size);
  }
}

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other) {
  if (this == &other) return *this;
  if (!other.m_data) {
    clear();
  } else {
    resize(other.m_size);
    if (m_size) std::memcpy(m_data, other.m_data, m_size);
  }
  return *this;
}

CByteBuffer::~CByteBuffer() {
  if (m_data && m_data != m_inline) CZunMemAllocator::free(m_data);
}

void CByteBuffer::setCapacity(uint32_t n) {
  m_data = static_cast<uint8_t*>(setStorageCapacity(m_data, m_inline, kInlineBytes, m_size, n));
  m_size = n;
}

void CByteBuffer::resize(uint32_t n) {
  if (m_data && m_data != m_inline) CZunMemAllocator::free(m_data);
  m_data = n <= kInlineBytes ? m_inline : static_cast<uint8_t*>(CZunMemAllocator::alloc(n));
  m_size = n;
}

void CByteBuffer::clear() {
  if (m_data && m_data != m_inline) CZunMemAllocator::free(m_data);
  m_data = nullptr;
  m_size = 0;
}

}  // namespace zun
