#pragma once

// "ui:last-check-date": a text view that opens the product's version-check page (its
// child "url-opener") on the event "check", stores the local date of that moment as
// "last-check-date" in the local app-data store ("Dec 9, 2026") and shows it through its
// title, in which "%date%" stands for the date. Without a stored date it shows nothing.

#include <ctime>

#include "CTarget.h"
#include "CTextView.h"

namespace zun {

class CURLOpener;

class CLastCheckDate : public CTextView {
public:
  // The clock and the time zone, replaceable by tests.
  struct CClock {
    time_t (*now)() = nullptr;
    // The broken-down local time of t; false when it cannot be had.
    bool (*toLocal)(time_t t, struct tm* out) = nullptr;
  };
  static CClock& clock();

  CLastCheckDate() = default;
  ~CLastCheckDate() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;
  virtual CError* onCheck();

  CError* updateText();
  // "Dec 9, 2026" for the local date of t; empty when it cannot be had.
  static CString formatDate(time_t t);

  CString dateText;
  CString titleTemplate;
  CTarget<CURLOpener*> urlOpener;
};

}  // namespace zun
