#include "CAttrValue.h"

#include <cmath>

namespace zun {

namespace {

// Half away from zero, as floor(v + 0.5) above zero and -floor(0.5 - v) below.
double roundHalfAway(double v) {
  return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
}

int32_t clampToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// Rows: the value's kind; columns: the wanted form (bool, double, int, string, pointer,
// empty). Nothing converts to a pointer or to empty, and a kind never converts to its
// own form, which is always marked.
const CAttrValue::Conversion CAttrValue::kConversions[6][6] = {
    {nullptr, &CAttrValue::boolToDouble, &CAttrValue::boolToInt, &CAttrValue::boolToString, nullptr,
     nullptr},
    {&CAttrValue::doubleToBool, nullptr, &CAttrValue::doubleToInt, &CAttrValue::doubleToString,
     nullptr, nullptr},
    {&CAttrValue::intToBool, &CAttrValue::intToDouble, nullptr, &CAttrValue::intToString, nullptr,
     nullptr},
    {&CAttrValue::stringToBool, &CAttrValue::stringToDouble, &CAttrValue::stringToInt, nullptr,
     nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {&CAttrValue::emptyToBool, &CAttrValue::emptyToDouble, &CAttrValue::emptyToInt,
     &CAttrValue::emptyToString, nullptr, nullptr},
};

CAttrValue::CAttrValue(const CAttrValue& other)
    : m_kind(other.m_kind), m_marks(other.m_marks & kFormMarks) {
  if (m_marks & kHasDouble) m_double = other.m_double;
  if (m_marks & kHasPointer) m_pointer = other.m_pointer;
  if (m_marks & kHasInt) m_int = other.m_int;
  if (m_marks & kHasString) m_string = other.m_string;
  if (m_marks & kHasBool) m_bool = other.m_bool;
}

void CAttrValue::assign(const CAttrValue& other) {
  if (this == &other) return;
  m_kind = other.m_kind;
  m_marks = static_cast<uint8_t>((m_marks & kEntryMarks) | (other.m_marks & kFormMarks));
  if (m_marks & kHasDouble) m_double = other.m_double;
  if (m_marks & kHasPointer) m_pointer = other.m_pointer;
  if (m_marks & kHasInt) m_int = other.m_int;
  if (m_marks & kHasString) m_string = other.m_string;
  if (m_marks & kHasBool) m_bool = other.m_bool;
}

bool CAttrValue::convert(Kind form) {
  const Conversion conversion = kConversions[m_kind][form];
  return conversion && (this->*conversion)();
}

bool CAttrValue::getBool() {
  if (!(m_marks & kHasBool)) {
    if (!convert(kBool)) return false;
    m_marks |= kHasBool;
  }
  return m_bool != 0;
}

double CAttrValue::getDouble() {
  if (!(m_marks & kHasDouble)) {
    if (!convert(kDouble)) return 0.0;
    m_marks |= kHasDouble;
  }
  return m_double;
}

int32_t CAttrValue::getInt() {
  if (!(m_marks & kHasInt)) {
    if (!convert(kInt)) return 0;
    m_marks |= kHasInt;
  }
  return m_int;
}

const CString& CAttrValue::getString() {
  if (!(m_marks & kHasString)) {
    if (!convert(kString)) return CString::empty();
    m_marks |= kHasString;
  }
  return m_string;
}

void CAttrValue::storeKind(Kind kind, uint8_t formMark) {
  m_kind = kind;
  m_marks = static_cast<uint8_t>((m_marks & kEntryMarks) | formMark);
}

void CAttrValue::setInt(int32_t value) {
  m_int = value;
  storeKind(kInt, kHasInt);
}

void CAttrValue::setDouble(double value) {
  m_double = value;
  storeKind(kDouble, kHasDouble);
}

void CAttrValue::setPointer(void* value) {
  m_pointer = value;
  storeKind(kPointer, kHasPointer);
}

void CAttrValue::setFromString(const CString& text) {
  bool ok = false;
  const int32_t n = text.toInt(0, &ok);
  if (ok) {
    const CString printed = CString::fromInt(n);
    if (printed.length() == text.length() && CString::compare(printed, text) == 0) {
      m_int = n;
      storeKind(kInt, kHasInt);
      return;
    }
  }
  if (text.isEmpty()) {
    storeKind(kEmpty, 0);
    return;
  }
  if (CString::compare(text, CString("true")) == 0) {
    m_bool = 1;
    storeKind(kBool, kHasBool);
    return;
  }
  if (CString::compare(text, CString("false")) == 0) {
    m_bool = 0;
    storeKind(kBool, kHasBool);
    return;
  }
  m_string.assign(text);
  storeKind(kString, kHasString);
}

void CAttrValue::setLiteralString(const CString& text) {
  m_string.assign(text);
  storeKind(kString, kHasString);
}

void CAttrValue::setFromString(const char* text) {
  setFromString(CString(text ? text : ""));
}

bool CAttrValue::boolToInt() {
  m_int = m_bool ? 1 : 0;
  return true;
}

// A bool reads as 1.0 or 0.0, as it reads as 1 or 0 for an int.
bool CAttrValue::boolToDouble() {
  m_double = m_bool ? 1.0 : 0.0;
  return true;
}

bool CAttrValue::boolToString() {
  // Assigning a narrow literal makes the field narrow.
  m_string = CString(m_bool ? "true" : "false");
  return true;
}

bool CAttrValue::doubleToBool() {
  m_bool = (m_double >= 0.5 || m_double <= -0.5) ? 1 : 0;
  return true;
}

bool CAttrValue::doubleToInt() {
  m_int = clampToInt32(roundHalfAway(m_double));
  return true;
}

bool CAttrValue::doubleToString() {
  double scaled = roundHalfAway(m_double * 10000.0);
  int64_t r = 0;
  if (scaled == scaled) {
    if (scaled >= 9.2e18)
      r = INT64_MAX;
    else if (scaled <= -9.2e18)
      r = INT64_MIN;
    else
      r = static_cast<int64_t>(scaled);
  }
  CString::fromFixed(m_string, r, 4);
  return true;
}

bool CAttrValue::intToBool() {
  m_bool = m_int != 0 ? 1 : 0;
  return true;
}

bool CAttrValue::intToDouble() {
  m_double = static_cast<double>(m_int);
  return true;
}

bool CAttrValue::intToString() {
  m_string = CString::fromInt(m_int);
  return true;
}

bool CAttrValue::stringToBool() {
  bool ok = false;
  m_bool = m_string.toBool(false, &ok) ? 1 : 0;
  return ok;
}

bool CAttrValue::stringToDouble() {
  bool ok = false;
  m_double = m_string.isWide() ? CString::parseDouble(m_string.wideData(), &ok)
                               : CString::parseDouble(m_string.narrowData(), &ok);
  return ok;
}

bool CAttrValue::stringToInt() {
  bool ok = false;
  m_int = m_string.toInt(0, &ok);
  return ok;
}

bool CAttrValue::emptyToBool() {
  m_bool = 0;
  return true;
}

bool CAttrValue::emptyToDouble() {
  m_double = 0.0;
  return true;
}

bool CAttrValue::emptyToInt() {
  m_int = 0;
  return true;
}

bool CAttrValue::emptyToString() {
  m_string = CString();
  return true;
}

}  // namespace zun
