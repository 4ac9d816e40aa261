#pragma once

// Positioned byte streams over operating-system files, with whole-file advisory
// locks. "*" names the standard input (reader) or output (writer), "*e" the standard
// error (writer).

#include <cstdint>

#include "CCheckedObject.h"
#include "CString.h"
#include "CStream.h"

namespace zun {

// What lock() waits with; tests put a hand-driven clock in place.
struct CFileLockClock {
  uint64_t (*nowNsec)();
  void (*sleepMsec)(uint32_t msec);
  void (*yield)();
};

class CFileBase : public virtual CPosStream {
public:
  CFileBase() = default;
  // Closes; an error of that close goes to the log.
  ~CFileBase() override;
  CFileBase(const CFileBase&) = delete;
  CFileBase& operator=(const CFileBase&) = delete;

  CError* getPosition(int64_t& position) override;
  CError* setPosition(int64_t position) override;
  CError* getSize(int64_t& size) override;

  // Exclusive advisory lock on the whole file. timeoutMsec 0: one attempt; below 0:
  // until taken; above 0: until taken or the time is up (an error). Between attempts
  // sleeps pollMsec, or yields when that is 0.
  CError* lock(bool& locked, int32_t timeoutMsec, uint32_t pollMsec);
  // Cuts the file at the current position.
  CError* truncate();
  // Takes over other's open, writable file; this object must be closed.
  CError* inherit(CFileBase& other);
  CError* close();

  int32_t descriptor() const { return m_fd; }
  const CString& name() const { return m_name; }
  bool isWritable() const { return m_writable != 0; }
  bool isLocked() const { return m_locked != 0; }

  static CFileLockClock s_lockClock;

protected:
  void setName(const CString& name);
  CError* tryLock(bool& locked);

  int32_t m_fd = -1;
  CString m_name;
  uint8_t m_writable = 0;
  uint8_t m_locked = 0;
  // A standard stream taken by name: close forgets it instead of closing it.
  uint8_t m_borrowed = 0;
};

class CFileReader : public CCheckedObject, public CPosInputStream, public CFileBase {
public:
  CFileReader() = default;
  ~CFileReader() override = default;

  // Opens name for reading; writable opens it for reading and writing and creates it.
  CError* open(const CString& name, bool writable);
  // Opens path for reading as the system names it: a backslash is part of a name, as
  // CReplacingFile writes it, never a folder separator. "*" is a file of that name.
  CError* openAsNamed(const CString& path);

  using CInputStream::read;
  CError* skip(int32_t count) override;
  // Exactly count bytes: reads again after short reads and interruptions; the end of
  // the file before count bytes is an error.
  CError* read(void* buffer, int32_t count) override;
  CError* read(void* buffer, uint32_t& count) override;

private:
  // Opens the stored name.
  CError* openStoredName(bool writable);
};

class CFileWriter : public CCheckedObject, public CPosOutputStream, public CFileBase {
public:
  CFileWriter() = default;
  ~CFileWriter() override = default;

  // Opens name for writing: appending, or emptied first.
  CError* open(const CString& name, bool append);
  // All count bytes: writes again after short writes and interruptions.
  CError* write(const void* data, int32_t count) override;
  CError* flush();

  // Writes one compressed tagged block as the whole file name (emptied first), flushed and
  // closed; the first error of the write, flush or close.
  static CError* writeCompressedFile(const CString& name, const CByteBuffer& data, uint32_t tag);
  // Replaces the file at path with one compressed tagged block, whole or not at all
  // (CReplacingFile: through links, keeping the old file's permissions). beforeReplace,
  // when given, runs after the block is written and synced, before the rename; false
  // fails the write there and path keeps what it held.
  static CError* replaceCompressedFile(const CString& path, const CByteBuffer& data, uint32_t tag,
                                       bool (*beforeReplace)(const CString& tempPath,
                                                             const CString& path) = nullptr);
};

}  // namespace zun
