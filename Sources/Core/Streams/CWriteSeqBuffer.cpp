#include "CWriteSeqBuffer.h"

#include <unistd.h>

#include <cstring>

#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

CWriteSeqBuffer::CWriteSeqBuffer()
    : m_capacity(kFirstBlockBytes), m_free(kFirstBlockBytes), m_write(m_first) {
  m_blocks.add(CBlock{m_first, 0});
}

CWriteSeqBuffer::~CWriteSeqBuffer() {
  freeBlocks();
}

void CWriteSeqBuffer::freeBlocks() {
  for (int32_t i = 1; i < m_blocks.count(); ++i) CZunMemAllocator::free(m_blocks[i].data);
  m_blocks.setCount(1);
}

void CWriteSeqBuffer::openBlock(uint32_t used, uint32_t size) {
  m_blocks[m_blocks.count() - 1].used = used;
  uint8_t* block = static_cast<uint8_t*>(CZunMemAllocator::alloc(size));
  m_blocks.add(CBlock{block, 0});
  m_capacity = size;
  m_free = size;
  m_write = block;
}

CError* CWriteSeqBuffer::write(const void* data, int32_t count) {
  if (count <= 0) return nullptr;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t n = static_cast<uint32_t>(count);
  if (n <= m_free) {
    std::memcpy(m_write, bytes, n);
    m_write += n;
    m_free -= n;
    return nullptr;
  }
  std::memcpy(m_write, bytes, m_free);
  const uint32_t rest = n - m_free;
  bytes += m_free;
  const uint32_t base = nextBlockSize();
  openBlock(m_capacity, rest > base ? rest : base);
  std::memcpy(m_write, bytes, rest);
  m_write += rest;
  m_free -= rest;
  return nullptr;
}

CError* CWriteSeqBuffer::writeText8(const uint8_t* text, bool withNul) {
  if (text) {
    for (; *text; ++text) {
      // The last byte of a block stays empty rather than split a two-byte form.
      if (m_free <= 1) openBlock(m_capacity - m_free, nextBlockSize());
      const int n = streams_detail::encodeByte(*text, m_write);
      m_write += n;
      m_free -= static_cast<uint32_t>(n);
    }
  }
  if (withNul) {
    if (m_free == 0) openBlock(m_capacity, nextBlockSize());
    *m_write++ = 0;
    --m_free;
  }
  return nullptr;
}

CError* CWriteSeqBuffer::writeText32(const uint32_t* text, bool withNul) {
  if (text) {
    for (; *text; ++text) {
      if (m_free < 4) openBlock(m_capacity - m_free, nextBlockSize());
      const int n = streams_detail::encodeCodePoint(*text, m_write);
      m_write += n;
      m_free -= static_cast<uint32_t>(n);
    }
  }
  if (withNul) {
    if (m_free == 0) openBlock(m_capacity, nextBlockSize());
    *m_write++ = 0;
    --m_free;
  }
  return nullptr;
}

uint32_t CWriteSeqBuffer::getSize() const {
  uint32_t total = 0;
  for (int32_t i = 0; i + 1 < m_blocks.count(); ++i) total += m_blocks[i].used;
  return total + (m_capacity - m_free);
}

void CWriteSeqBuffer::reset() {
  freeBlocks();
  m_capacity = kFirstBlockBytes;
  m_free = kFirstBlockBytes;
  m_write = m_first;
}

void CWriteSeqBuffer::copyToMemory(uint8_t* dst) const {
  const int32_t last = m_blocks.count() - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const uint32_t n = i == last ? m_capacity - m_free : m_blocks[i].used;
    std::memcpy(dst, m_blocks[i].data, n);
    dst += n;
  }
}

void CWriteSeqBuffer::copyTo(CByteBuffer& out) {
  out.resize(getSize());
  // Each block goes back to the pool as soon as it is copied.
  uint8_t* dst = out.data();
  const int32_t last = m_blocks.count() - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const uint32_t n = i == last ? m_capacity - m_free : m_blocks[i].used;
    if (n > 0) std::memcpy(dst, m_blocks[i].data, n);
    dst += n;
    if (i > 0) CZunMemAllocator::free(m_blocks[i].data);
  }
  m_blocks.setCount(1);
  reset();
}

CError* CWriteSeqBuffer::writeTo(COutputStream& target) const {
  const int32_t last = m_blocks.count() - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const uint32_t n = i == last ? m_capacity - m_free : m_blocks[i].used;
    if (CError* e = target.write(m_blocks[i].data, static_cast<int32_t>(n)))
      return ZUN_STREAM_PASS(e, "Sources/Core/CWriteSeqBuffer");
  }
  return nullptr;
}

void CWriteSeqBuffer::printToStdout() const {
  const int32_t last = m_blocks.count() - 1;
  for (int32_t i = 0; i <= last; ++i) {
    const uint32_t n = i == last ? m_capacity - m_free : m_blocks[i].used;
    const uint8_t* p = m_blocks[i].data;
    size_t left = n;
    while (left > 0) {
      const ssize_t w = ::write(1, p, left);
      if (w <= 0) return;
      p += w;
      left -= static_cast<size_t>(w);
    }
  }
}

}  // namespace zun
