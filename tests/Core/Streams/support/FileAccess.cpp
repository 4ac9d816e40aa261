#include "FileAccess.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zun::test {

std::string aclBytes(std::initializer_list<SAclEntry> entries) {
  std::string acl;
  auto u16 = [&](uint16_t v) { acl.append({char(v & 0xFF), char(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
  u32(2);
  for (const SAclEntry& e : entries) u16(e.tag), u16(e.perm), u32(e.id);
  return acl;
}

std::string attributeOf(const std::string& path, const char* name) {
  const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
  if (size <= 0) return {};
  std::vector<char> value(static_cast<size_t>(size));
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  return n > 0 ? std::string(value.data(), size_t(n)) : std::string();
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zun::test
