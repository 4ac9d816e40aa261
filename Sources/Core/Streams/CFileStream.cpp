#include "CFileStream.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "CArray.h"
#include "CReplacingFile.h"
#include "CWriteSeqBuffer.h"
#include "ClockNsec.h"
#include "private/CStreamErrors.h"

namespace zun {

using streams_detail::num;

namespace {

constexpr const char* kBasePath = "Sources/Core/CFileBase";
constexpr const char* kReaderPath = "Sources/Core/CFileReader";
constexpr const char* kWriterPath = "Sources/Core/CFileWriter";

uint64_t realNow() {
  return clock_gettime_nsec_np(CLOCK_MONOTONIC_RAW);
}
void realSleep(uint32_t msec) {
  usleep(static_cast<useconds_t>(msec) * 1000);
}
void realYield() {
  sched_yield();
}

// The name as a NUL-terminated UTF-8 path.
CByteBuffer pathOf(const CString& name) {
  return name.toUTF8();
}

}  // namespace

CFileLockClock CFileBase::s_lockClock = {realNow, realSleep, realYield};

CFileBase::~CFileBase() {
  if (CError* e = close()) {
    CError::log(e);
    CError::free(e);
  }
}

void CFileBase::setName(const CString& name) {
  m_name = name;
  m_name.replaceAll("\\", "/");
}

CError* CFileBase::getPosition(int64_t& position) {
  const off_t p = lseek(m_fd, 0, SEEK_CUR);
  if (p == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_getPosition_PosError Unable to get file's '%1' position "
                "(error %2)."),
        m_name, num(errno));
  position = p;
  return nullptr;
}

CError* CFileBase::setPosition(int64_t position) {
  if (lseek(m_fd, static_cast<off_t>(position), SEEK_SET) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_setPosition_PosError Unable to set file's '%1' position to %2 "
                "(error %3)."),
        m_name, num(position), num(errno));
  return nullptr;
}

CError* CFileBase::getSize(int64_t& size) {
  const off_t here = lseek(m_fd, 0, SEEK_CUR);
  off_t end = -1;
  if (here != -1) end = lseek(m_fd, 0, SEEK_END);
  if (here == -1 || end == -1 || lseek(m_fd, here, SEEK_SET) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_getSize_FileSizeError Unable to get file's '%1' size (error "
                "%2)."),
        m_name, num(errno));
  size = end;
  return nullptr;
}

CError* CFileBase::tryLock(bool& locked) {
  locked = false;
  int64_t p = 0;
  if (CError* e = getPosition(p)) return ZUN_STREAM_PASS(e, kBasePath);
  // A lock of length 0 reaches from the position to beyond the end: start at 0.
  if (p > 0)
    if (CError* e = setPosition(0)) return ZUN_STREAM_PASS(e, kBasePath);
  int err = 0;
  if (lockf(m_fd, F_TLOCK, 0) == 0) {
    m_locked = 1;
    locked = true;
  } else if (errno != EAGAIN && errno != EACCES) {
    err = errno;
  }
  if (p > 0)
    if (CError* e = setPosition(p)) return ZUN_STREAM_PASS(e, kBasePath);
  if (err != 0)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_lock_LockError Unable to lock file '%1' (error %2)."), m_name,
        num(err));
  return nullptr;
}

CError* CFileBase::lock(bool& locked, int32_t timeoutMsec, uint32_t pollMsec) {
  locked = false;
  const auto pause = [pollMsec] {
    if (static_cast<int32_t>(pollMsec) > 0)
      s_lockClock.sleepMsec(pollMsec);
    else
      s_lockClock.yield();
  };
  if (timeoutMsec == 0) return tryLock(locked);
  if (timeoutMsec < 0) {
    for (;;) {
      if (CError* e = tryLock(locked)) return e;
      if (locked) return nullptr;
      pause();
    }
  }
  const uint64_t start = s_lockClock.nowNsec();
  const double limit = timeoutMsec * 0.001;
  for (;;) {
    if (CError* e = tryLock(locked)) return e;
    if (locked) return nullptr;
    const double elapsed = static_cast<double>(s_lockClock.nowNsec() - start) * 1e-9;
    if (elapsed >= limit) break;
    pause();
  }
  const long long msec = std::llround(limit * 1000.0);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", msec / 1000, msec % 1000);
  return ZUN_STREAM_ERROR(nullptr, kBasePath,
                          CString("@zunstr_CFileBase_lock Lock wait timeout after %1 seconds."),
                          CString(seconds));
}

CError* CFileBase::truncate() {
  if (!m_writable)
    return ZUN_STREAM_ERROR(nullptr, kBasePath,
                            CString("@zunstr_CFileBase_truncate_NotWritableError Unable to "
                                    "truncate file '%1' - file is not writable."),
                            m_name);
  int64_t p = 0;
  if (CError* e = getPosition(p)) return ZUN_STREAM_PASS(e, kBasePath);
  if (ftruncate(m_fd, static_cast<off_t>(p)) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_truncate_TruncateError Unable to truncate file '%1' (error "
                "%2)."),
        m_name, num(errno));
  return nullptr;
}

CError* CFileBase::inherit(CFileBase& other) {
  if (other.m_fd < 0)
    return ZUN_STREAM_ERROR(nullptr, kBasePath,
                            CString("@zunstr_CFileBase_inherit_InheritNotOpenError Unable to "
                                    "inherit file - file not open."));
  if (!other.m_writable)
    return ZUN_STREAM_ERROR(nullptr, kBasePath,
                            CString("@zunstr_CFileBase_inherit_InheritNotWritableError Unable to "
                                    "inherit file '%1' - file is not writable."),
                            other.m_name);
  m_fd = other.m_fd;
  m_locked = other.m_locked;
  m_borrowed = other.m_borrowed;
  other.m_borrowed = 0;
  m_name = other.m_name;
  m_writable = 1;
  other.m_fd = -1;
  other.m_locked = 0;
  other.m_name = CString();
  if (CError* e = setPosition(0)) return ZUN_STREAM_PASS(e, kBasePath);
  return nullptr;
}

CError* CFileBase::close() {
  if (m_fd < 0) {
    m_name = CString();
    return nullptr;
  }
  if (m_locked) {
    m_locked = 0;
    if (CError* e = setPosition(0)) return ZUN_STREAM_PASS(e, kBasePath);
    if (lockf(m_fd, F_ULOCK, 0) == -1)
      return ZUN_STREAM_ERROR(
          nullptr, kBasePath,
          CString("@zunstr_CFileBase_close_UnlockError Unable to unlock file '%1' (error %2)."),
          m_name, num(errno));
  }
  const int fd = m_fd;
  m_fd = -1;
  // The process's standard streams stay open for everyone else who writes to them.
  if (m_borrowed) {
    m_borrowed = 0;
    m_name = CString();
    return nullptr;
  }
  if (::close(fd) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kBasePath,
        CString("@zunstr_CFileBase_open_CloseError Unable to close file '%1' (error %2)."), m_name,
        num(errno));
  m_name = CString();
  return nullptr;
}

CError* CFileReader::open(const CString& name, bool writable) {
  if (CError* e = close()) return ZUN_STREAM_PASS(e, kReaderPath);
  setName(name);
  m_writable = writable ? 1 : 0;
  m_locked = 0;
  if (name == CString("*")) {
    m_name = CString("stdin");
    m_fd = 0;
    m_borrowed = 1;
    return nullptr;
  }
  return openStoredName(writable);
}

CError* CFileReader::openAsNamed(const CString& path) {
  if (CError* e = close()) return ZUN_STREAM_PASS(e, kReaderPath);
  m_name = path;
  m_writable = 0;
  m_locked = 0;
  return openStoredName(false);
}

CError* CFileReader::openStoredName(bool writable) {
  const CByteBuffer path = pathOf(m_name);
  int fd;
  do {
    fd = writable ? ::open(reinterpret_cast<const char*>(path.data()), O_RDWR | O_CREAT, 0644)
                  : ::open(reinterpret_cast<const char*>(path.data()), O_RDONLY);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kReaderPath,
        CString("@zunstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error "
                "%2)."),
        m_name, num(errno));
  m_fd = fd;
  return nullptr;
}

CError* CFileReader::skip(int32_t count) {
  if (lseek(m_fd, count, SEEK_CUR) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kReaderPath,
        CString("@zunstr_CFileReader_skip_PosError Unable to increment file's '%1' position by %2 "
                "(error %3)."),
        m_name, num(count), num(errno));
  return nullptr;
}

CError* CFileReader::read(void* buffer, int32_t count) {
  if (count <= 0) return nullptr;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  int32_t got = 0;
  while (got < count) {
    const ssize_t r = ::read(m_fd, p + got, static_cast<size_t>(count - got));
    if (r == -1) {
      if (errno == EINTR) continue;
      return ZUN_STREAM_ERROR(
          nullptr, kReaderPath,
          CString("@zunstr_CFileReader_read_ReadError Error reading from file '%1', required %2 "
                  "bytes (error %3)."),
          m_name, num(count), num(errno));
    }
    if (r == 0) break;
    got += static_cast<int32_t>(r);
  }
  if (got < count)
    return ZUN_STREAM_ERROR(
        nullptr, kReaderPath,
        CString("@zunstr_CFileReader_read_ReadBeyondEnd Unable to read from file '%1' (required %2 "
                "bytes, read %3 bytes)."),
        m_name, num(count), num(got));
  return nullptr;
}

CError* CFileReader::read(void* buffer, uint32_t& count) {
  if (static_cast<int32_t>(count) <= 0) return nullptr;
  ssize_t r;
  do {
    r = ::read(m_fd, buffer, count);
  } while (r == -1 && errno == EINTR);
  if (r == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kReaderPath,
        CString("@zunstr_CFileReader_read_ReadError Error reading from file '%1', required %2 "
                "bytes (error %3)."),
        m_name, num(count), num(errno));
  count = static_cast<uint32_t>(r);
  return nullptr;
}

CError* CFileWriter::writeCompressedFile(const CString& name, const CByteBuffer& data,
                                         uint32_t tag) {
  CFileWriter file;
  CError* err = file.open(name, false);
  if (!err) err = file.writeCompressedData(data, tag);
  if (!err) err = file.flush();
  if (CError* e = file.close()) {
    if (err)
      CError::free(e);
    else
      err = e;
  }
  return err;
}

CError* CFileWriter::replaceCompressedFile(const CString& path, const CByteBuffer& data,
                                           uint32_t tag,
                                           bool (*beforeReplace)(const CString&, const CString&)) {
  CWriteSeqBuffer block;
  if (CError* e = block.writeCompressedData(data, tag)) return ZUN_STREAM_PASS(e, kWriterPath);
  CByteBuffer bytes;
  block.copyTo(bytes);
  // New files get the permissions a plain open of the writer would give them.
  CReplacingFile file(path, 0644);
  int error = file.open();
  if (!error) error = file.writeAll(bytes.data(), bytes.size());
  if (!error && beforeReplace) {
    CString temp;
    temp.setUTF8(file.tempPath());
    if (!beforeReplace(temp, path)) error = ECANCELED;
  }
  if (!error) error = file.commit();
  if (error)
    return ZUN_STREAM_ERROR(
        nullptr, kWriterPath,
        CString("@zunstr_CFileWriter_replace_Failed Unable to replace file '%1': %2."),
        path, streams_detail::reasonOf(error));
  return nullptr;
}

CError* CFileWriter::open(const CString& name, bool append) {
  if (CError* e = close()) return ZUN_STREAM_PASS(e, kWriterPath);
  setName(name);
  m_writable = 1;
  m_locked = 0;
  if (name == CString("*")) {
    m_name = CString("stdout");
    m_fd = 1;
    m_borrowed = 1;
    return nullptr;
  }
  if (name == CString("*e")) {
    m_name = CString("stderr");
    m_fd = 2;
    m_borrowed = 1;
    return nullptr;
  }
  const CByteBuffer path = pathOf(m_name);
  const int flags = append ? (O_WRONLY | O_APPEND | O_CREAT) : (O_WRONLY | O_CREAT | O_TRUNC);
  int fd;
  do {
    fd = ::open(reinterpret_cast<const char*>(path.data()), flags, 0644);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kWriterPath,
        CString("@zunstr_CFileWriter_open_OpenError Unable to open file '%1' for %2 (error %3)."),
        m_name, CString(append ? "appending" : "rewriting"), num(errno));
  m_fd = fd;
  return nullptr;
}

CError* CFileWriter::write(const void* data, int32_t count) {
  if (count <= 0) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  int32_t done = 0;
  while (done < count) {
    const ssize_t w = ::write(m_fd, p + done, static_cast<size_t>(count - done));
    if (w == -1) {
      if (errno == EINTR) continue;
      return ZUN_STREAM_ERROR(
          nullptr, kWriterPath,
          CString("@zunstr_CFileWriter_write_WriteError Unable to write to file '%1' (error %2)."),
          m_name, num(errno));
    }
    if (w == 0) break;
    done += static_cast<int32_t>(w);
  }
  if (done != count)
    return ZUN_STREAM_ERROR(
        nullptr, kWriterPath,
        CString("@zunstr_CFileWriter_write_WriteErrorCount Unable to write to file '%1' (required "
                "%2 bytes, written %3 bytes)."),
        m_name, num(count), num(done));
  return nullptr;
}

CError* CFileWriter::flush() {
  if (fsync(m_fd) == -1)
    return ZUN_STREAM_ERROR(
        nullptr, kWriterPath,
        CString("@zunstr_CFileWriter_flush_FlushError Unable to flush data to file '%1' (error "
                "%2)."),
        m_name, num(errno));
  return nullptr;
}

}  // namespace zun
