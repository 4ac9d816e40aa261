#include "TestText.h"

namespace zun::test {

std::string str(const CString& s) {
  const CByteBuffer utf8 = s.toUTF8();
  return std::string(reinterpret_cast<const char*>(utf8.data()));
}

std::vector<std::string> errorLines(const CError* e) {
  std::vector<std::string> out;
  for (int32_t i = 0; e && i < e->lines().count(); ++i) out.push_back(str(e->lines().at(i)));
  return out;
}

std::vector<std::string> takeLines(CError* e) {
  std::vector<std::string> lines = errorLines(e);
  CError::free(e);
  return lines;
}

std::string takeMessage(CError* e) {
  const std::vector<std::string> lines = takeLines(e);
  return lines.empty() ? std::string() : lines.front();
}

std::vector<uint8_t> bytesOf(const CByteBuffer& b) {
  return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

}  // namespace zun::test
