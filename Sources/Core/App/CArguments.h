#pragma once

// Checks a command line against declared arguments and prints the help text. Required
// arguments are positional, in a fixed left-to-right order; optional ones have a
// one-character short name and a long name and may stand anywhere. check consumes the
// options, leaves the positional arguments, and converts every value to its kind.

#include <cstdint>
#include <cstdio>

#include "CArray.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CArguments {
public:
  enum EKind : int32_t {
    kFileName = 1,
    kOptionalFileName = 2,
    kFolderName = 3,
    kCIdentifier = 4,
    kBool = 5,
    kInt = 6,
    kDouble = 7,
  };

  // Converted value of kinds 5 to 7.
  struct CValue {
    bool b = false;
    int32_t i = 0;
    double d = 0.0;
  };

  struct CRequired {
    int32_t index = 0;  // of the positional argument carrying its text
    CString name;
    int32_t kind = 0;
    CString help;
    int32_t position = -1;
    CValue value;
  };

  struct COptional {
    CString shortName;
    CString longName;
    int32_t kind = 0;
    CString help;
    CString valueText;  // the default until given
    CString usedName;
    int32_t position = -1;
    CValue value;
  };

  CArguments() = default;
  CArguments(const CArguments&) = delete;
  CArguments& operator=(const CArguments&) = delete;

  // The arguments after the program name.
  void setCommandLine(int argc, const char* const* argv);
  void addArgument(const CString& text);
  void setDescription(const CString& text) { m_description = text; }
  // "Mmm dd yyyy"; the year (from the eighth character on) goes into the notice.
  void setDateText(const CString& text) { m_dateText = text; }
  CRequired* addRequired(const CString& name, int32_t kind, const CString& help);
  COptional* addOptional(const CString& shortName, const CString& longName, int32_t kind,
                         const CString& defaultValue, const CString& help);
  // The boolean option "-h" / "--help" that prints the full help.
  COptional* addHelpOption();
  // name may then only be given in its short form.
  void excludeLongForm(const CString& name);

  CError* check();
  CError* parseArgValue(CValue& value, CString& text, int32_t kind, const CString& name,
                        int32_t position);

  void printHelp(bool full);
  void printParagraph(const CString& text, bool indent, bool blankLineAfter);
  void printWord(const CString& word, int32_t& column, bool indent);

  // Where help goes (standard output unless a test says otherwise).
  void setOutput(FILE* out) { m_out = out; }

  const CStringList& arguments() const { return m_arguments; }
  const CPtrList<CRequired>& required() const { return m_required; }
  const CPtrList<COptional>& optional() const { return m_optional; }
  // The positional text of a required argument after check.
  const CString& text(const CRequired& r) const;

private:
  CString programName() const;
  void put(const CString& text);

  CStringList m_arguments;
  CString m_description;
  CString m_dateText;
  CMap<CString, uint8_t> m_longExclusions;
  CPtrList<CRequired> m_required;
  CPtrList<COptional> m_optional;
  CMap<CString, COptional*> m_optionNames;
  FILE* m_out = stdout;
};

}  // namespace zun
