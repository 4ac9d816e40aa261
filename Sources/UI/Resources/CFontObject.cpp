#include "CFontObject.h"

#include "CZunMemAllocator.h"
#include "private/CEmbeddedLoad.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/Resources/CFontObject";
// Face names in face-index order.
constexpr const char* kFaceNames[CFontObject::kFaceCount] = {"bold", "bold-italic", "italic",
                                                             "regular", "superscript"};
}  // namespace

int32_t CFontObject::faceIndex(const CString& name) {
  // A repeated child name carries the tree's repeat number ("regular#1"); the face is
  // the name in front of it.
  int32_t end = name.length();
  int32_t i = end - 1;
  while (i >= 0 && name.at(i) >= '0' && name.at(i) <= '9') --i;
  if (i >= 0 && i < end - 1 && name.at(i) == '#') end = i;
  const CString base = end == name.length() ? name : name.substring(0, end);
  for (int32_t f = 0; f < kFaceCount; ++f)
    if (CString::compare(base, CString(kFaceNames[f])) == 0) return f;
  return -1;
}

CError* CFontObject::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (faces.count() > kFaceCount) {
    CPtrList<CFont>::deleteRange(faces.data(), faces.count(), kFaceCount);
    faces.setCount(kFaceCount);
  }
  while (faces.count() < kFaceCount) faces.add(nullptr);

  for (int32_t c = 0; c < getChildren().count(); ++c) {
    CObject* child = getChildren()[c];
    if (!child || !child->getAttrBool("is-font-style")) continue;
    const CString name = child->getName();
    const int32_t face = faceIndex(name);
    if (face < 0)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CFontObject_initChilds_UnknownFontStyle Unknown font "
                                  "style '%1'."),
                          name);
    // A font that fails to load leaves its face empty: a partly read font (metrics 0)
    // would reach the text code, which divides by them.
    poolDelete(faces[face]);
    faces[face] = nullptr;
    CFont* font = poolNew<CFont>();
    if (CError* e = resources_detail::loadEmbedded(*font, child->getAttrString("file"))) {
      poolDelete(font);
      return ZUN_LOCATION(kPath, e, getFullName());
    }
    faces[face] = font;
  }
  return nullptr;
}

CObject* CFontObject::create() {
  return poolNew<CFontObject>();
}

}  // namespace zun
