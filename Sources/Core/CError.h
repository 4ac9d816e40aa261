#pragma once

// Error records. A fallible operation returns a CError* (null means success). The
// record is a list of lines: the innermost message first, then one location line per
// level it passed through ("path( line )", or "path( line ) // context").

#include "CCheckedObject.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CError : public CCheckedObject {
public:
  // Creates a record when cause is null, else extends cause; never returns null.
  // message is a literal "@zunstr_<Class>_<method>_<Error> text": the identifier is
  // dropped and "%1".."%5" in the text are filled from a1..a5.
  static CError* make(CError* cause, const CString& path, int line, const CString& context,
                      const CString& message, const CString& a1 = CString::empty(),
                      const CString& a2 = CString::empty(), const CString& a3 = CString::empty(),
                      const CString& a4 = CString::empty(), const CString& a5 = CString::empty());
  // Destroys the record; null does nothing.
  static void free(CError* error);
  // Writes every line, UTF-8 encoded and cut to the sink's line size at a whole
  // character, to the log sink; null does nothing.
  static void log(const CError* error);
  // Writes an empty line and then every line, UTF-8 encoded, to standard output.
  static void print(const CError* error);
  // All lines, each followed by a line feed.
  static CString getText(const CError* error);
  // Empties out; for null returns false. Otherwise appends the first line (allLines
  // false) or every line, each followed by a line feed, frees the record, returns true.
  static bool takeText(CError* error, CString& out, bool allLines);

  const CStringList& lines() const { return m_lines; }

private:
  CError() = default;
  ~CError() = default;
  template <typename T>
  friend void poolDelete(T*);
  template <typename T, typename... Args>
  friend T* poolNew(Args&&...);

  CStringList m_lines;
};

}  // namespace zun
