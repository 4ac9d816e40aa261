#include "CViewColorSlot.h"

#include "CView.h"
#include "CViewColorTable.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CViewColorSlot";
}

CObject* CViewColorSlot::create() {
  return poolNew<CViewColorSlot>();
}

CError* CViewColorSlot::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  view = dynamic_cast<CView*>(getParent());
  if (!view)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewColorSlot_init_InvalidParent Parent object is not "
                                "a view."));
  const bool absolute = getAttrBool("is-color-abs-path");
  const int32_t index = getAttrInt("slot-index");
  const CString& color = getAttrString("color");
  // A negative index names no slot; a huge one would only allocate.
  if (index < 0 || index > kMaxSlotIndex)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CViewColorSlot_init_InvalidSlotIndex Invalid slot index "
                                "%1."),
                        CString::fromInt(index));
  CViewColorTable* table = view->colorTable;
  if (!table) return nullptr;
  table->setSlotName(index, absolute ? CString::concat(CString("/"), color) : color);
  return nullptr;
}

}  // namespace zun
