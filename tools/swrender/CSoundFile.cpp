#include "CSoundFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "CChannelLayout.h"

namespace zun {

CSoundFileWriter::~CSoundFileWriter() {
  if (m_sf) sf_close(m_sf);
}

sf_count_t CSoundFileWriter::length(void* self) {
  struct stat st {};
  return ::fstat(static_cast<CSoundFileWriter*>(self)->m_file->fd(), &st) == 0 ? st.st_size : -1;
}

sf_count_t CSoundFileWriter::seek(sf_count_t offset, int whence, void* self) {
  auto* w = static_cast<CSoundFileWriter*>(self);
  const off_t at = ::lseek(w->m_file->fd(), offset, whence);
  if (at < 0 && !w->m_errno) w->m_errno = errno;
  return at;
}

sf_count_t CSoundFileWriter::read(void* to, sf_count_t bytes, void* self) {
  auto* w = static_cast<CSoundFileWriter*>(self);
  sf_count_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::read(w->m_file->fd(), static_cast<char*>(to) + done, size_t(bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !w->m_errno) w->m_errno = errno;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

sf_count_t CSoundFileWriter::write(const void* from, sf_count_t bytes, void* self) {
  auto* w = static_cast<CSoundFileWriter*>(self);
  sf_count_t done = 0;
  while (done < bytes) {
    const ssize_t n =
        ::write(w->m_file->fd(), static_cast<const char*>(from) + done, size_t(bytes - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!w->m_errno) w->m_errno = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t CSoundFileWriter::tell(void* self) {
  return ::lseek(static_cast<CSoundFileWriter*>(self)->m_file->fd(), 0, SEEK_CUR);
}

CError* CSoundFileWriter::failure() const {
  if (m_errno) return m_file->failure(std::strerror(m_errno));
  // The library's own reason, unless it has none to give.
  const int code = m_sf ? sf_error(m_sf) : sf_error(nullptr);
  const char* why = code != SF_ERR_NO_ERROR ? sf_error_number(code) : nullptr;
  return m_file->failure(why ? why : "the sound-file library stopped writing");
}

CError* CSoundFileWriter::open(CAtomicFile& file, SF_INFO& info, const std::vector<int>& layout) {
  static SF_VIRTUAL_IO io{length, seek, read, write, tell};
  m_file = &file;
  m_format = info.format;
  m_frames = 0;
  m_layoutKept = false;
  m_maskPlaceholder.clear();
  m_maskEntry.clear();
  m_sf = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!m_sf) return failure();
  // The peak chunk of a float file holds the time it was written: two renders of one input
  // would differ by it.
  sf_command(m_sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // The library may have written a header with room for that chunk (AIFF) and written it
  // again without: the room past the shorter one would read as the first frames of a file
  // with fewer frames than it holds.
  struct stat st {};
  const off_t headerEnd = ::lseek(file.fd(), 0, SEEK_CUR);
  if (headerEnd < 0 || ::fstat(file.fd(), &st) != 0 ||
      (st.st_size > headerEnd && ::ftruncate(file.fd(), headerEnd) != 0))
    return file.failure(std::strerror(errno));
  // A format that holds no layout (or not this one) refuses it and is written without.
  if (!layout.empty() && int(layout.size()) == info.channels) {
    const uint32_t mask = hostLayoutMask(layout);
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
      m_layoutKept = mask != 0;
      if (hostFlacNeedsMaskComment(mask, info.channels)) {
        m_maskEntry = hostFlacMaskEntry(mask);
        const std::string name = "comment=";
        m_maskPlaceholder = name + std::string(m_maskEntry.size() - name.size(), '.');
        if (sf_set_string(m_sf, SF_STR_COMMENT, m_maskPlaceholder.c_str() + name.size()) != 0)
          return failure();
      }
    } else {
      // A WAV's mask names its positions by their bits (a lone centre or mono alike), an AIFF
      // layout tag names mono as mono.
      std::vector<int> named = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF
                                   ? layout
                                   : hostMaskLayout(mask, info.channels);
      if (mask == 0x4 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF)
        named = {SF_CHANNEL_MAP_MONO};
      m_layoutKept = !named.empty() &&
                     sf_command(m_sf, SFC_SET_CHANNEL_MAP_INFO, named.data(),
                                int(named.size() * sizeof(int))) == SF_TRUE;
    }
  }
  // Integer formats clip what goes past full scale instead of wrapping round.
  sf_command(m_sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return nullptr;
}

CError* CSoundFileWriter::writeFrames(const float* interleaved, sf_count_t frames) {
  if (sf_writef_float(m_sf, interleaved, frames) != frames || m_errno) return failure();
  m_frames += frames;
  return nullptr;
}

CError* CSoundFileWriter::close() {
  SNDFILE* sf = m_sf;
  m_sf = nullptr;
  const int major = m_format & SF_FORMAT_TYPEMASK;
  // The library starts a FLAC stream with its first frames: without any the file would stay
  // empty, which no reader takes. Its metadata alone is a stream of no frames.
  if (major == SF_FORMAT_FLAC && m_frames == 0) sf_command(sf, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (sf_close(sf) != 0 || m_errno) return failure();
  struct stat st {};
  if (m_frames == 0 && major == SF_FORMAT_FLAC &&
      (::fstat(m_file->fd(), &st) != 0 || st.st_size == 0))
    return m_file->failure("the sound-file library wrote no FLAC stream");
  if (m_frames == 0 && major == SF_FORMAT_AIFF) {
    // Nothing but the header: a few hundred bytes.
    std::string bytes(4096, '\0');
    const ssize_t got = ::pread(m_file->fd(), bytes.data(), bytes.size(), 0);
    if (got < 0) return m_file->failure(std::strerror(errno));
    bytes.resize(size_t(got));
    if (hostAiffEmptySoundData(bytes) &&
        ::pwrite(m_file->fd(), bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
      return m_file->failure(std::strerror(errno ? errno : ENOSPC));
  }
  if (!m_maskEntry.empty() &&
      !hostFlacReplaceComment(m_file->fd(), m_maskPlaceholder, m_maskEntry))
    return m_file->failure("its channel mask comment was not written");
  const int sub = m_format & SF_FORMAT_SUBMASK;
  if (major == SF_FORMAT_WAV &&
      (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE)) {
    // The header ends within the first few hundred bytes (no time stamp, no strings).
    std::string header(4096, '\0');
    const ssize_t got = ::pread(m_file->fd(), header.data(), header.size(), 0);
    if (got < 0) return m_file->failure(std::strerror(errno));
    header.resize(size_t(got));
    if (hostWavFloatHeader(header)) {
      if (::pwrite(m_file->fd(), header.data(), header.size(), 0) != ssize_t(header.size()))
        return m_file->failure(std::strerror(errno ? errno : ENOSPC));
    }
  }
  return nullptr;
}

namespace {

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

void putLE32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

bool hostWavFloatHeader(std::string& header) {
  if (header.size() < 12 + 8 + 16 || header.compare(0, 4, "RIFF") != 0 ||
      header.compare(8, 4, "WAVE") != 0 || header.compare(12, 4, "fmt ") != 0 ||
      le32(header, 16) != 16 || (uint8_t(header[20]) | uint8_t(header[21]) << 8) != 3)
    return false;
  // The chunks after fmt up to the padding, which must lie before the data and hold 2 bytes.
  size_t at = 12 + 8 + 16;
  while (at + 8 <= header.size() && header.compare(at, 4, "PAD ") != 0) {
    if (header.compare(at, 4, "data") == 0) return false;
    const uint32_t size = le32(header, at + 4);
    if (size > header.size()) return false;
    at += 8 + size + (size & 1);
  }
  if (at + 8 > header.size()) return false;
  const uint32_t pad = le32(header, at + 4);
  if (pad < 2 || (pad & 1) || pad > header.size() - at - 8) return false;
  // fmt gets its size field; what lay between moves on by 2; the padding ends where it did.
  std::string moved = header.substr(0, 36) + std::string(2, '\0') + header.substr(36, at - 36);
  moved += "PAD ";
  moved += std::string(4, '\0');
  putLE32(moved, moved.size() - 4, pad - 2);
  moved += std::string(pad - 2, '\0');
  putLE32(moved, 16, 18);
  header.replace(0, moved.size(), moved);
  return true;
}

bool hostLogShowsTruncation(const std::string& log) {
  // The data chunk's line reads "data : LENGTH (should be AVAILABLE)" (WAV) or
  // "SSND : ..." (AIFF). A length of 0 or all ones is a stream writer's "unknown".
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const std::string rest = line.substr(start);
    if (rest.compare(0, 4, "data") != 0 && rest.compare(0, 4, "SSND") != 0) continue;
    const size_t colon = rest.find(':');
    const size_t should = rest.find("(should be ");
    if (colon == std::string::npos || should == std::string::npos || should < colon ||
        rest.find_first_not_of(' ', 4) != colon)
      continue;
    char* end = nullptr;
    const unsigned long long claimed = std::strtoull(rest.c_str() + colon + 1, &end, 10);
    if (end == rest.c_str() + colon + 1) continue;
    const unsigned long long there = std::strtoull(rest.c_str() + should + 11, &end, 10);
    if (claimed == 0 || claimed >= 0xFFFFFFF0ull) continue;
    if (claimed > there) return true;
  }
  return false;
}

bool hostInputTruncated(SNDFILE* file) {
  char log[16384] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  return hostLogShowsTruncation(log);
}

bool hostLengthUnsaid(const SF_INFO& info) {
  return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && info.frames == SF_COUNT_MAX;
}

bool hostAiffEmptySoundData(std::string& file) {
  auto be32 = [&file](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(file[at + i]);
    return v;
  };
  auto putBE32 = [&file](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) file[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
  };
  if (file.size() < 12 || file.compare(0, 4, "FORM") != 0 ||
      (file.compare(8, 4, "AIFF") != 0 && file.compare(8, 4, "AIFC") != 0) ||
      be32(4) != file.size() - 8)
    return false;
  // The whole file is its chunks: a count of frames of 0, one sound data chunk with its
  // offset and block size alone.
  size_t ssnd = 0;
  bool noFrames = false;
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = be32(at + 4);
    if (size > file.size() - at - 8) return false;
    if (file.compare(at, 4, "COMM") == 0) {
      noFrames = size >= 6 && be32(at + 10) == 0;
    } else if (file.compare(at, 4, "SSND") == 0) {
      if (ssnd) return false;
      ssnd = at;
    }
    at += 8 + size + (size & 1);
  }
  if (!noFrames || !ssnd || be32(ssnd + 4) != 8 || be32(ssnd + 8) != 0) return false;
  file.insert(ssnd + 16, 2, '\0');
  putBE32(ssnd + 4, 10);
  putBE32(ssnd + 8, 2);
  putBE32(4, uint32_t(file.size() - 8));
  return true;
}

bool hostFormatClips(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub != SF_FORMAT_FLOAT && sub != SF_FORMAT_DOUBLE;
}

}  // namespace zun
