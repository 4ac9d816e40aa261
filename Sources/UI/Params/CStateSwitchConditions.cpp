// The condition language of the state switch's "if": compilation into groups of
// conditions, the UI parameters the conditions read, and evaluation.

#include <cmath>

#include "CLog.h"
#include "CParamBridge.h"
#include "CStateSwitch.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CStateSwitch";

bool endsWith(const CString& s, uint32_t c) {
  return s.length() > 0 && s.at(s.length() - 1) == c;
}

}  // namespace

CError* CStateSwitch::buildExpression(const CString& text, CExpression& out) {
  auto fail = [&](int line, const char* message, const CString& arg) {
    return CError::make(nullptr, CString(kPath), line, getFullName(), CString(message), arg);
  };
  CStringList groupTexts;
  text.split(groupTexts, '|', true, true);
  if (groupTexts.count() == 0)
    return fail(__LINE__,
                "@zunstr_CStateSwitch_buildExpression_CondGroupsEmpty Condition group list "
                "cannot be empty: '%1'",
                text);
  for (int32_t g = 0; g < groupTexts.count(); ++g) {
    auto* group = poolNew<CGroup>();
    out.groups.add(group);
    CStringList condTexts;
    groupTexts.at(g).split(condTexts, '&', true, true);
    if (condTexts.count() == 0)
      return fail(__LINE__,
                  "@zunstr_CStateSwitch_buildExpression_CondsEmpty Condition list cannot be "
                  "empty: '%1'",
                  groupTexts.at(g));
    for (int32_t c = 0; c < condTexts.count(); ++c) {
      const CString& condText = condTexts.at(c);
      auto* cond = poolNew<CCondition>();
      group->conditions.add(cond);
      CStringList pieces;
      condText.split(pieces, '=', true, true);
      CString name, valuesText;
      if (pieces.count() == 2) {
        name = pieces.at(0).trim();
        valuesText = pieces.at(1).trim();
      } else if (pieces.count() == 1) {
        if (m_defaultBridge.isEmpty())
          return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                              CString("@zunstr_CStateSwitch_buildExpression_NoDefBridge "
                                      "Default bridge name is not set."));
        name = m_defaultBridge;
        valuesText = pieces.at(0).trim();
      } else {
        return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                            CString("@zunstr_CStateSwitch_buildExpression_BadSyntax Invalid "
                                    "'if' attribute syntax."));
      }
      if (endsWith(name, '!')) {
        cond->negated = true;
        name = name.substring(0, name.length() - 1).trim();
      }
      const int32_t open = name.find(CString("["), 0);
      const int32_t close = open >= 0 ? name.find(CString("]"), open + 1) : -1;
      if (open >= 0 && close > open) {
        cond->element = uint32_t(name.substring(open + 1, close - open - 1).toInt(0));
        name = name.substring(0, open).trim();
      }
      if (valuesText.length() > 0 && valuesText.at(0) == '!') {
        cond->negated = true;
        valuesText = valuesText.substring(1, -1).trim();
      }
      cond->name = name;
      CStringList words;
      valuesText.split(words, ' ', true, true);
      if (words.count() == 0)
        return fail(__LINE__,
                    "@zunstr_CStateSwitch_buildExpression_ValuesEmpty Value list cannot be "
                    "empty: '%1'",
                    condText);
      for (int32_t w = 0; w < words.count(); ++w) {
        const CString& word = words.at(w);
        if (word.at(0) == '!')
          return fail(__LINE__,
                      "@zunstr_CStateSwitch_buildExpression_NotNotAllowed The '!' sign is only "
                      "allowed before the list of values: '%1'",
                      valuesText);
        bool ok = false;
        const int32_t v = word.toInt(0, &ok);
        if (!ok)
          return fail(__LINE__,
                      "@zunstr_CStateSwitch_buildExpression_InvalidValue Invalid integer value "
                      "'%1'",
                      word);
        cond->values.add(v);
      }
      if (CError* e = ensureUIParam(name)) return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  return nullptr;
}

CError* CStateSwitch::ensureUIParam(const CString& name) {
  if (m_params.find(name)) return nullptr;
  CParamBridge* bridge = nullptr;
  if (CError* e = findObjectChecked<CParamBridge>(&bridge, name))
    return ZUN_LOCATION(kPath, e, getFullName());
  CAttrMap attrs;
  attrs.findOrInsert(CString("bridge"))->value.setFromString(bridge->getFullName());
  attrs.findOrInsert(CString("element"))->value.setFromString(CString("{*/^ element}"));
  attrs.findOrInsert(CString("group-selector"))
      ->value.setFromString(getAttrString("group-selector"));
  CObject* param = nullptr;
  if (CError* e = createChild<CObject>(&param, CString("ui:ui-param"), CString("ui-param-dynamic"),
                                       false, nullptr, &attrs))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

bool CStateSwitch::conditionHolds(const CCondition& c) {
  auto* found = m_params.find(c.name);
  if (!found) {
    const CByteBuffer name = c.name.toUTF8();
    const CString line =
        CString("No UIParam for ") + CString(reinterpret_cast<const char*>(name.data()));
    const CByteBuffer text = line.toUTF8();
    CConsole::printNamed(reinterpret_cast<const char*>(text.data()), getFullName());
    return true;
  }
  const double v = found->value->getValue(int32_t(c.element), -1).v[0];
  // A value that is no number is in no list.
  bool inList = false;
  if (std::isfinite(v)) {
    const int32_t n = CUIParam::roundIndex(v);
    for (int32_t i = 0; i < c.values.count() && !inList; ++i) inList = c.values[i] == n;
  }
  return c.negated ? !inList : inList;
}

bool CStateSwitch::evaluate(const CExpression& e) {
  for (int32_t g = 0; g < e.groups.count(); ++g) {
    const CGroup& group = *e.groups[g];
    bool holds = true;
    for (int32_t c = 0; c < group.conditions.count() && holds; ++c)
      holds = conditionHolds(*group.conditions[c]);
    if (holds) return true;
  }
  return false;
}

}  // namespace zun
