#include "CTextReader.h"

#include "CFileStream.h"
#include "CStream.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CTextReader";

bool isHexDigit(uint32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
uint32_t hexValue(uint32_t c) {
  if (c <= '9') return c - '0';
  if (c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}
bool isAlpha(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(uint32_t c) {
  return c >= '0' && c <= '9';
}
CString numberText(uint32_t v) {
  return CString::fromInt64(int64_t(v));
}

void appendCodePoint(CString& s, uint32_t c) {
  if (c < 256) {
    s.appendChar(char(c));
    return;
  }
  const uint32_t wide[2] = {c, 0};
  s.append(CString(wide));
}

}  // namespace

CError* CTextReader::open(CFileReader& file, bool commentsOff, uint32_t encoding) {
  if (CError* e = open(file, file.name(), commentsOff, encoding))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  return nullptr;
}

CError* CTextReader::open(CPosInputStream& stream, const CString& name, bool commentsOff,
                          uint32_t encoding) {
  m_fileName = name;
  m_commentsOff = commentsOff ? 1 : 0;
  m_decoder = encoding;
  m_pushed.clear();
  m_text.clear();
  m_cursor = nullptr;
  m_remaining = 0;
  uint32_t size = 0;
  if (CError* e = stream.getSizeInt(size))
    return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  m_text.resize(size);
  if (size > 0) {
    if (CError* e = stream.read(m_text.data(), int32_t(size)))
      return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  }
  m_cursor = m_text.data();
  m_remaining = int32_t(size);
  m_line = 1;
  m_column = 0;
  m_atLineStart = 1;
  m_firstOnLine = 0;
  m_lineBreakPending = 0;
  m_previousWasLineBreak = 1;
  m_inDirective = 0;
  m_skipNextLineBreak = 1;
  m_lineBreaksIgnored = 1;
  m_lastEscaped = 0;
  return nullptr;
}

uint32_t CTextReader::decode() {
  for (;;) {
    if (m_remaining <= 0) return 0;
    switch (m_decoder) {
      case kUtf8: {
        const uint8_t b = *m_cursor++;
        --m_remaining;
        if (b < 0x80) return b;
        int follow;
        uint32_t c;
        if (b >= 0xC0 && b <= 0xDF) {
          follow = 1;
          c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
          follow = 2;
          c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF7) {
          follow = 3;
          c = b & 0x07;
        } else {
          continue;  // a stray byte is skipped
        }
        if (m_remaining < follow) {
          m_remaining = 0;  // a cut sequence ends the text
          return 0;
        }
        for (int i = 0; i < follow; ++i) c = (c << 6) | (m_cursor[i] & 0x3F);
        m_cursor += follow;
        m_remaining -= follow;
        return c;
      }
      case kUtf32: {
        if (m_remaining < 4) {
          m_remaining = 0;
          return 0;
        }
        const uint32_t c = uint32_t(m_cursor[0]) | uint32_t(m_cursor[1]) << 8 |
                           uint32_t(m_cursor[2]) << 16 | uint32_t(m_cursor[3]) << 24;
        m_cursor += 4;
        m_remaining -= 4;
        return c;
      }
      case kBytes:
        --m_remaining;
        return *m_cursor++;
      default: {
        if (m_remaining < 2) {
          m_remaining = 0;
          return 0;
        }
        const uint32_t c = uint32_t(m_cursor[0]) | uint32_t(m_cursor[1]) << 8;
        m_cursor += 2;
        m_remaining -= 2;
        return c;
      }
    }
  }
}

void CTextReader::pushBack(uint32_t c) {
  m_pushed.add(CPushed{c, m_line, m_column, m_firstOnLine});
}

uint32_t CTextReader::getChar() {
  for (;;) {
    uint32_t c;
    if (!m_pushed.isEmpty()) {
      const CPushed p = m_pushed[m_pushed.count() - 1];
      m_pushed.setCount(m_pushed.count() - 1);
      m_line = p.line;
      m_column = p.column;
      m_firstOnLine = p.firstOnLine;
      return p.c;
    }
    c = decode();
    if (c == 0) return 0;
    if (m_lineBreakPending) {
      ++m_line;
      m_column = 1;
      m_lineBreakPending = 0;
    } else {
      ++m_column;
    }
    if (c == 13) continue;
    m_firstOnLine = m_previousWasLineBreak;
    if (c == 9) {
      m_column = (m_column + 3) & ~3u;
      if (m_atLineStart) continue;
    } else if (c == 10) {
      m_lineBreakPending = 1;
      m_previousWasLineBreak = 1;
      m_atLineStart = 1;
      const bool skip = m_skipNextLineBreak != 0;
      m_skipNextLineBreak = m_lineBreaksIgnored;
      if (skip) continue;
      return 10;
    } else if (m_atLineStart) {
      if (c == 32) continue;
      m_atLineStart = 0;
    }
    m_previousWasLineBreak = 0;
    return c;
  }
}

CError* CTextReader::positionError(const char* message, uint32_t line, uint32_t column) {
  return CError::make(nullptr, CString(kPath), __LINE__, CString(), CString(message), m_fileName,
                      numberText(line), numberText(column));
}

CError* CTextReader::skipCommentBlock(uint32_t line, uint32_t column) {
  for (;;) {
    uint32_t c = getChar();
    while (c == '*') {
      c = getChar();
      if (c == '/') {
        m_atLineStart = 1;
        return nullptr;
      }
    }
    if (c == 0)
      return positionError(
          "@zunstr_CTextReader_skipCommentBlock_UnfinishedComment Unfinished comment (file '%1', "
          "line %2, pos %3).",
          line, column);
  }
}

CError* CTextReader::onDirective() {
  for (;;) {
    const uint32_t c = getChar();
    if (c == 0 || c == 10) return nullptr;
  }
}

CError* CTextReader::readChar(uint32_t& out) {
  for (;;) {
    uint32_t c = getChar();
    if (c == '/' && !m_commentsOff && !m_inDirective) {
      const uint32_t line = m_line, column = m_column;
      const uint8_t first = m_firstOnLine;
      const uint8_t saved = m_lineBreaksIgnored;
      m_lineBreaksIgnored = 0;
      m_skipNextLineBreak = 0;
      const uint32_t c2 = getChar();
      if (c2 == '/') {
        const uint32_t c3 = getChar();
        CError* err = nullptr;
        if (c3 == '$') {
          m_inDirective = 1;
          err = onDirective();
          m_inDirective = 0;
        } else if (c3 != 10 && c3 != 0) {
          for (uint32_t d = getChar(); d != 10 && d != 0; d = getChar()) {
          }
        }
        m_lineBreaksIgnored = saved;
        m_skipNextLineBreak = saved;
        if (err) return CError::make(err, CString(kPath), __LINE__, CString(), CString());
        continue;
      }
      if (c2 == '*') {
        CError* err = skipCommentBlock(line, column);
        m_lineBreaksIgnored = saved;
        m_skipNextLineBreak = saved;
        if (err) return err;
        continue;
      }
      m_lineBreaksIgnored = saved;
      m_skipNextLineBreak = saved;
      if (c2 != 0) pushBack(c2);
      m_line = line;
      m_column = column;
      m_firstOnLine = first;
      m_lastEscaped = 0;
      out = '/';
      return nullptr;
    }
    if (c != '\\') {
      m_lastEscaped = 0;
      out = c;
      return nullptr;
    }
    const uint32_t line = m_line, column = m_column;
    const uint8_t saved = m_lineBreaksIgnored;
    m_lineBreaksIgnored = 0;
    m_skipNextLineBreak = 0;
    const uint32_t c2 = getChar();
    m_lineBreaksIgnored = saved;
    m_skipNextLineBreak = saved;
    m_lastEscaped = 1;
    switch (c2) {
      case 'b':
        out = 8;
        return nullptr;
      case 'n':
        out = 10;
        return nullptr;
      case 'r':
        out = 13;
        return nullptr;
      case 't':
        out = 9;
        return nullptr;
      case 'u':
        return readHex(4, out, line, column);
      case 'U':
        return readHex(8, out, line, column);
      case 'x':
        return readHex(-1, out, line, column);
      case ' ':
      case 9:
      case 10:
        // A line continuation.
        m_skipNextLineBreak = 1;
        continue;
      case 0:
        return positionError(
            "@zunstr_CTextReader_readChar_PrematureEOF Premature end of file (file '%1', line %2, "
            "pos %3).",
            line, column);
      default:
        out = c2;
        return nullptr;
    }
  }
}

CError* CTextReader::readHex(int32_t n, uint32_t& value, uint32_t startLine, uint32_t startColumn) {
  value = 0;
  for (int32_t i = 0; n < 0 || i < n; ++i) {
    const uint32_t c = getChar();
    if (!isHexDigit(c)) {
      if (n >= 0)
        return positionError(
            "@zunstr_CTextReader_readHex_InvalidHexValue Invalid hexadecimal value (file '%1', "
            "line %2, pos %3).",
            startLine, startColumn);
      if (i == 0)
        return positionError(
            "@zunstr_CTextReader_readHex_EmptyHexValue Empty hexadecimal value (file '%1', line "
            "%2, pos %3).",
            startLine, startColumn);
      if (c != 0) pushBack(c);
      return nullptr;
    }
    value = value * 16 + hexValue(c);
  }
  return nullptr;
}

void CTextReader::readWord(CString& out, CTextLocation* location) {
  out = CString();
  const uint8_t savedIgnored = m_lineBreaksIgnored;
  m_lineBreaksIgnored = 0;
  m_skipNextLineBreak = 0;
  bool first = true;
  for (;;) {
    const uint32_t c = getChar();
    if (first && location) {
      location->line = m_line;
      location->column = m_column;
      location->fileName = m_fileName;
    }
    first = false;
    if (c == 0 || c == 10) break;
    if (isAlpha(c) || isDigit(c) || c == '-' || c == '_') {
      out.appendChar(char(c));
      continue;
    }
    pushBack(c);
    break;
  }
  m_lineBreaksIgnored = savedIgnored;
  m_skipNextLineBreak = savedIgnored;
}

CError* CTextReader::parseId(CString& out, CTextLocation* location, uint32_t extra1,
                             uint32_t extra2) {
  out = CString();
  const uint8_t saved = m_lineBreaksIgnored;
  m_lineBreaksIgnored = 0;
  m_skipNextLineBreak = 0;
  auto restore = [&] {
    m_lineBreaksIgnored = saved;
    m_skipNextLineBreak = saved;
  };
  auto starts = [&](uint32_t c) {
    return isAlpha(c) || c == '_' || (extra1 && c == extra1) || (extra2 && c == extra2);
  };
  uint32_t c = 0;
  do {
    if (CError* e = readChar(c)) {
      restore();
      return e;
    }
  } while (c == ' ' || c == 9);
  if (location) {
    location->line = m_line;
    location->column = m_column;
    location->fileName = m_fileName;
  }
  if (!starts(c)) {
    restore();
    if (isDigit(c))
      return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                          CString("@zunstr_CTextReader_parseId_InvalidChar Invalid character '%1' "
                                  "encountered (file '%2', line %3, pos %4)."),
                          numberText(c), m_fileName, numberText(m_line), numberText(m_column));
    return positionError(
        "@zunstr_CTextReader_parseId_prematureEOF Premature end of file (file '%1', line %2, pos "
        "%3).",
        m_line, m_column);
  }
  appendCodePoint(out, c);
  for (;;) {
    if (CError* e = readChar(c)) {
      restore();
      return e;
    }
    if (starts(c) || isDigit(c)) {
      appendCodePoint(out, c);
      continue;
    }
    if (!(c == 10 && saved) && c != 0) pushBack(c);
    break;
  }
  restore();
  return nullptr;
}

CError* CTextReader::parseStr(CString& out, CTextLocation* location, bool allowUnquoted) {
  out = CString();
  uint32_t c = 0;
  do {
    if (CError* e = readChar(c)) return e;
  } while ((c == ' ' || c == 9) && !m_lastEscaped);
  if (location) {
    location->line = m_line;
    location->column = m_column;
    location->fileName = m_fileName;
  }
  if ((c != '"' && c != '\'') || m_lastEscaped) {
    if (!allowUnquoted)
      return positionError(
          "@zunstr_CTextReader_parseStr_StringStartExpected String's starting quote expected "
          "(file '%1', line %2, pos %3).",
          m_line, m_column);
    if (c != 0) pushBack(c);
    readWord(out, location);
    return nullptr;
  }
  const uint32_t quote = c;
  for (;;) {
    // One quoted piece: comments off and line feeds visible inside.
    const uint8_t savedComments = m_commentsOff;
    const uint8_t savedIgnored = m_lineBreaksIgnored;
    m_commentsOff = 1;
    m_lineBreaksIgnored = 0;
    m_skipNextLineBreak = 0;
    CError* err = nullptr;
    for (;;) {
      if ((err = readChar(c))) break;
      if (c == quote && !m_lastEscaped) break;
      if (c == 0) {
        err = positionError(
            "@zunstr_CTextReader_parseStr_PrematureEOF Premature end of file when reading string "
            "(file '%1', line %2, pos %3).",
            m_line, m_column);
        break;
      }
      if (c == 10 && !m_lastEscaped) {
        err = positionError(
            "@zunstr_CTextReader_parseStr_UnfinishedLine Unfinished line when reading string "
            "(file '%1', line %2, pos %3).",
            m_line, m_column);
        break;
      }
      appendCodePoint(out, c);
    }
    m_commentsOff = savedComments;
    m_lineBreaksIgnored = savedIgnored;
    m_skipNextLineBreak = savedIgnored;
    if (err) return err;
    // Another piece follows when only blanks (and ignored line breaks) stand between.
    do {
      if (CError* e = readChar(c)) return e;
    } while ((c == ' ' || c == 9) && !m_lastEscaped);
    if (c == quote && !m_lastEscaped) continue;
    if (c != 0) pushBack(c);
    return nullptr;
  }
}

}  // namespace zun
