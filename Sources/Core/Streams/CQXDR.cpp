#include "CQXDR.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "CArray.h"
#include "CStream.h"
#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

using streams_detail::loadU32;
using streams_detail::num;

namespace {

constexpr const char* kInPath = "Sources/Core/CInputStream";
constexpr const char* kOutPath = "Sources/Core/COutputStream";

void* heapAlloc(uint64_t bytes) {
  return std::malloc(static_cast<size_t>(bytes));
}
void heapFree(void* table) {
  std::free(table);
}

// Copies a reference of len bytes from d bytes back; byte by byte when it overlaps the
// bytes it produces.
inline void copyBack(uint8_t* dst, uint32_t out, uint32_t d, uint32_t len) {
  uint8_t* to = dst + out;
  const uint8_t* from = to - d;
  if (len <= d) {
    std::memcpy(to, from, len);
  } else {
    for (uint32_t i = 0; i < len; ++i) to[i] = from[i];
  }
}

}  // namespace

void* (*CQXDR::s_allocTable)(uint64_t) = heapAlloc;
void (*CQXDR::s_freeTable)(void*) = heapFree;

uint64_t CQXDR::maxUnpacked(uint32_t packed) {
  // The densest block is a 4-byte reference of at most 255 + 15 + 15 + 255 bytes.
  return uint64_t{packed} * 136 + 16;
}

// --- Decoding --------------------------------------------------------------------------

namespace {

// Buffers no decoder may touch: missing, shared, or of a size beyond the stream's reach.
bool unusableBuffers(const uint8_t* src, const uint8_t* dst, uint32_t packed, uint32_t unpacked) {
  return packed >= 0x80000000u || !dst || !src || unpacked < 1 || unpacked >= 0x80000000u ||
         static_cast<const void*>(src) == static_cast<const void*>(dst);
}

}  // namespace

int32_t CQXDR::decode(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked) {
  if (packed == 0) return unpacked > 0 ? kNothing : 0;
  if (unusableBuffers(src, dst, packed, unpacked)) return kNothing;
  switch (src[0] >> 4) {
    case 1:
      return decodeFormat1(src, dst, packed, unpacked);
    case 2: {
      uint32_t produced = 0;
      return decodeFormat2(src, dst, packed, unpacked, produced);
    }
    default:
      return kBadFormat;
  }
}

int32_t decodeQXDRFormat1(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked) {
  if (unusableBuffers(src, dst, packed, unpacked)) return CQXDR::kNothing;
  return CQXDR::decodeFormat1(src, dst, packed, unpacked);
}

int32_t decodeQXDRFormat2(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked,
                          uint32_t& produced) {
  produced = 0;
  if (unusableBuffers(src, dst, packed, unpacked)) return CQXDR::kNothing;
  return CQXDR::decodeFormat2(src, dst, packed, unpacked, produced);
}

int32_t CQXDR::decodeFormat2(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked,
                             uint32_t& produced) {
  produced = 0;
  if (packed < 8) return kShortInput;
  if (unpacked >= 0x80000000u) return kNothing;
  const uint32_t m = src[0] & 15;
  uint64_t cv = 0;
  uint32_t cs = 0;
  uint32_t pos = 1;
  uint32_t out = 0;
  for (;;) {
    const uint32_t h = src[pos++];
    const uint32_t t = (h >> 4) & 3;
    if (t == 0) {
      uint64_t run = h & 15;
      if (run == 0) {
        uint32_t v = 0;
        for (int i = 0; i < 5; ++i) {
          if (pos >= packed) return kShortInput;
          const uint32_t b = src[pos++];
          v |= (b & 0x7F) << (7 * i);
          if (!(b & 0x80)) break;
        }
        run = uint64_t{v & 0x7FFFFFFF} + 16;
      }
      // Spare bits accumulate; shifts past 40 bits only make an impossible distance.
      if (cs < 40) cv |= uint64_t{h >> 6} << cs;
      if (cs < 64) cs += 2;
      if (pos + run > packed) return kShortInput;
      if (out + run > unpacked) return kOverflow;
      std::memcpy(dst + out, src + pos, static_cast<size_t>(run));
      pos += static_cast<uint32_t>(run);
      out += static_cast<uint32_t>(run);
    } else {
      if (pos + t > packed) return kShortInput;
      uint32_t o = src[pos];
      if (t >= 2) o |= uint32_t{src[pos + 1]} << 8;
      if (t == 3) o |= uint32_t{src[pos + 2]} << 16;
      pos += t;
      const uint64_t base = ((h >> 6) | (uint64_t{o} << 2)) & 0x7FFFFF;
      const uint64_t d = (cs < 40 ? base << cs : (base ? ~uint64_t{0} : 0)) | cv;
      uint32_t len;
      const uint32_t l = h & 15;
      if (l != 0) {
        len = l + m - 1;
      } else {
        if (pos >= packed) return kShortInput;
        const uint32_t e = src[pos++];
        len = e + m + 15;
        if (e == 255) {
          if (pos >= packed) return kShortInput;
          len = 255 + m + 15 + src[pos++];
        }
      }
      if (d > out || d < 4) {
        produced = out;
        return kBadDistance;
      }
      if (len > unpacked - out) {
        produced = out;
        return kOverflow;
      }
      copyBack(dst, out, static_cast<uint32_t>(d), len);
      out += len;
      if (t == 3) {
        cv = o >> 21;
        cs = 3;
      } else {
        cv = 0;
        cs = 0;
      }
    }
    produced = out;
    if (pos >= packed - 6) return out == unpacked ? static_cast<int32_t>(out) : kWrongLength;
  }
}

int32_t CQXDR::decodeFormat1(const uint8_t* src, uint8_t* dst, uint32_t packed, uint32_t unpacked) {
  if (packed < 7) return kShortInput;
  if (unpacked >= 0x80000000u) return kNothing;
  const uint32_t m = src[0] & 15;
  uint64_t cv = 0;
  uint32_t cs = 0;
  uint32_t pos = 1;
  uint32_t out = 0;
  for (;;) {
    const uint32_t h = src[pos++];
    const uint32_t t = (h >> 4) & 3;
    if (t == 0) {
      cv = h >> 6;
      cs = 2;
      uint32_t run = h & 15;
      if (run == 0) {
        if (pos >= packed) return kShortInput;
        const uint32_t b = src[pos++];
        if (b < 255) {
          run = b + 16;
        } else {
          if (pos >= packed) return kShortInput;
          run = 271 + src[pos++];
        }
      }
      if (uint64_t{pos} + run > packed) return kShortInput;
      if (uint64_t{out} + run > unpacked) return kOverflow;
      std::memcpy(dst + out, src + pos, run);
      pos += run;
      out += run;
    } else {
      if (pos + t > packed) return kShortInput;
      uint64_t d;
      if (t == 1) {
        d = ((((uint64_t{src[pos]}) << 2) | (h >> 6)) << cs) | cv;
      } else if (t == 2) {
        const uint64_t u = src[pos] | (uint32_t{src[pos + 1]} << 8);
        d = (((u << 2) | (h >> 6)) << cs) | cv;
      } else {
        const uint64_t u =
            src[pos] | (uint32_t{src[pos + 1]} << 8) | (uint32_t{src[pos + 2]} << 16);
        d = (u << cs) | cv;
      }
      pos += t;
      const uint32_t l = h & 15;
      uint32_t len;
      if (l != 0) {
        len = l + m - 1;
      } else {
        if (pos >= packed) return kShortInput;
        len = src[pos++] + m + 15;
      }
      // A distance of 0 would copy bytes not yet written.
      if (d > out || d == 0) return kBadDistance;
      if (len > unpacked - out) return kOverflow;
      copyBack(dst, out, static_cast<uint32_t>(d), len);
      out += len;
      if (t == 3) {
        cv = h >> 6;
        cs = 2;
      } else {
        cv = 0;
        cs = 0;
      }
    }
    if (pos >= packed - 5) return out == unpacked ? static_cast<int32_t>(out) : kWrongLength;
  }
}

// --- Compression -----------------------------------------------------------------------

int64_t CQXDR::bound(int64_t n) {
  if (n <= 0) return 16;
  return n + 16 + 2 * ((n - 5 * (n / 21) + 15) / 16) - n / 21;
}

namespace {

struct CMatch {
  int32_t start;
  int32_t length;
  int32_t distance;
};

class CPacker {
public:
  CPacker(const uint8_t* src, uint8_t* dst, int32_t n) : m_src(src), m_dst(dst), m_n(n) {}

  int32_t run(uint32_t* table, uint32_t tableBytes);

private:
  uint32_t* bucketOf(int32_t p) const {
    const uint32_t x = loadU32(m_src + p);
    const uint32_t y = m_src[p + 4];
    const uint32_t hash = ((x ^ 0x243F6A88u) * (y ^ 0x85A308D3u)) >> 8;
    return m_table + ((hash & m_mask) >> 2);
  }
  static void insert(uint32_t* bucket, uint32_t x, int32_t p) {
    const uint32_t index = bucket[15] == 0 ? 12 : bucket[15] - 2;
    bucket[index] = x;
    bucket[index + 1] = static_cast<uint32_t>(p);
    bucket[15] = index;
  }
  int64_t cost(const CMatch& match) const {
    const int64_t r = match.start - m_anchor;
    const uint32_t dd = (static_cast<uint32_t>(match.distance) >> m_cs) >> (r > 0 ? 2 : 0);
    return r + (r > 0) + (r >= 16) + 2 + (dd >= 1024) + (dd >= 0x40000);
  }
  void putLiteralCount(uint32_t count, uint32_t carry) {
    if (count < 16) {
      m_dst[m_out++] = static_cast<uint8_t>(count | (carry << 6));
      return;
    }
    m_dst[m_out++] = static_cast<uint8_t>(carry << 6);
    uint32_t v = count - 16;
    while (v >= 0x80) {
      m_dst[m_out++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
      v >>= 7;
    }
    m_dst[m_out++] = static_cast<uint8_t>(v);
  }
  void emit(const CMatch& match);

  const uint8_t* m_src;
  uint8_t* m_dst;
  int32_t m_n;
  uint32_t* m_table = nullptr;
  uint32_t m_mask = 0;
  int32_t m_out = 0;
  int32_t m_anchor = 0;
  uint32_t m_cs = 0;
  int32_t m_carryPlace = 1;
};

void CPacker::emit(const CMatch& match) {
  const uint64_t d = static_cast<uint32_t>(match.distance);
  m_dst[m_carryPlace] |= static_cast<uint8_t>(((d << 8) >> m_cs) & 0xFF);
  uint32_t r = static_cast<uint32_t>(d >> m_cs);
  if (match.start > m_anchor) {
    const uint32_t count = static_cast<uint32_t>(match.start - m_anchor);
    putLiteralCount(count, r & 3);
    std::memcpy(m_dst + m_out, m_src + m_anchor, count);
    m_out += static_cast<int32_t>(count);
    r >>= 2;
  }
  const uint32_t t = r < 1024 ? 1 : (r < 0x40000 ? 2 : 3);
  const uint32_t len = static_cast<uint32_t>(match.length);
  const uint32_t code = len - 4 <= 15 ? len - 4 : 0;
  m_dst[m_out++] = static_cast<uint8_t>((t << 4) | ((r & 3) << 6) | code);
  const uint32_t o = r >> 2;
  for (uint32_t i = 0; i < t; ++i) m_dst[m_out++] = static_cast<uint8_t>(o >> (8 * i));
  const int32_t carryPlace = m_out - 1;
  if (code == 0) {
    if (len - 4 > 270) {
      m_dst[m_out++] = 255;
      m_dst[m_out++] = static_cast<uint8_t>(len - 275);
    } else {
      m_dst[m_out++] = static_cast<uint8_t>(len - 20);
    }
  }
  m_carryPlace = carryPlace;
  m_cs = t == 3 ? 3 : 0;
  m_anchor = match.start + match.length;
}

int32_t CPacker::run(uint32_t* table, uint32_t tableBytes) {
  const int32_t n = m_n;
  m_table = table;
  m_mask = (tableBytes - 1) & ~63u;
  m_dst[m_out++] = 0x25;
  m_carryPlace = 1;
  const uint32_t first = loadU32(m_src);
  for (uint32_t i = 0; i < tableBytes / 4; i += 16) {
    for (int k = 0; k < 14; k += 2) {
      table[i + k] = first;
      table[i + k + 1] = 0;
    }
    table[i + 14] = 0;
    table[i + 15] = 0;
  }

  bool pending = false;
  CMatch old{0, 0, 0};
  int32_t ip = 0;
  while (ip < n - 15) {
    const int32_t lmax = n - 6 - ip < 529 ? n - 6 - ip : 529;
    const uint32_t x = loadU32(m_src + ip);
    uint32_t* bucket = bucketOf(ip);
    int32_t bestLen = 1;
    int32_t bestDist = 0;
    uint32_t index = bucket[15];
    for (int k = 0; k < 7; ++k) {
      if (bucket[index] == x) {
        const int32_t c = static_cast<int32_t>(bucket[index + 1]);
        const int32_t d = ip - c;
        const int32_t limit = d < lmax ? d : lmax;
        int32_t len = limit;
        if (limit > 4) {
          len = 4;
          while (len < limit && m_src[ip + len] == m_src[c + len]) ++len;
        }
        if (len > bestLen) {
          bestLen = len;
          bestDist = d;
        }
      }
      index = index == 12 ? 0 : index + 2;
    }
    if (bestDist != bestLen) insert(bucket, x, ip);
    const bool accept =
        bestDist >= 8 && bestDist <= 0x7FFFFF && bestLen >= (bestDist >= 0x40000 ? 6 : 5);
    if (!accept) {
      ++ip;
      continue;
    }
    CMatch match{ip, bestLen, bestDist};
    {
      const int32_t c = ip - bestDist;
      int32_t kmax = (lmax < bestDist ? lmax : bestDist) - bestLen;
      if (ip - m_anchor < kmax) kmax = ip - m_anchor;
      if (c < kmax) kmax = c;
      int32_t k = 0;
      while (k < kmax && m_src[ip - 1 - k] == m_src[c - 1 - k]) ++k;
      match.start -= k;
      match.length += k;
    }
    ++ip;
    if (!pending) {
      old = match;
      pending = true;
      continue;
    }
    if (cost(match) * old.length > cost(old) * match.length) {
      emit(old);
      const int32_t oldEnd = old.start + old.length;
      if (oldEnd <= match.start) {
        old = match;
      } else {
        pending = false;
        if (oldEnd > ip) ip = oldEnd;
      }
    } else {
      emit(match);
      pending = false;
      const int32_t p = match.start + 4;
      insert(bucketOf(p), loadU32(m_src + p), p);
      ip = match.start + match.length;
    }
  }
  if (pending) emit(old);
  const uint32_t count = static_cast<uint32_t>(n - m_anchor);
  putLiteralCount(count, 0);
  std::memcpy(m_dst + m_out, m_src + m_anchor, count);
  m_out += static_cast<int32_t>(count);
  return m_out;
}

}  // namespace

int32_t CQXDR::compress(const uint8_t* src, uint8_t* dst, int32_t n) {
  if (n <= 0) return 0;
  if (n < 16) {
    dst[0] = 0x25;
    dst[1] = static_cast<uint8_t>(n);
    std::memcpy(dst + 2, src, static_cast<size_t>(n));
    if (n < 6) {
      std::memset(dst + 2 + n, 0, static_cast<size_t>(6 - n));
      return 8;
    }
    return n + 2;
  }
  uint32_t size = 8192;
  while (size < (8u << 20) && size / 4 < static_cast<uint32_t>(n)) size *= 2;
  uint32_t* table = static_cast<uint32_t*>(s_allocTable(size));
  if (!table) return 0;
  CPacker packer(src, dst, n);
  const int32_t packed = packer.run(table, size);
  s_freeTable(table);
  return packed;
}

// --- Blocks ----------------------------------------------------------------------------

CError* CInputStream::readCompressedDataQXDR(CByteBuffer& data, uint32_t id) {
  uint8_t head[16];
  if (CError* e = read(head, int32_t{4})) return ZUN_STREAM_PASS(e, kInPath);
  const uint32_t readId = loadU32(head);
  if (readId != id)
    return ZUN_STREAM_ERROR(nullptr, kInPath,
                            CString("@zunstr_CInputStream_readCompressedDataQXDR_InvalidData "
                                    "Invalid ID encountered when reading compressed data "
                                    "(expected %1, read %2)."),
                            num(static_cast<int32_t>(id)), num(static_cast<int32_t>(readId)));
  if (CError* e = read(head + 4, int32_t{12})) return ZUN_STREAM_PASS(e, kInPath);
  const uint32_t stored = loadU32(head + 12);
  const uint32_t computed = static_cast<uint32_t>(adler32(1, head + 4, 8));
  if (stored != computed)
    return ZUN_STREAM_ERROR(nullptr, kInPath,
                            CString("@zunstr_CInputStream_readCompressedDataQXDR_HeadCRC Invalid "
                                    "CRC encountered when reading compressed data (expected %1, "
                                    "read %2)."),
                            num(static_cast<int32_t>(stored)), num(static_cast<int32_t>(computed)));
  const uint32_t unpacked = loadU32(head + 4);
  const uint32_t packed = loadU32(head + 8);
  const auto invalid = [unpacked](int32_t result) {
    return ZUN_STREAM_ERROR(nullptr, kInPath,
                            CString("@zunstr_CInputStream_readCompressedDataQXDR_InvalidData2 "
                                    "Invalid uncompressed data (expected %1 bytes, read %2)."),
                            num(unpacked), num(result));
  };
  // Sizes the packed bytes cannot justify are refused before anything is allocated.
  if (packed == 0 || packed >= 0x80000000u || unpacked >= 0x80000000u) {
    data.resize(0);
    const int32_t result = packed == 0 && unpacked == 0 ? 0 : CQXDR::kNothing;
    return result == 0 ? nullptr : invalid(result);
  }
  if (unpacked > CQXDR::maxUnpacked(packed)) {
    data.resize(0);
    return invalid(CQXDR::kWrongLength);
  }

  // In place when the stream's memory holds all packed bytes.
  const uint8_t* memory = getMemoryPointer();
  if (memory) {
    auto* positioned = dynamic_cast<CPosStream*>(this);
    int64_t position = 0;
    int64_t size = 0;
    if (!positioned || positioned->getPosition(position) || positioned->getSize(size) ||
        size - position < int64_t{packed})
      memory = nullptr;  // the copying path reports the short stream
  }
  CByteBuffer scratch;
  if (!memory) {
    // Read in growing steps, so that a forged packed size meets the end of the stream
    // before it meets the allocator.
    uint32_t have = 0;
    uint32_t room = packed < 65536 ? packed : 65536;
    scratch.resize(room);
    while (have < packed) {
      if (have == room) {
        room = packed - room < room ? packed : room * 2;
        scratch.setCapacity(room);
      }
      if (CError* e = read(scratch.data() + have, static_cast<int32_t>(room - have)))
        return ZUN_STREAM_PASS(e, kInPath);
      have = room;
    }
    memory = scratch.data();
  }
  data.resize(unpacked);
  const int32_t result = CQXDR::decode(memory, data.data(), packed, unpacked);
  if (!scratch.data())
    if (CError* e = skip(static_cast<int32_t>(packed))) return ZUN_STREAM_PASS(e, kInPath);
  if (result != static_cast<int32_t>(unpacked)) return invalid(result);
  return nullptr;
}

CError* COutputStream::writeCompressedDataQXDR(const CByteBuffer& data, uint32_t id) {
  const uint32_t n = data.size();
  if (n >= 0x80000000u)
    return ZUN_STREAM_ERROR(nullptr, kOutPath,
                            CString("@zunstr_COutputStream_writeCompressedDataQXDR_TooLarge "
                                    "Data of %1 bytes too large to compress."),
                            num(n));
  CByteBuffer scratch;
  scratch.resize(static_cast<uint32_t>(CQXDR::bound(n)));
  const int32_t packed = CQXDR::compress(data.data(), scratch.data(), static_cast<int32_t>(n));
  // An empty packed stream for bytes that exist could never be read back.
  if (n > 0 && packed == 0)
    return ZUN_STREAM_ERROR(nullptr, kOutPath,
                            CString("@zunstr_COutputStream_writeCompressedDataQXDR_NoMemory "
                                    "Unable to allocate memory for compressing %1 bytes."),
                            num(n));
  uint8_t head[16];
  streams_detail::storeU32(head, id);
  streams_detail::storeU32(head + 4, n);
  streams_detail::storeU32(head + 8, static_cast<uint32_t>(packed));
  streams_detail::storeU32(head + 12, static_cast<uint32_t>(adler32(1, head + 4, 8)));
  if (CError* e = write(head, 16)) return ZUN_STREAM_PASS(e, kOutPath);
  if (CError* e = write(scratch.data(), packed)) return ZUN_STREAM_PASS(e, kOutPath);
  return nullptr;
}

}  // namespace zun
