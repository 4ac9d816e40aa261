#include "CZipStream.h"

#include <cstring>

#include "private/CStreamErrors.h"
#include "private/CUtf8Stage.h"

namespace zun {

using streams_detail::num;

namespace {

constexpr const char* kInZipPath = "Sources/Core/CInputZipStream";
constexpr const char* kOutZipPath = "Sources/Core/COutputZipStream";
constexpr const char* kInPath = "Sources/Core/CInputStream";
constexpr const char* kOutPath = "Sources/Core/COutputStream";
constexpr const char* kZlibVersion = "1.2.11";
constexpr int kLevel = 5;

// Unpacked bytes inflated between two checks of how far they outgrew their compressed bytes.
constexpr uint32_t kStepBytes = 256u << 10;
// Past the first MiB, a block may unpack to at most this many times the compressed bytes
// it took: real items reach about 75 (a list of identical presets), deflate's most is
// about 1032 (runs of zeros). A small item in a block that claims far more than its data
// ever hold is refused after a few MiB of it, not after the whole claim.
constexpr uint64_t kMaxExpansion = 256;
constexpr uint64_t kExpansionSlack = 1u << 20;

CString zlibText(const z_stream& z) {
  return CString(z.msg ? z.msg : "");
}

}  // namespace

CZipStream::CZipStream() {
  std::memset(&m_z, 0, sizeof m_z);
  m_z.zalloc = zalloc;
  m_z.zfree = zfree;
  m_z.opaque = nullptr;
}

voidpf CZipStream::zalloc(voidpf, uInt items, uInt size) {
  const uint32_t n = static_cast<uint32_t>(items * size);
  return CZunMemAllocator::alloc(n);
}

void CZipStream::zfree(voidpf, voidpf address) {
  if (address) CZunMemAllocator::free(address);
}

// --- Input -----------------------------------------------------------------------------

CInputZipStream::~CInputZipStream() {
  if (CError* e = close()) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CInputZipStream::fill() {
  uint32_t n = kBufferBytes;
  if (CError* e = m_source->read(m_input.data(), n)) return ZUN_STREAM_PASS(e, kInZipPath);
  m_z.next_in = m_input.data();
  m_z.avail_in = n;
  return nullptr;
}

// One inflate call on the current input, refilled when used up.
CError* CInputZipStream::inflateStep() {
  if (m_z.avail_in == 0) {
    if (CError* e = fill()) return e;
    if (m_z.avail_in == 0)
      return ZUN_STREAM_ERROR(nullptr, kInZipPath,
                              CString("@zunstr_CInputZipStream_read_EOF Premature end of file."));
  }
  const int rc = inflate(&m_z, Z_SYNC_FLUSH);
  if (rc != Z_OK && rc != Z_STREAM_END)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_read_inflate zlib inflate error %1 (%2)."), num(rc),
        zlibText(m_z));
  if (m_inputLimit > 0 && m_z.total_in > m_inputLimit)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_read_TooLong Compressed data longer than %1 bytes."),
        num(m_inputLimit));
  if (rc == Z_STREAM_END) m_ended = true;
  return nullptr;
}

CError* CInputZipStream::open(CInputStream* source) {
  if (CError* e = close()) return ZUN_STREAM_PASS(e, kInZipPath);
  if (!source)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_read_NoStream Input stream not specified."));
  if (m_input.size() < kBufferBytes) m_input.resize(kBufferBytes);
  m_z.zalloc = zalloc;
  m_z.zfree = zfree;
  m_z.opaque = nullptr;
  m_z.next_in = nullptr;
  m_z.avail_in = 0;
  m_source = source;
  m_ended = false;
  if (CError* e = fill()) {
    m_source = nullptr;
    return e;
  }
  const int rc = inflateInit_(&m_z, kZlibVersion, static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) {
    m_source = nullptr;
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_open_inflateInit zlib inflateInit error %1 (%2)."),
        num(rc), zlibText(m_z));
  }
  return nullptr;
}

CError* CInputZipStream::read(void* buffer, int32_t count) {
  if (!m_source)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_read_NoStream Input stream not specified."));
  if (count <= 0) return nullptr;
  m_z.next_out = static_cast<Bytef*>(buffer);
  m_z.avail_out = static_cast<uInt>(count);
  while (m_z.avail_out > 0) {
    // The compressed stream is complete but the caller wants more: it would only report
    // its end again.
    if (m_ended)
      return ZUN_STREAM_ERROR(nullptr, kInZipPath,
                              CString("@zunstr_CInputZipStream_read_EOF Premature end of file."));
    if (CError* e = inflateStep()) return e;
  }
  return nullptr;
}

CError* CInputZipStream::finish() {
  if (!m_source)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_read_NoStream Input stream not specified."));
  uint8_t extra = 0;
  while (!m_ended) {
    m_z.next_out = &extra;
    m_z.avail_out = 1;
    if (CError* e = inflateStep()) return e;
    if (m_z.avail_out == 0)
      return ZUN_STREAM_ERROR(
          nullptr, kInZipPath,
          CString("@zunstr_CInputZipStream_finish_PastEnd Compressed data longer than expected."));
  }
  // The stream ends its block: a byte behind it, already taken or still in the source,
  // is not part of it.
  uint32_t more = m_z.avail_in > 0 ? 0 : 1;
  if (more > 0)
    if (CError* e = m_source->read(&extra, more)) return ZUN_STREAM_PASS(e, kInZipPath);
  if (m_z.avail_in > 0 || more > 0)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_finish_Trailing Data found after the compressed data."));
  return nullptr;
}

CError* CInputZipStream::close() {
  if (!m_source) return nullptr;
  m_source = nullptr;
  const int rc = inflateEnd(&m_z);
  if (rc != Z_OK)
    return ZUN_STREAM_ERROR(
        nullptr, kInZipPath,
        CString("@zunstr_CInputZipStream_close_inflateEnd zlib inflateEnd error %1 (%2)."), num(rc),
        zlibText(m_z));
  return nullptr;
}

// --- Output ----------------------------------------------------------------------------

COutputZipStream::~COutputZipStream() {
  if (CError* e = close()) {
    CError::log(e);
    CError::free(e);
  }
}

CError* COutputZipStream::open(COutputStream* target, int32_t level) {
  if (CError* e = close()) return ZUN_STREAM_PASS(e, kOutZipPath);
  if (!target)
    return ZUN_STREAM_ERROR(
        nullptr, kOutZipPath,
        CString("@zunstr_COutputZipStream_write_NoStream Output stream not specified."));
  if (m_output.size() < kBufferBytes) m_output.resize(kBufferBytes);
  m_z.zalloc = zalloc;
  m_z.zfree = zfree;
  m_z.opaque = nullptr;
  const int rc = deflateInit_(&m_z, level, kZlibVersion, static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK)
    return ZUN_STREAM_ERROR(
        nullptr, kOutZipPath,
        CString("@zunstr_COutputZipStream_open_deflateInit zlib deflateInit error %1 (%2)."),
        num(rc), zlibText(m_z));
  m_target = target;
  m_z.next_in = nullptr;
  m_z.avail_in = 0;
  m_z.next_out = m_output.data();
  m_z.avail_out = kBufferBytes;
  return nullptr;
}

CError* COutputZipStream::write(const void* data, int32_t count) {
  if (!m_target)
    return ZUN_STREAM_ERROR(
        nullptr, kOutZipPath,
        CString("@zunstr_COutputZipStream_write_NoStream Output stream not specified."));
  if (count <= 0) return nullptr;
  m_z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
  m_z.avail_in = static_cast<uInt>(count);
  while (m_z.avail_in > 0) {
    const int rc = deflate(&m_z, Z_NO_FLUSH);
    if (rc != Z_OK)
      return ZUN_STREAM_ERROR(
          nullptr, kOutZipPath,
          CString("@zunstr_COutputZipStream_write_deflate zlib deflate error %1 (%2)."), num(rc),
          zlibText(m_z));
    if (m_z.avail_out == 0) {
      if (CError* e = m_target->write(m_output.data(), static_cast<int32_t>(kBufferBytes)))
        return ZUN_STREAM_PASS(e, kOutZipPath);
      m_z.next_out = m_output.data();
      m_z.avail_out = kBufferBytes;
    }
  }
  return nullptr;
}

CError* COutputZipStream::close() {
  if (!m_target) return nullptr;
  COutputStream* target = m_target;
  m_target = nullptr;
  for (;;) {
    const int rc = deflate(&m_z, Z_FINISH);
    if (rc == Z_STREAM_END) {
      const uint32_t used = kBufferBytes - m_z.avail_out;
      if (CError* e = target->write(m_output.data(), static_cast<int32_t>(used))) {
        deflateEnd(&m_z);
        return ZUN_STREAM_PASS(e, kOutZipPath);
      }
      const int end = deflateEnd(&m_z);
      if (end != Z_OK)
        return ZUN_STREAM_ERROR(
            nullptr, kOutZipPath,
            CString("@zunstr_COutputZipStream_close_deflateEnd zlib deflateEnd error %1 (%2)."),
            num(end), zlibText(m_z));
      return nullptr;
    }
    if (rc != Z_OK) {
      CError* e = ZUN_STREAM_ERROR(
          nullptr, kOutZipPath,
          CString("@zunstr_COutputZipStream_close_deflate zlib deflate error %1 (%2)."), num(rc),
          zlibText(m_z));
      deflateEnd(&m_z);
      return e;
    }
    if (m_z.avail_out == 0) {
      if (CError* e = target->write(m_output.data(), static_cast<int32_t>(kBufferBytes))) {
        deflateEnd(&m_z);
        return ZUN_STREAM_PASS(e, kOutZipPath);
      }
      m_z.next_out = m_output.data();
      m_z.avail_out = kBufferBytes;
    }
  }
}

// --- Tagged blocks ---------------------------------------------------------------------

uint32_t CInputStream::maxUnpackedBytes(uint32_t id) {
  // Far above anything the product stores (its largest item, the palette cache, unpacks
  // to 145 KiB; the factory bank to 41 KiB), far below what would hurt a host; a bank
  // holds its most presets (8,192 of about 2.7 KiB each: 22 MiB), a user list four such
  // banks.
  switch (id) {
    case 0x72747364:  // "dstr"
      return 1u << 20;
    case 0x6B6E6261:  // "abnk"
      return 32u << 20;
    case 0x74736C61:  // "alst"
      return 128u << 20;
    default:
      return 16u << 20;
  }
}

uint64_t CInputStream::maxPackedBytes(uint32_t unpacked) {
  // zlib's own bound for what it writes is the size plus about 1/1000 and a few bytes;
  // an eighth and 4 KiB more leaves room for any writer, but not for a stream padded
  // with empty blocks that unpack to nothing.
  return uint64_t(unpacked) + (unpacked >> 3) + 4096;
}

CError* CInputStream::readCompressedData(CByteBuffer& data, uint32_t id) {
  uint8_t head[12];
  if (CError* e = read(head, int32_t{4})) return ZUN_STREAM_PASS(e, kInPath);
  const uint32_t readId = streams_detail::loadU32(head);
  if (readId != id)
    return ZUN_STREAM_ERROR(
        nullptr, kInPath,
        CString("@zunstr_CInputStream_readCompressedData_InvalidData Invalid ID encountered when "
                "reading compressed data (expected %1, read %2)."),
        num(static_cast<int32_t>(id)), num(static_cast<int32_t>(readId)));
  if (CError* e = read(head + 4, int32_t{8})) return ZUN_STREAM_PASS(e, kInPath);
  const uint32_t stored = streams_detail::loadU32(head + 8);
  const uint32_t computed = static_cast<uint32_t>(adler32(1, head + 4, 4));
  if (stored != computed)
    return ZUN_STREAM_ERROR(
        nullptr, kInPath,
        CString("@zunstr_CInputStream_readCompressedData_HeadCRC Invalid CRC encountered when "
                "reading compressed data (expected %1, read %2)."),
        num(static_cast<int32_t>(stored)), num(static_cast<int32_t>(computed)));
  const uint32_t unpacked = streams_detail::loadU32(head + 4);
  // A bomb (a little zlib that unpacks to gigabytes) is refused before it costs anything.
  if (unpacked > maxUnpackedBytes(id))
    return ZUN_STREAM_ERROR(
        nullptr, kInPath,
        CString("@zunstr_CInputStream_readCompressedData_TooLarge Compressed data too large "
                "(%1 bytes unpacked, at most %2)."),
        num(unpacked), num(maxUnpackedBytes(id)));

  CInputZipStream zip;
  zip.limitInput(maxPackedBytes(unpacked));
  if (CError* e = zip.open(this)) return ZUN_STREAM_PASS(e, kInPath);
  // Sized once from the head: a large block's pages are only taken as the inflated bytes
  // reach them, so a forged size costs no more memory than the data really unpack to, and
  // a real one is written once, not copied through growing buffers.
  data.resize(unpacked);
  uint32_t produced = 0;
  while (produced < unpacked) {
    const uint32_t n = unpacked - produced < kStepBytes ? unpacked - produced : kStepBytes;
    if (CError* e = zip.read(data.data() + produced, static_cast<int32_t>(n)))
      return ZUN_STREAM_PASS(e, kInPath);
    produced += n;
    if (produced > kExpansionSlack + kMaxExpansion * zip.consumed())
      return ZUN_STREAM_ERROR(
          nullptr, kInPath,
          CString("@zunstr_CInputStream_readCompressedData_Dense Compressed data unpack to "
                  "more than %1 times their size."),
          num(int64_t(kMaxExpansion)));
  }
  // The claimed size must be where the stream ends: not before (its checksum unchecked)
  // and not after (data the header does not account for).
  if (CError* e = zip.finish()) return ZUN_STREAM_PASS(e, kInPath);
  if (CError* e = zip.close()) return ZUN_STREAM_PASS(e, kInPath);
  return nullptr;
}

CError* COutputStream::checkBlockBytes(uint64_t bytes, uint32_t id) {
  if (bytes <= CInputStream::maxUnpackedBytes(id)) return nullptr;
  return ZUN_STREAM_ERROR(
      nullptr, kOutPath,
      CString("@zunstr_COutputStream_writeCompressedData_TooLarge Data too large for a block "
              "of this kind (%1 bytes, at most %2)."),
      num(int64_t(bytes)), num(CInputStream::maxUnpackedBytes(id)));
}

CError* COutputStream::writeCompressedData(const CByteBuffer& data, uint32_t id) {
  // Never a block its reader would refuse.
  if (CError* e = checkBlockBytes(data.size(), id)) return e;
  uint8_t head[12];
  streams_detail::storeU32(head, id);
  streams_detail::storeU32(head + 4, data.size());
  streams_detail::storeU32(head + 8, static_cast<uint32_t>(adler32(1, head + 4, 4)));
  if (CError* e = write(head, 12)) return ZUN_STREAM_PASS(e, kOutPath);
  COutputZipStream zip;
  if (CError* e = zip.open(this, kLevel)) return ZUN_STREAM_PASS(e, kOutPath);
  const uint8_t* p = data.data();
  uint32_t left = data.size();
  while (left > 0) {
    const uint32_t n = left > (1u << 30) ? (1u << 30) : left;
    if (CError* e = zip.write(p, static_cast<int32_t>(n))) return ZUN_STREAM_PASS(e, kOutPath);
    p += n;
    left -= n;
  }
  if (CError* e = zip.close()) return ZUN_STREAM_PASS(e, kOutPath);
  return nullptr;
}

}  // namespace zun
