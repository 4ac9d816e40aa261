#include "CArguments.h"

#include "CSystem.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CArguments";
constexpr int32_t kWidth = 80;
// The owner's notice after the program name; the year and the author follow it.
constexpr const char* kNotice = "Copyright (c)";
constexpr const char* kAuthor = "Tembrik";

CString positionText(int32_t v) {
  return CString::fromInt(v);
}

CError* fault(const char* message, const CString& a1 = CString::empty(),
              const CString& a2 = CString::empty(), const CString& a3 = CString::empty()) {
  return CError::make(nullptr, CString(kPath), __LINE__, CString(), CString(message), a1, a2, a3);
}

bool isAsciiAlpha(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void CArguments::setCommandLine(int argc, const char* const* argv) {
  m_arguments.clear();
  for (int i = 1; i < argc; ++i) {
    CString text;
    text.setUTF8(argv[i]);
    addArgument(text);
  }
}

void CArguments::addArgument(const CString& text) {
  m_arguments.add(text);
}

CArguments::CRequired* CArguments::addRequired(const CString& name, int32_t kind,
                                               const CString& help) {
  CRequired* r = poolNew<CRequired>();
  r->index = m_required.count();
  r->name = name;
  r->kind = kind;
  r->help = help;
  m_required.add(r);
  return r;
}

CArguments::COptional* CArguments::addOptional(const CString& shortName, const CString& longName,
                                               int32_t kind, const CString& defaultValue,
                                               const CString& help) {
  COptional* o = poolNew<COptional>();
  o->shortName = shortName;
  o->longName = longName;
  o->kind = kind;
  o->help = help;
  o->valueText = defaultValue;
  m_optional.add(o);
  if (!shortName.isEmpty()) m_optionNames.findOrInsert(shortName)->value = o;
  if (!longName.isEmpty()) m_optionNames.findOrInsert(longName)->value = o;
  return o;
}

CArguments::COptional* CArguments::addHelpOption() {
  return addOptional(CString("h"), CString("help"), kBool, CString("false"),
                     CString("-h, --help: prints this help text."));
}

void CArguments::excludeLongForm(const CString& name) {
  m_longExclusions.findOrInsert(name);
}

const CString& CArguments::text(const CRequired& r) const {
  return r.index < m_arguments.count() ? *m_arguments[r.index] : CString::empty();
}

CError* CArguments::check() {
  if (!m_required.isEmpty() && m_arguments.isEmpty()) {
    printHelp(false);
    printParagraph(CString("Please specify --help or -h to get the command line information."),
                   false, false);
    return CError::make(nullptr, CString(kPath), __LINE__, CString(), CString());
  }
  int32_t position = 1;
  int32_t i = 0;
  while (i < m_arguments.count()) {
    CString& a = *m_arguments[i];
    a = a.trim();
    if (a.isEmpty() || a.at(0) != '-') {
      if (i >= m_required.count())
        return fault(
            "@zunstr_CArguments_check_TooManyArguments Too many arguments specified in the "
            "command line at position %1.",
            positionText(position));
      m_required[i]->position = position;
      ++position;
      ++i;
      continue;
    }
    if (a.length() == 1)
      return fault(
          "@zunstr_CArguments_check_InvalidArgument Invalid argument \"%1\" specified at command "
          "line position %2.",
          a, positionText(position));
    const CString argument = a;
    COptional* option = nullptr;
    CString name, value;
    if (a.at(1) == '-') {
      CStringList pieces;
      a.substring(2, a.length() - 2).split(pieces, '=', false, true);
      name = pieces.isEmpty() ? CString() : pieces[0]->trim();
      auto* node = m_optionNames.find(name);
      if (!node || node->value->shortName == name || m_longExclusions.find(name))
        return fault(
            "@zunstr_CArguments_check_InvalidArgumentName Invalid argument name in \"%1\" "
            "specified at command line position %2.",
            argument, positionText(position));
      option = node->value;
      if (pieces.count() == 2)
        value = pieces[1]->trim();
      else if (pieces.count() == 1 && option->kind == kBool)
        value = CString("true");
      else
        return fault(
            "@zunstr_CArguments_check_NoArgumentValue No argument value specified in \"%1\" at "
            "command line position %2.",
            argument, positionText(position));
    } else {
      name = a.substring(1, 1);
      auto* node = m_optionNames.find(name);
      if (!node)
        return fault(
            "@zunstr_CArguments_check_InvalidArgumentName Invalid argument name in \"%1\" "
            "specified at command line position %2.",
            argument, positionText(position));
      option = node->value;
      const CString rest = a.substring(2, a.length() - 2).trim();
      if (option->kind == kBool) {
        if (!rest.isEmpty())
          return fault(
              "@zunstr_CArguments_check_UnexpectedArgValue Unexpected argument value specified "
              "in \"%1\" at command line position %2.",
              argument, positionText(position));
        value = CString("true");
      } else if (!rest.isEmpty()) {
        value = rest;
      } else if (i + 1 < m_arguments.count()) {
        value = m_arguments[i + 1]->trim();
        m_arguments.remove(i + 1);
      } else {
        return fault(
            "@zunstr_CArguments_check_NoArgumentValue No argument value specified in \"%1\" at "
            "command line position %2.",
            argument, positionText(position));
      }
    }
    option->valueText = value;
    if (option->position >= 0)
      return fault(
          "@zunstr_CArguments_check_RedefinedArgValue Redefining argument \"%1\"'s value at "
          "command line position %2 is not allowed.",
          option->usedName, positionText(position));
    if (name == CString("h") || name == CString("help")) {
      printHelp(true);
      return CError::make(nullptr, CString(kPath), __LINE__, CString(), CString());
    }
    option->usedName = name;
    option->position = position;
    m_arguments.remove(i);
    ++position;
  }
  if (m_arguments.count() < m_required.count())
    return fault(
        "@zunstr_CArguments_check_NotEnoughArguments Not enough required arguments specified in "
        "the command line.");
  for (CRequired* r : m_required) {
    if (CError* e = parseArgValue(r->value, *m_arguments[r->index], r->kind, r->name, r->position))
      return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  }
  for (COptional* o : m_optional) {
    const CString& name = o->usedName.isEmpty() ? o->longName : o->usedName;
    if (CError* e = parseArgValue(o->value, o->valueText, o->kind, name, o->position))
      return CError::make(e, CString(kPath), __LINE__, CString(), CString());
  }
  return nullptr;
}

CError* CArguments::parseArgValue(CValue& value, CString& text, int32_t kind, const CString& name,
                                  int32_t position) {
  const CString pos = positionText(position);
  switch (kind) {
    case kFileName:
    case kOptionalFileName:
    case kFolderName: {
      for (int32_t i = 0; i < text.length(); ++i) {
        if (text.at(i) <= 30)
          return fault(
              "@zunstr_CArguments_parseArgValue_InvalidFileChar Argument \"%1\" specified at the "
              "command line position %2 contains unallowed characters.",
              name, pos);
      }
      text.replaceAll("\\", "/");
      const bool endsWithSlash = !text.isEmpty() && text.at(text.length() - 1) == '/';
      if (kind == kFolderName) {
        if (!text.isEmpty() && !endsWithSlash) text.append(CString("/"));
        return nullptr;
      }
      if (kind == kFileName && text.isEmpty())
        return fault(
            "@zunstr_CArguments_parseArgValue_EmptyFileName File name argument \"%1\" specified "
            "at the command line position %2 cannot be empty.",
            name, pos);
      if (endsWithSlash)
        return fault(
            "@zunstr_CArguments_parseArgValue_SlashFileName File name argument \"%1\" specified "
            "at the command line position %2 cannot end with a slash.",
            name, pos);
      return nullptr;
    }
    case kCIdentifier: {
      if (text.isEmpty())
        return fault(
            "@zunstr_CArguments_parseArgValue_EmptyCIdent Argument \"%1\" specified at the "
            "command line position %2 contains an empty C identifier.",
            name, pos);
      if (!isAsciiAlpha(text.at(0)) && text.at(0) != '_')
        return fault(
            "@zunstr_CArguments_parseArgValue_CIdentNonAlpha C identifier \"%1\" specified in "
            "the \"%2\" argument at the command line position %3 cannot begin with a non-alpha "
            "character.",
            text, name, pos);
      for (int32_t i = 1; i < text.length(); ++i) {
        const uint32_t c = text.at(i);
        if (!isAsciiAlpha(c) && c != '_' && !(c >= '0' && c <= '9'))
          return fault(
              "@zunstr_CArguments_parseArgValue_InvalidCIdentChar C identifier \"%1\" specified "
              "in the \"%2\" argument at the command line position %3 contains unallowed "
              "character(s).",
              text, name, pos);
      }
      return nullptr;
    }
    case kBool: {
      bool ok = false;
      value.b = text.toLower().toBool(false, &ok);
      if (!ok)
        return fault(
            "@zunstr_CArguments_parseArgValue_InvalidBool Invalid argument \"%1\"'s boolean "
            "value \"%2\" specified at the command line position %3.",
            name, text, pos);
      return nullptr;
    }
    case kInt: {
      bool ok = false;
      value.i = text.toInt(0, &ok);
      if (!ok)
        return fault(
            "@zunstr_CArguments_parseArgValue_InvalidInt Invalid argument \"%1\"'s integer value "
            "\"%2\" specified at the command line position %3.",
            name, text, pos);
      return nullptr;
    }
    case kDouble: {
      bool ok = false;
      value.d = text.isWide() ? CString::parseDouble(text.wideData(), &ok)
                              : CString::parseDouble(text.narrowData(), &ok);
      if (!ok) {
        value.d = 0.0;
        return fault(
            "@zunstr_CArguments_parseArgValue_InvalidDouble Invalid argument \"%1\"'s floating "
            "point value \"%2\" specified at the command line position %3.",
            name, text, pos);
      }
      return nullptr;
    }
    default:
      return nullptr;
  }
}

CString CArguments::programName() const {
  const CString& path = CSystem::bundlePath;
  for (int32_t i = path.length() - 1; i >= 0; --i)
    if (path.at(i) == '/') return path.substring(i + 1, path.length() - i - 1);
  return path;
}

void CArguments::put(const CString& text) {
  const CByteBuffer bytes = text.toUTF8();
  if (bytes.size() > 1) std::fwrite(bytes.data(), 1, bytes.size() - 1, m_out);
}

void CArguments::printWord(const CString& word, int32_t& column, bool indent) {
  const int32_t length = word.length();
  if (length == 0) return;
  int32_t gap;
  if (column < 0) {
    column = -column;
    gap = 2;
  } else {
    gap = column > 0 ? 1 : 0;
  }
  if (gap + column + length >= kWidth) {
    put(CString("\n"));
    if (indent) {
      put(CString("  "));
      column = (length + 2) % kWidth;
    } else {
      column = length % kWidth;
    }
    put(word);
  } else {
    put(CString(gap == 2 ? "  " : gap == 1 ? " " : ""));
    put(word);
    column += gap + length;
  }
  if (word.at(length - 1) == '.') column = -column;
}

void CArguments::printParagraph(const CString& text, bool indent, bool blankLineAfter) {
  CStringList words;
  text.split(words, ' ', true, true);
  int32_t column = 0;
  for (CString* w : words) printWord(*w, column, indent);
  put(CString("\n"));
  if (blankLineAfter) put(CString("\n"));
}

void CArguments::printHelp(bool full) {
  const CString program = programName();
  int32_t column = 0;
  printWord(program, column, false);
  printWord(CString("(") + m_dateText + ")", column, false);
  CStringList notice;
  CString(kNotice).split(notice, ' ', true, true);
  for (CString* w : notice) printWord(*w, column, false);
  if (m_dateText.length() > 7)
    printWord(m_dateText.substring(7, m_dateText.length() - 7), column, false);
  CStringList author;
  CString(kAuthor).split(author, ' ', true, true);
  for (CString* w : author) printWord(*w, column, false);
  put(CString("\n\n"));

  column = 0;
  printWord(CString("Usage:"), column, true);
  printWord(program, column, true);
  for (CRequired* r : m_required) printWord(CString("<") + r->name + ">", column, true);
  if (m_optional.count() >= 2) printWord(CString("[options]"), column, true);
  put(CString("\n\n"));

  printParagraph(m_description, false, true);
  if (!full) return;
  if (!m_required.isEmpty()) {
    printParagraph(CString(m_required.count() == 1 ? "* Required argument:"
                                                   : "* Required arguments (should be defined "
                                                     "in a strict left-to-right order):"),
                   false, false);
    for (CRequired* r : m_required) printParagraph(r->help, true, false);
    put(CString("\n"));
  }
  printParagraph(CString("* Optional arguments (can be defined anywhere in the command line):"),
                 false, false);
  for (COptional* o : m_optional) printParagraph(o->help, true, false);
}

}  // namespace zun
