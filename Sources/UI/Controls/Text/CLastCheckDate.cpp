#include "CLastCheckDate.h"

#include "CAppData.h"
#include "CClassRegistration.h"
#include "CURLOpener.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CLastCheckDate";
constexpr const char* kHeader = "Sources/UI/Controls/CLastCheckDate";

// English month abbreviations, as the C library's date text writes them whatever the
// locale.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

time_t systemNow() {
  return time(nullptr);
}

bool systemLocal(time_t t, struct tm* out) {
  return localtime_r(&t, out) != nullptr;
}

}  // namespace

CLastCheckDate::CClock& CLastCheckDate::clock() {
  static CClock c{&systemNow, &systemLocal};
  return c;
}

CLastCheckDate::~CLastCheckDate() = default;

CObject* CLastCheckDate::create() {
  return poolNew<CLastCheckDate>();
}

void CLastCheckDate::registerHandlers(CClassInfo* info) {
  CTextView::registerHandlers(info);
  CClassRegistration<CLastCheckDate, kHeader> r(info);
  r.handler<&CLastCheckDate::onCheck>("check");
}

CError* CLastCheckDate::initChilds() {
  if (CError* e = CTextView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  urlOpener.init(this, CString(".url-opener"), CString(), nullptr, CString());
  urlOpener.reportMissing = true;
  titleTemplate = getAttrString("title");
  dateText = CAppData::readString(CAppData::local(), CString("last-check-date"), CString());
  if (CError* e = updateText()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CLastCheckDate::updateText() {
  CString shown;
  if (!dateText.isEmpty()) {
    shown = titleTemplate;
    const CString placeholder("%date%");
    for (int32_t at = shown.find(placeholder, 0); at >= 0; at = shown.find(placeholder, at + dateText.length()))
      shown.replace(at, placeholder.length(), dateText);
  }
  if (CError* e = setAttrLiteral(CString("title"), shown, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CString CLastCheckDate::formatDate(time_t t) {
  struct tm local{};
  if (!clock().toLocal || !clock().toLocal(t, &local)) return CString();
  if (local.tm_mon < 0 || local.tm_mon > 11) return CString();
  return CString(kMonths[local.tm_mon]) + " " + CString::fromInt(local.tm_mday) + ", " +
         CString::fromInt(local.tm_year + 1900);
}

CError* CLastCheckDate::onCheck() {
  if (CURLOpener* opener = urlOpener.resolve()) {
    CAttrMap none;
    opener->runEventBridged(getFullName(), CString("open-url"), none);
  }
  const CString date = formatDate(clock().now ? clock().now() : systemNow());
  if (!date.isEmpty()) {
    dateText = date;
    CAppData::writeString(CAppData::local(), CString("last-check-date"), dateText, this);
  }
  if (CError* e = updateText()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
