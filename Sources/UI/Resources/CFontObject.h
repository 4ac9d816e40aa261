#pragma once

// "font": the five faces of one typeface. A face is a child whose "is-font-style" is
// true; its short name picks the face and its "file" names the embedded font resource.

#include "CArray.h"
#include "CFont.h"
#include "CObject.h"

namespace zun {

class CFontObject : public CObject {
public:
  // Face indices, in the order of the faces array.
  enum EFace : int32_t {
    kBold = 0,
    kBoldItalic = 1,
    kItalic = 2,
    kRegular = 3,
    kSuperscript = 4,
    kFaceCount = 5,
  };

  CFontObject() = default;
  ~CFontObject() override = default;

  // Loads the declared faces; stops at an unknown face name or a font that fails to load,
  // whose face is then left empty (null).
  CError* initChilds() override;

  // The face, or null when it was not declared.
  CFont* getFace(int32_t face) const {
    return face >= 0 && face < faces.count() ? faces[face] : nullptr;
  }
  // Index of a face name (exact, case-sensitive, after any repeat number), or -1.
  static int32_t faceIndex(const CString& name);

  static CObject* create();

  // Owned; exactly kFaceCount entries after initChilds, null where no face was declared.
  CPtrList<CFont> faces;
};

}  // namespace zun
