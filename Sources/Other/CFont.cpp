#include "CFont.h"

#include "CStreamFields.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CFont";

CError* fontPass(CError* e, int line) {
  return CError::make(e, kPath, line, CString(), CString());
}
}  // namespace

CError* CFont::read(CInputStream& stream) {
  uint32_t version;
  if (CError* e = CStreamFields::readU32(stream, version)) return fontPass(e, __LINE__);
  if (version != kVersion)
    return CError::make(nullptr, kPath, __LINE__, CString(),
                        "@zunstr_CFont_read_BadVersion Unsupported font version %1.",
                        CString::fromInt64(version));
  if (CError* e = CImageSet::read(stream)) return fontPass(e, __LINE__);
  if (CError* e = CStreamFields::readF64(stream, ascent)) return fontPass(e, __LINE__);
  if (CError* e = CStreamFields::readF64(stream, descent)) return fontPass(e, __LINE__);
  if (CError* e = CStreamFields::readF64(stream, thirdMetric)) return fontPass(e, __LINE__);
  if (CError* e = CStreamFields::readF64(stream, height)) return fontPass(e, __LINE__);
  return nullptr;
}

CError* CFont::write(COutputStream& stream) {
  if (CError* e = CStreamFields::writeU32(stream, kVersion)) return fontPass(e, __LINE__);
  if (CError* e = CImageSet::write(stream)) return fontPass(e, __LINE__);
  for (double metric : {ascent, descent, thirdMetric, height})
    if (CError* e = CStreamFields::writeF64(stream, metric)) return fontPass(e, __LINE__);
  return nullptr;
}

}  // namespace zun
