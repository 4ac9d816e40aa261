#include "CImageSet.h"

#include "CLog.h"
#include "CMemoryReader.h"
#include "CStreamFields.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
const char* const kPath = "Sources/Other/CImageSet";
// Smallest stored range (empty name) and image entry (index and an empty layer list).
constexpr int64_t kMinRangeBytes = 12;
constexpr int64_t kMinImageBytes = 6;

CError* imageSetPass(CError* e, int line) {
  return CError::make(e, kPath, line, CString(), CString());
}

CError* countTooLarge(int line, const char* what, uint32_t count, int64_t left) {
  return CError::make(nullptr, kPath, line, CString(),
                      "@zunstr_CImageSet_read_BadCount The %1 count %2 does not fit in the %3 "
                      "bytes left.",
                      what, CString::fromInt64(count), CString::fromInt64(left));
}
}  // namespace

CImageSet::~CImageSet() {
  clear();
  block.clear();
}

void CImageSet::clear() {
  for (int32_t i = images.count() - 1; i >= 0; --i) poolDelete(images[i]);
  images.clear();
  ranges.clear();
}

void CImageSet::setImage(int32_t index, CImage* image) {
  if (index < 0) {
    poolDelete(image);
    return;
  }
  if (index >= images.count()) {
    const int32_t old = images.count();
    images.setCount(index + 1);
    for (int32_t i = old; i <= index; ++i) images[i] = nullptr;
  }
  poolDelete(images[index]);
  images[index] = image;
}

int32_t CImageSet::findRange(const CString& name) const {
  if (const auto* node = ranges.find(name)) return node->value.first;
  if (!name.isEmpty()) {
    const CByteBuffer utf8 = name.toUTF8();
    CConsole::printLine("Range not found <%s>", reinterpret_cast<const char*>(utf8.data()));
  }
  return 0;
}

CError* CImageSet::read(CInputStream& stream) {
  clear();
  block.clear();
  uint32_t version;
  if (CError* e = CStreamFields::readU32(stream, version)) return imageSetPass(e, __LINE__);
  // A version this reader does not know is refused rather than read as an empty set.
  if (version != kVersion)
    return CError::make(nullptr, kPath, __LINE__, CString(),
                        "@zunstr_CImageSet_read_BadVersion Unsupported image set version %1.",
                        CString::fromInt64(version));
  if (CError* e = stream.readCompressedDataQXDR(block, 0)) {
    block.clear();
    return imageSetPass(e, __LINE__);
  }

  CMemoryReaderStatic in(block.data(), int32_t(block.size() & 0x7FFFFFFF));
  uint32_t rangeCount;
  if (CError* e = CStreamFields::readU32(in, rangeCount)) return imageSetPass(e, __LINE__);
  int64_t left = CStreamFields::remaining(in);
  if (int64_t{rangeCount} * kMinRangeBytes > left)
    return countTooLarge(__LINE__, "range", rangeCount, left);
  for (uint32_t i = 0; i < rangeCount; ++i) {
    CString name;
    uint32_t first, last;
    if (CError* e = in.readString(name)) return imageSetPass(e, __LINE__);
    if (CError* e = CStreamFields::readU32(in, first)) return imageSetPass(e, __LINE__);
    if (CError* e = CStreamFields::readU32(in, last)) return imageSetPass(e, __LINE__);
    CRange& range = ranges.findOrInsert(name)->value;
    range.first = int32_t(first);
    range.last = int32_t(last);
  }

  uint32_t imageCount;
  if (CError* e = CStreamFields::readU32(in, imageCount)) return imageSetPass(e, __LINE__);
  if (int32_t(imageCount) <= 0) return nullptr;
  left = CStreamFields::remaining(in);
  if (int64_t{imageCount} * kMinImageBytes > left)
    return countTooLarge(__LINE__, "image", imageCount, left);
  for (uint32_t i = 0; i < imageCount; ++i) {
    uint32_t index;
    if (CError* e = CStreamFields::readU32(in, index)) return imageSetPass(e, __LINE__);
    if (index > uint32_t{kMaxImageIndex})
      return CError::make(nullptr, kPath, __LINE__, CString(),
                          "@zunstr_CImageSet_read_BadIndex Image index %1 out of range.",
                          CString::fromInt64(int32_t(index)));
    CImage* image = poolNew<CImage>();
    if (CError* e = image->read(in)) {
      poolDelete(image);
      return imageSetPass(e, __LINE__);
    }
    setImage(int32_t(index), image);
  }
  return nullptr;
}

CError* CImageSet::write(COutputStream& stream) {
  if (CError* e = CStreamFields::writeU32(stream, kVersion)) return imageSetPass(e, __LINE__);
  CWriteSeqBuffer contents;
  if (CError* e = CStreamFields::writeU32(contents, uint32_t(ranges.count())))
    return imageSetPass(e, __LINE__);
  for (auto* node = ranges.first(); node; node = ranges.next(node)) {
    if (CError* e = contents.writeString(node->key)) return imageSetPass(e, __LINE__);
    if (CError* e = CStreamFields::writeU32(contents, uint32_t(node->value.first)))
      return imageSetPass(e, __LINE__);
    if (CError* e = CStreamFields::writeU32(contents, uint32_t(node->value.last)))
      return imageSetPass(e, __LINE__);
  }
  uint32_t present = 0;
  for (int32_t i = 0; i < images.count(); ++i) present += images[i] ? 1 : 0;
  if (CError* e = CStreamFields::writeU32(contents, present)) return imageSetPass(e, __LINE__);
  for (int32_t i = 0; i < images.count(); ++i) {
    if (!images[i]) continue;
    if (CError* e = CStreamFields::writeU32(contents, uint32_t(i)))
      return imageSetPass(e, __LINE__);
    if (CError* e = images[i]->write(contents)) return imageSetPass(e, __LINE__);
  }
  CByteBuffer bytes;
  contents.copyTo(bytes);
  if (CError* e = stream.writeCompressedDataQXDR(bytes, 0)) return imageSetPass(e, __LINE__);
  return nullptr;
}

}  // namespace zun
