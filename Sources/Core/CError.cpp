#include "CError.h"

#include <cstdio>
#include <cstring>

#include "CLog.h"
#include "CZunMemAllocator.h"

namespace zun {

CError* CError::make(CError* cause, const CString& path, int line, const CString& context,
                     const CString& message, const CString& a1, const CString& a2,
                     const CString& a3, const CString& a4, const CString& a5) {
  CError* error = cause ? cause : poolNew<CError>();
  if (!message.isEmpty()) {
    CArray<const CString*> args;
    args.add(&a1);
    args.add(&a2);
    args.add(&a3);
    args.add(&a4);
    args.add(&a5);
    // The identifier ends at the first space; an "@" without a space stays whole.
    int32_t space = -1;
    if (message.at(0) == '@') {
      for (int32_t i = 0; i < message.length(); ++i) {
        if (message.at(i) == ' ') {
          space = i;
          break;
        }
      }
    }
    const CString text = space >= 0 ? message.substring(space + 1, -1) : message;
    error->m_lines.add(CString::format(text, args));
  } else if (error->m_lines.isEmpty()) {
    error->m_lines.addEmpty();
  }
  CString location(path);
  location.append(CString("( "));
  location.append(CString::fromInt(line));
  if (!context.isEmpty()) {
    location.append(CString(" ) // "));
    location.append(context);
  } else {
    location.append(CString(" )"));
  }
  error->m_lines.add(location);
  return error;
}

void CError::free(CError* error) {
  poolDelete(error);
}

void CError::log(const CError* error) {
  if (!error) return;
  char buffer[CConsole::kLineBytes];
  for (int32_t i = 0; i < error->m_lines.count(); ++i) {
    const CString* line = error->m_lines.data()[i];
    if (!line) continue;
    // UTF-8, as print writes it; its only 0 byte is the terminator.
    const CByteBuffer utf8 = line->toUTF8();
    size_t n = utf8.size() - 1;
    if (n > sizeof buffer - 1) {
      // Cut in front of the character that does not fit whole.
      n = sizeof buffer - 1;
      while (n > 0 && (utf8.data()[n] & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, utf8.data(), n);
    buffer[n] = 0;
    CConsole::print(buffer, true);
  }
}

void CError::print(const CError* error) {
  if (!error) return;
  std::fputc('\n', stdout);
  for (int32_t i = 0; i < error->m_lines.count(); ++i) {
    const CString* line = error->m_lines.data()[i];
    if (!line) continue;
    const CByteBuffer utf8 = line->toUTF8();
    // The buffer ends with a 0 byte that is not part of the text.
    if (utf8.size() > 1) std::fwrite(utf8.data(), 1, utf8.size() - 1, stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

CString CError::getText(const CError* error) {
  CString text;
  if (!error) return text;
  for (int32_t i = 0; i < error->m_lines.count(); ++i) {
    if (const CString* line = error->m_lines.data()[i]) text.append(*line);
    text.appendChar('\n');
  }
  return text;
}

bool CError::takeText(CError* error, CString& out, bool allLines) {
  out.assign(CString::empty());
  if (!error) return false;
  if (allLines) {
    out.assign(getText(error));
  } else if (error->m_lines.count() > 0 && error->m_lines.data()[0]) {
    out.assign(*error->m_lines.data()[0]);
    out.appendChar('\n');
  }
  free(error);
  return true;
}

}  // namespace zun
