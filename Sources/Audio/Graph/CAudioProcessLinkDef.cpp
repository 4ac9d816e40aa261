#include "CAudioProcessLinkDef.h"

#include <cmath>

#include "CAudioModule.h"
#include "CAudioParamChange.h"
#include "CAudioParamStorage.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kLinkPath = "Sources/Audio/CAudioProcessLinkDef";
constexpr const char* kBypassPath = "Sources/Audio/CAudioProcessBypassStateDef";
constexpr const char* kStatePath = "Sources/Audio/CAudioProcessLinkStateDef";

int32_t roundSteps(double v) {
  return int32_t(paramRound(v));
}
}  // namespace

// --- Links ------------------------------------------------------------------------------------

CObject* CAudioProcessLinkDef::create() {
  return poolNew<CAudioProcessLinkDef>();
}

CError* CAudioProcessLinkDef::parseEnd(const char* attribute, CString& name, int32_t& port,
                                       int lineBase) {
  const CString& text = getAttrString(CString(attribute));
  const bool isSource = attribute[0] == 's';
  const int32_t slash = text.find(CString("/"), 0);
  if (slash >= 0) {
    bool ok = false;
    const CString portText = text.substring(slash + 1, text.length() - slash - 1);
    port = portText.toInt(-1, &ok);
    if (!ok) port = -1;
    name = text.substring(0, slash);
  } else {
    port = 0;
    name = text;
  }
  // Ports above the graph's limit are refused like malformed ones.
  if (port < 0 || port > kAudioMaxPortId)
    return CError::make(nullptr, CString(kLinkPath), lineBase, getFullName(),
                        isSource ? CString("@zunstr_CAudioProcessLinkDef_init_SrcPortError "
                                           "Invalid port in the 'src' attribute value '%1' "
                                           "specified.")
                                 : CString("@zunstr_CAudioProcessLinkDef_init_DstPortError "
                                           "Invalid port in the 'dst' attribute value '%1' "
                                           "specified."),
                        text);
  if (name.isEmpty())
    return CError::make(nullptr, CString(kLinkPath), lineBase + 10, getFullName(),
                        isSource ? CString("@zunstr_CAudioProcessLinkDef_init_SrcNameError "
                                           "Invalid process in the 'src' attribute value '%1' "
                                           "specified.")
                                 : CString("@zunstr_CAudioProcessLinkDef_init_DstNameError "
                                           "Invalid process in the 'dst' attribute value '%1' "
                                           "specified."),
                        text);
  return nullptr;
}

CError* CAudioProcessLinkDef::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kLinkPath), 11, getFullName(), CString::empty());
  if (getAttrString("src").isEmpty())
    return CError::make(nullptr, CString(kLinkPath), 18, getFullName(),
                        CString("@zunstr_CAudioProcessLinkDef_init_NoSrc No 'src' attribute "
                                "defined."));
  if (getAttrString("dst").isEmpty())
    return CError::make(nullptr, CString(kLinkPath), 26, getFullName(),
                        CString("@zunstr_CAudioProcessLinkDef_init_NoDst No 'dst' attribute "
                                "defined."));
  if (CError* e = parseEnd("src", m_sourceName, m_sourcePort, 38)) return e;
  if (CError* e = parseEnd("dst", m_destinationName, m_destinationPort, 60)) return e;
  m_stateId = -1;
  const CString& stateText = getAttrString("state-id");
  if (!stateText.isEmpty()) {
    bool ok = false;
    const int32_t v = stateText.toInt(-1, &ok);
    if (ok) {
      if (v < -1)
        return CError::make(nullptr, CString(kLinkPath), 79, getFullName(),
                            CString("@zunstr_CAudioProcessLinkDef_init_StateError Invalid state "
                                    "identifier '%1' specified."),
                            stateText);
      m_stateId = v;
    }
  }
  m_bypassStateIds.clear();
  CStringList pieces;
  getAttrString("bypass-state-id").split(pieces, ' ', true, true);
  for (int32_t i = 0; i < pieces.count(); ++i) {
    bool ok = false;
    const int32_t v = pieces.at(i).toInt(-1, &ok);
    if (ok && v >= 0) m_bypassStateIds.add(v);
  }
  return nullptr;
}

// --- Ranges and bypass states -------------------------------------------------------------------

bool CAudioValueRange::contains(double v) const {
  const int64_t q = paramRound(v / step);
  const bool lowOk = lowerOpen || (lowerInclusive ? lower <= q : lower < q);
  const bool highOk = upperOpen || (upperInclusive ? q <= upper : q < upper);
  return lowOk && highOk;
}

bool CAudioProcessBypassStateDef::parseRange(CAudioValueRange& r, const CString& text) {
  r = CAudioValueRange();
  const int32_t n = text.length();
  if (n < 5) return false;
  const uint32_t open = text.at(0), close = text.at(n - 1);
  if ((open != '[' && open != '(') || (close != ']' && close != ')')) return false;
  CStringList pieces;
  text.substring(1, n - 2).split(pieces, ';', true, true);
  if (pieces.count() < 2 || pieces.count() > 3) return false;
  double step = 0.01;
  if (pieces.count() == 3) {
    bool ok = false;
    const CByteBuffer b = pieces.at(2).trim().toUTF8();
    char buf[64];
    const uint32_t len = b.size() < 63 ? b.size() : 63;
    for (uint32_t i = 0; i < len; ++i) buf[i] = char(b.data()[i]);
    buf[len] = 0;
    step = CString::parseDouble(buf, &ok);
    if (!ok) return false;
  }
  r.step = step;
  auto bound = [&](const CString& piece, int32_t& value, uint8_t& openEnded) {
    const CString t = piece.trim();
    if (t.length() == 1 && t.at(0) == '*') {
      openEnded = 1;
      return true;
    }
    const CByteBuffer b = t.toUTF8();
    char buf[64];
    const uint32_t len = b.size() < 63 ? b.size() : 63;
    for (uint32_t i = 0; i < len; ++i) buf[i] = char(b.data()[i]);
    buf[len] = 0;
    bool ok = false;
    const double v = CString::parseDouble(buf, &ok);
    if (!ok || len == 0) return false;
    value = roundSteps(v / step);
    return true;
  };
  if (!bound(pieces.at(0), r.lower, r.lowerOpen)) return false;
  if (!bound(pieces.at(1), r.upper, r.upperOpen)) return false;
  r.lowerInclusive = open == '[' ? 1 : 0;
  r.upperInclusive = close == ']' ? 1 : 0;
  if (!r.lowerOpen && !r.upperOpen && r.lower > r.upper) return false;
  r.valid = 1;
  return true;
}

CObject* CAudioProcessBypassStateDef::create() {
  return poolNew<CAudioProcessBypassStateDef>();
}

CError* CAudioProcessBypassStateDef::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kBypassPath), 11, getFullName(), CString::empty());
  m_id = getAttrInt("id");
  m_param = getAttrString("param");
  if (m_param.isEmpty())
    return CError::make(nullptr, CString(kBypassPath), 20, getFullName(),
                        CString("@zunstr_CAudioProcessBypassStateDef_init_InvalidParam Invalid "
                                "parameter name specified."));
  const CString& range = getAttrString("range");
  if (!range.isEmpty()) {
    if (!parseRange(m_range, range))
      return CError::make(nullptr, CString(kBypassPath), 30, getFullName(),
                          CString("@zunstr_CAudioProcessBypassStateDef_init_InvalidRange Invalid "
                                  "'range' attribute value '%1' specified."),
                          range);
  } else {
    m_value = getAttrDouble("value");
  }
  const CString& andRange = getAttrString("and-range");
  if (!andRange.isEmpty()) {
    if (!parseRange(m_andRange, andRange))
      return CError::make(nullptr, CString(kBypassPath), 46, getFullName(),
                          CString("@zunstr_CAudioProcessBypassStateDef_init_InvalidAndRange "
                                  "Invalid 'and-range' attribute value '%1' specified."),
                          andRange);
  } else {
    m_andValue = getAttrDouble("and-value");
  }
  m_andParam = getAttrString("and-param");
  m_inverted = getAttrBool("is-inverted");
  m_fadesChanges = getAttrBool("fades-changes");
  return nullptr;
}

bool CAudioProcessBypassState::isActive(int32_t element) const {
  const CAudioProcessBypassStateDef& d = *def;
  const double v = readParamValue(storage, group, uint32_t(element));
  bool active;
  if (!hasAnd) {
    active = d.range().valid ? d.range().contains(v) : std::fabs(v - d.value()) <= 0.1;
  } else {
    const double w = readParamValue(andStorage, group, uint32_t(element));
    if (d.range().valid && d.andRange().valid)
      active = d.range().contains(v) && d.andRange().contains(w);
    else
      active = std::fabs(v - d.value()) <= 0.1 && std::fabs(w - d.andValue()) <= 0.1;
  }
  return d.isInverted() ? !active : active;
}

// --- Link states ------------------------------------------------------------------------------

CError* CAudioProcessLinkStateDef::init() {
  if (CError* e = CObject::init())
    return CError::make(e, CString(kStatePath), 11, getFullName(), CString::empty());
  m_param = getAttrString("param");
  if (m_param.isEmpty())
    return CError::make(nullptr, CString(kStatePath), 21, getFullName(),
                        CString("@zunstr_CAudioProcessLinkStateDef_init Invalid parameter name "
                                "specified."));
  return nullptr;
}

bool CAudioProcessLinkState::poll() {
  double value = -99999.0;
  if (paramHasValues(storage)) {
    const int32_t g = storage->format().singleGroup ? 0 : group;
    if (g >= 0 && g < storage->groupCount() && storage->elementCount(g) > 0) {
      value = storage->groupValues(g)[0];
    } else {
      const double* d = storage->defaultElement(0);
      value = d ? d[0] : -99999.0;
    }
  }
  const int32_t state = int32_t(paramRound(value));
  if (state == current) return false;
  current = state;
  return true;
}

}  // namespace zun
