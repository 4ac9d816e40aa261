#include "TestText.h"

namespace zun::test {

std::string str(const CString& s) {
  const CByteBuffer utf8 = s.toUTF8();
  return std::string(reinterpret_cast<const char*>(utf8.data()));
}

}  // namespace zun::test
