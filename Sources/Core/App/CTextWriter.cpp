#include "CTextWriter.h"

#include "CLog.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/CTextWriter";

CError* writerLocated(CError* e) {
  return e ? CError::make(e, CString(kPath), __LINE__, CString(), CString()) : nullptr;
}
}  // namespace

CTextWriter::CTextWriter(const CString& terminator) : m_terminator(terminator) {}

CTextWriter::~CTextWriter() {
  if (CError* e = m_stream.flush()) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CTextWriter::open(const CString& name) {
  if (CError* e = m_stream.flush()) return writerLocated(e);
  if (CError* e = m_file.open(name, false)) return writerLocated(e);
  return writerLocated(m_stream.open(&m_file));
}

CError* CTextWriter::inherit(CFileBase& other) {
  if (CError* e = m_stream.flush()) return writerLocated(e);
  if (CError* e = m_file.inherit(other)) return writerLocated(e);
  return writerLocated(m_stream.open(&m_file));
}

CError* CTextWriter::writeLine(const CString& text, bool addTerminator) {
  auto put = [&](const CString& s) -> CError* {
    if (s.isEmpty()) return nullptr;
    return s.isWide()
               ? m_stream.writeText32(s.wideData(), false)
               : m_stream.writeText8(reinterpret_cast<const uint8_t*>(s.narrowData()), false);
  };
  if (CError* e = put(text)) return writerLocated(e);
  if (addTerminator) return writerLocated(put(m_terminator));
  return nullptr;
}

CError* CTextWriter::flush() {
  return writerLocated(m_stream.flush());
}

CError* CTextWriter::close(bool truncate) {
  if (CError* e = m_stream.flush()) return writerLocated(e);
  if (truncate) {
    if (CError* e = m_file.truncate()) return writerLocated(e);
  }
  return writerLocated(m_file.close());
}

}  // namespace zun
