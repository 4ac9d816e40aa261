#include "CListTexts.h"

#include "CProcessSlot.h"

namespace zun {

namespace {

struct CTexts {
  CString unavailable{CListTexts::kUnavailable};
  CString ruleLine{CListTexts::kRuleLine};
};

CProcessSlot<CTexts> g_texts;

}  // namespace

const CString& CListTexts::unavailable() {
  return g_texts.get().unavailable;
}

const CString& CListTexts::ruleLine() {
  return g_texts.get().ruleLine;
}

bool CListTexts::isMarkedUnavailable(const CString& text) {
  const CString& mark = unavailable();
  return text.length() >= mark.length() && text.substring(0, mark.length()) == mark;
}

void CListTexts::make() {
  g_texts.make();
}

void CListTexts::release() {
  g_texts.release();
}

bool CListTexts::isMade() {
  return g_texts.isMade();
}

}  // namespace zun
