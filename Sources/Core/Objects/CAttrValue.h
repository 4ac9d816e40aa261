#pragma once

// One typed attribute value and the attribute map. A value holds one of six kinds and
// caches each other form it has been read as: every form is converted at most once
// (through a constant table of conversions) until the value is stored again.

#include <cstdint>

#include "CMap.h"
#include "CString.h"

namespace zun {

class CObject;
class CAttrValue;
using CAttrSetter = class CError* (*)(CObject*, CAttrValue*);

class CAttrValue {
public:
  enum Kind : uint8_t { kBool = 0, kDouble = 1, kInt = 2, kString = 3, kPointer = 4, kEmpty = 5 };
  enum Mark : uint8_t {
    kHasBool = 0x01,
    kHasDouble = 0x02,
    kHasInt = 0x04,
    kHasString = 0x08,
    kHasPointer = 0x10,
    kQueued = 0x20,
    kSetterKnown = 0x40,
  };
  static constexpr uint8_t kFormMarks = 0x1f;
  static constexpr uint8_t kEntryMarks = kQueued | kSetterKnown;

  CAttrValue() = default;
  // A copy knows no setter and is not queued: it belongs to no object's pending list.
  CAttrValue(const CAttrValue& other);
  CAttrValue& operator=(const CAttrValue&) = delete;

  bool getBool();
  double getDouble();
  int32_t getInt();
  const CString& getString();
  // The pointer of a pointer value; null for every other kind (never converts).
  void* getPointer() const { return m_kind == kPointer ? m_pointer : nullptr; }

  void setInt(int32_t value);
  void setDouble(double value);
  void setPointer(void* value);
  // Typed from the text: an integer that prints back identically, empty, "true",
  // "false", else a string (width kept).
  void setFromString(const CString& text);
  void setFromString(const char* text);
  // Stores text as a string value exactly as given (no typing): for texts that are
  // data, such as names users type.
  void setLiteralString(const CString& text);
  // Takes the kind and every cached form of other; keeps this entry's own marks.
  void assign(const CAttrValue& other);

  Kind kind() const { return static_cast<Kind>(m_kind); }
  uint8_t marks() const { return m_marks; }

  // Entry fields, used by the owning object's setter queue.
  CAttrValue* pendingNext() const { return m_pendingNext; }
  void setPendingNext(CAttrValue* next) { m_pendingNext = next; }
  bool isQueued() const { return m_marks & kQueued; }
  void setQueued(bool on) { m_marks = on ? (m_marks | kQueued) : (m_marks & ~kQueued); }
  bool isSetterKnown() const { return m_marks & kSetterKnown; }
  CAttrSetter cachedSetter() const { return m_setter; }
  void setCachedSetter(CAttrSetter setter) {
    m_setter = setter;
    m_marks |= kSetterKnown;
  }

private:
  using Conversion = bool (CAttrValue::*)();
  static const Conversion kConversions[6][6];

  bool boolToDouble();
  bool boolToInt();
  bool boolToString();
  bool doubleToBool();
  bool doubleToInt();
  bool doubleToString();
  bool intToBool();
  bool intToDouble();
  bool intToString();
  bool stringToBool();
  bool stringToDouble();
  bool stringToInt();
  bool emptyToBool();
  bool emptyToDouble();
  bool emptyToInt();
  bool emptyToString();
  bool convert(Kind form);
  void storeKind(Kind kind, uint8_t formMark);

  CAttrValue* m_pendingNext = nullptr;
  CAttrSetter m_setter = nullptr;
  double m_double = 0.0;
  void* m_pointer = nullptr;
  int32_t m_int = 0;
  CString m_string;
  uint8_t m_bool = 0;
  uint8_t m_kind = kEmpty;
  uint8_t m_marks = 0;
};

// Attribute name to value; also the event data handed to handlers.
using CAttrMap = CMap<CString, CAttrValue>;

}  // namespace zun
