#pragma once

// Streaming zlib adapters behind the tagged compressed blocks: CInputZipStream inflates
// from a source stream into the caller's buffer, COutputZipStream deflates into a target
// stream. Both move compressed bytes through one 32768-byte buffer and take zlib's
// memory from the pool.

#include <zlib.h>

#include <cstdint>

#include "CArray.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

class CZipStream : public CZunMemAllocator {
public:
  static constexpr uint32_t kBufferBytes = 32768;

  CZipStream();
  CZipStream(const CZipStream&) = delete;
  CZipStream& operator=(const CZipStream&) = delete;

  static voidpf zalloc(voidpf opaque, uInt items, uInt size);
  static void zfree(voidpf opaque, voidpf address);

protected:
  z_stream m_z;
};

class CInputZipStream : public virtual CInputStream, public virtual CZipStream {
public:
  CInputZipStream() = default;
  // Closes; an error of that close goes to the log.
  ~CInputZipStream() override;

  // Starts inflating from source (not owned), closing a current stream first.
  CError* open(CInputStream* source);
  using CInputStream::read;
  // Inflates exactly count bytes; a compressed stream that ends first is an error.
  CError* read(void* buffer, int32_t count) override;
  // After the last expected byte: the compressed stream must end next, its checksum
  // good, with nothing behind it in the source. Fails on the first byte the stream
  // would still give, so an overlong stream is not read through.
  CError* finish();
  // Compressed bytes inflated so far.
  uint64_t consumed() const { return m_z.total_in; }
  // Refuses to inflate more than limit compressed bytes (0: no limit); the source is read
  // at most one buffer further.
  void limitInput(uint64_t limit) { m_inputLimit = limit; }
  CError* close();

private:
  CError* fill();
  CError* inflateStep();

  CByteBuffer m_input;
  CInputStream* m_source = nullptr;
  uint64_t m_inputLimit = 0;
  bool m_ended = false;
};

class COutputZipStream : public virtual COutputStream, public virtual CZipStream {
public:
  COutputZipStream() = default;
  // Closes; an error of that close goes to the log.
  ~COutputZipStream() override;

  // Starts deflating into target (not owned) at level, closing a current stream first.
  CError* open(COutputStream* target, int32_t level);
  CError* write(const void* data, int32_t count) override;
  // Finishes the compressed stream and writes what is left of it.
  CError* close();

private:
  CByteBuffer m_output;
  COutputStream* m_target = nullptr;
};

}  // namespace zun
