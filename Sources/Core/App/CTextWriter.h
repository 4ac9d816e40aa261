#pragma once

// Text lines written to a file as UTF-8 through a buffered stream.

#include "CError.h"
#include "CFileStream.h"
#include "COutputBufStream.h"
#include "CString.h"

namespace zun {

class CTextWriter {
public:
  explicit CTextWriter(const CString& terminator = CString("\n"));
  // Flushes; an error of that flush goes to the log.
  ~CTextWriter();
  CTextWriter(const CTextWriter&) = delete;
  CTextWriter& operator=(const CTextWriter&) = delete;

  // Opens name for rewriting.
  CError* open(const CString& name);
  // Takes over other's open, writable file (with its lock), positioned at 0.
  CError* inherit(CFileBase& other);
  CError* writeLine(const CString& text, bool addTerminator);
  CError* flush();
  // Flushes, with truncate cuts the file at the current position, then closes it.
  CError* close(bool truncate);

private:
  CString m_terminator;
  CFileWriter m_file;
  COutputBufStream m_stream;
};

}  // namespace zun
