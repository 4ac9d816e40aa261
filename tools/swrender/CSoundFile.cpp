#include "CSoundFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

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
  m_sf = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!m_sf) return failure();
  // The peak chunk of a float file holds the time it was written: two renders of one input
  // would differ by it.
  sf_command(m_sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  // A format that holds no layout (or not this one) refuses it and is written without.
  if (!layout.empty() && int(layout.size()) == info.channels)
    sf_command(m_sf, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(layout.data()),
               int(layout.size() * sizeof(int)));
  // Integer formats clip what goes past full scale instead of wrapping round.
  sf_command(m_sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return nullptr;
}

CError* CSoundFileWriter::writeFrames(const float* interleaved, sf_count_t frames) {
  if (sf_writef_float(m_sf, interleaved, frames) != frames || m_errno) return failure();
  return nullptr;
}

CError* CSoundFileWriter::close() {
  SNDFILE* sf = m_sf;
  m_sf = nullptr;
  if (sf_close(sf) != 0 || m_errno) return failure();
  return nullptr;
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

bool hostFormatClips(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub != SF_FORMAT_FLOAT && sub != SF_FORMAT_DOUBLE;
}

}  // namespace zun
