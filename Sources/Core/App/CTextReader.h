#pragma once

// A small tokenizer for hand-written text files: the whole file decoded from one of four
// encodings, lines and columns counted for messages, indentation, comments and (by
// default) line breaks skipped, backslash escapes resolved, with words, identifiers,
// quoted strings, hexadecimal values and a push-back stack.

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"
#include "CString.h"

namespace zun {

class CFileReader;
class CPosInputStream;

// Where a token began, for messages.
struct CTextLocation {
  uint32_t line = 0;
  uint32_t column = 0;
  CString fileName;
};

class CTextReader : public CCheckedObject {
public:
  enum EEncoding : uint32_t { kUtf8 = 0, kUtf16 = 1, kUtf32 = 2, kBytes = 3 };

  CTextReader() = default;
  virtual ~CTextReader() = default;
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // Reads the whole file (at most 2 GB) with one exact read.
  CError* open(CFileReader& file, bool commentsOff, uint32_t encoding);
  // The same over any positioned stream, named name in messages.
  CError* open(CPosInputStream& stream, const CString& name, bool commentsOff, uint32_t encoding);

  // The next character after line handling; 0 at the end.
  uint32_t getChar();
  // The next character after comments and escapes.
  CError* readChar(uint32_t& c);
  void readWord(CString& out, CTextLocation* location = nullptr);
  CError* parseId(CString& out, CTextLocation* location = nullptr, uint32_t extra1 = 0,
                  uint32_t extra2 = 0);
  CError* parseStr(CString& out, CTextLocation* location = nullptr, bool allowUnquoted = false);
  // n digits, or with n -1 as many as follow; errors name the position given.
  CError* readHex(int32_t n, uint32_t& value, uint32_t startLine, uint32_t startColumn);
  void pushBack(uint32_t c);

  // Called for a line comment whose text starts with '$'; reads to the end of the line.
  virtual CError* onDirective();

  uint32_t line() const { return m_line; }
  uint32_t column() const { return m_column; }
  bool firstOnLine() const { return m_firstOnLine != 0; }
  bool lastEscaped() const { return m_lastEscaped != 0; }
  const CString& fileName() const { return m_fileName; }
  // Line breaks: ignored (the default) or returned as line feeds.
  void setLineBreaksIgnored(bool on) { m_lineBreaksIgnored = on ? 1 : 0; }
  void setSkipNextLineBreak(bool on) { m_skipNextLineBreak = on ? 1 : 0; }
  bool lineBreaksIgnored() const { return m_lineBreaksIgnored != 0; }
  void setCommentsOff(bool on) { m_commentsOff = on ? 1 : 0; }

private:
  struct CPushed {
    uint32_t c;
    uint32_t line;
    uint32_t column;
    uint8_t firstOnLine;
  };

  uint32_t decode();
  CError* positionError(const char* message, uint32_t line, uint32_t column);
  CError* skipCommentBlock(uint32_t line, uint32_t column);

  uint8_t m_atLineStart = 1;
  uint8_t m_commentsOff = 0;
  uint8_t m_firstOnLine = 0;
  CString m_fileName;
  uint32_t m_decoder = kUtf8;
  CByteBuffer m_text;
  const uint8_t* m_cursor = nullptr;
  int32_t m_remaining = 0;
  uint32_t m_line = 1;
  uint32_t m_column = 0;
  uint8_t m_lineBreakPending = 0;
  uint8_t m_previousWasLineBreak = 1;
  uint8_t m_inDirective = 0;
  uint8_t m_skipNextLineBreak = 1;
  uint8_t m_lineBreaksIgnored = 1;
  uint8_t m_lastEscaped = 0;
  CArray<CPushed> m_pushed;
};

}  // namespace zun
