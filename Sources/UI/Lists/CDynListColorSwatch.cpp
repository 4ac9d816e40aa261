#include "CDynListColorSwatch.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CDynListColorSwatch";
// Indices beyond this are no colour slot of any control.
constexpr int32_t kMaxIndex = 4096;
}  // namespace

CObject* CDynListColorSwatch::create() {
  return poolNew<CDynListColorSwatch>();
}

void CDynListColorSwatch::collectColors(CObject* owner, CMap<int32_t, CString>& out) {
  for (CObject* child : owner->getChildren()) {
    if (!child->getAttrBool("is-color")) continue;
    out.findOrInsert(child->getAttrInt("index"))->value = child->getAttrString("color");
  }
}

CError* CDynListColorSwatch::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  collectColors(this, colorsByIndex);
  return nullptr;
}

void CDynListColorSwatch::getItems(int32_t listId, CStringList& items) {
  if (listId != 0) return;
  int32_t last = -1;
  for (auto& entry : colorsByIndex)
    if (entry.key >= 0 && entry.key < kMaxIndex) last = entry.key;
  for (int32_t i = 0; i <= last; ++i) {
    auto* node = colorsByIndex.find(i);
    items.add(node ? node->value : CString());
    item(listId, i).value = i;
  }
}

}  // namespace zun
