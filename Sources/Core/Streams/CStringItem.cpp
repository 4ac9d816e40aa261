#include "CStringItem.h"

#include "CArray.h"
#include "CError.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"

namespace zun {

bool CStringItem::encode(const CString& value, CByteBuffer& out) {
  out.clear();
  CWriteSeqBuffer stream;
  if (CError* e = stream.writeString(value)) {
    CError::free(e);
    return false;
  }
  stream.copyTo(out);
  return true;
}

CString CStringItem::decode(const CByteBuffer& item, const CString& defaultValue) {
  if (item.size() == 0) return defaultValue;
  if (item.size() > 0x7FFFFFFFu) return CString();
  CMemoryReader reader(item.data(), static_cast<int32_t>(item.size()));
  CString text;
  if (CError* e = reader.readString(text)) {
    CError::free(e);
    return CString();
  }
  return text;
}

}  // namespace zun
