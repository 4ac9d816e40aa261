#pragma once

// The three stream interfaces every byte of the system passes through: a byte source,
// a byte sink and a position with a size. Texts travel as a u32 byte length followed by
// UTF-8 without a terminating NUL.

#include <cstdint>

#include "CCheckedObject.h"

namespace zun {

class CByteBuffer;
class CError;
class CString;

class CInputStream {
public:
  virtual ~CInputStream() = default;

  // The next unread byte when all remaining data lie in memory that outlives the
  // stream; null otherwise.
  virtual const uint8_t* getMemoryPointer();
  // Passes over count bytes (below 1 does nothing) by reading them in chunks.
  virtual CError* skip(int32_t count);
  // Reads exactly count bytes or fails.
  virtual CError* read(void* buffer, int32_t count) = 0;
  // Reads at most count bytes and sets count to the number read.
  virtual CError* read(void* buffer, uint32_t& count);

  // One length-prefixed UTF-8 text; lengths above 61440 are refused.
  CError* readString(CString& text);
  // A fixed field of count bytes as an 8-bit text cut at its first NUL.
  CError* readText8(uint32_t count, CString& text);
  // A byte buffer's stream form: u32 size, then the bytes. A large stored size is read
  // in growing steps, so a damaged size cannot allocate more than the stream holds;
  // after a failed read the buffer's contents are undefined.
  CError* readByteBuffer(CByteBuffer& buffer);
  // A tagged zlib block whose id must be id. A block that claims more unpacked bytes
  // than maxUnpackedBytes(id) is refused from its head, before anything is inflated.
  // The block is the last thing in the stream: its zlib stream must end, checksum
  // checked, exactly after the claimed size and exactly at the end of the stream. Past its
  // first MiB it may unpack to at most 256 times the compressed bytes it took.
  CError* readCompressedData(CByteBuffer& data, uint32_t id);
  // The most compressed bytes a block of that unpacked size is read through.
  static uint64_t maxPackedBytes(uint32_t unpacked);
  // The most unpacked bytes a block of that id may hold: 1 MiB for a string item ("dstr"),
  // 32 MiB for a bank ("abnk"), 128 MiB for a list of banks ("alst"), 16 MiB for every
  // other kind. A block larger than that is never written either.
  static uint32_t maxUnpackedBytes(uint32_t id);
  // A QXDR packed block whose id must be id.
  CError* readCompressedDataQXDR(CByteBuffer& data, uint32_t id);
};

class COutputStream {
public:
  virtual ~COutputStream() = default;

  // Writes all count bytes (0 or less writes nothing).
  virtual CError* write(const void* data, int32_t count) = 0;
  // A NUL-terminated 8-bit text as UTF-8, with its NUL when withNul is set.
  virtual CError* writeText8(const uint8_t* text, bool withNul);
  // A NUL-terminated text of code points as UTF-8, with its NUL when withNul is set.
  virtual CError* writeText32(const uint32_t* text, bool withNul);

  CError* writeString(const CString& text);
  // u32 size, then the bytes.
  CError* writeByteBuffer(const CByteBuffer& buffer);
  CError* writeCompressedData(const CByteBuffer& data, uint32_t id);
  // Null when a block of that id may hold that many bytes; else the error
  // writeCompressedData gives for them, naming the limit.
  static CError* checkBlockBytes(uint64_t bytes, uint32_t id);
  CError* writeCompressedDataQXDR(const CByteBuffer& data, uint32_t id);
};

class CPosStream {
public:
  virtual ~CPosStream() = default;

  virtual CError* getPosition(int64_t& position) = 0;
  virtual CError* setPosition(int64_t position) = 0;
  virtual CError* getSize(int64_t& size) = 0;

  // Position and size as 32-bit values; 2 GB or more (or negative) is refused.
  CError* getPositionInt(uint32_t& position);
  CError* getSizeInt(uint32_t& size);
};

class CPosInputStream : public CInputStream, public virtual CPosStream {};

class CPosOutputStream : public COutputStream, public virtual CPosStream {};

// Longest text readString accepts.
inline constexpr int32_t kMaxStreamStringBytes = 61440;

}  // namespace zun
