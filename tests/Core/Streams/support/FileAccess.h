#pragma once

// What the replacing-file tests read back from a file: its bytes, its mode, its access
// control list as the system stores it, and lists built in that form; a folder's names.

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zun::test {

// An access control list entry as the system stores it (tags: 1 owner, 2 named user,
// 4 owning group, 8 named group, 0x10 mask, 0x20 others).
struct SAclEntry {
  uint16_t tag, perm;
  uint32_t id;
};
// Version 2, then tag, permissions and id per entry, little-endian.
std::string aclBytes(std::initializer_list<SAclEntry> entries);

inline constexpr char kAccessList[] = "system.posix_acl_access";
inline constexpr char kDefaultList[] = "system.posix_acl_default";

// The value of one extended attribute, empty when the file has none of that name.
std::string attributeOf(const std::string& path, const char* name);
// A file's access control list as stored, empty when it has none (its mode alone).
inline std::string aclOf(const std::string& path) { return attributeOf(path, kAccessList); }
mode_t modeOf(const std::string& path);
std::string contentsOf(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace zun::test
