#pragma once

// The copy of the effect's portable settings folder a run takes for its own
// (CPreferenceOverlay): files and folders only, read through every link, bounded in depth,
// in the entries it visits and in bytes, so that a folder that is no settings folder (a
// link to a whole disk, to a tree that links back into itself many times over, or into the
// kernel's own files) ends the copy soon with a reason rather than fill the run's folder.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zun {

// Folders below the settings folder, entries visited (every name listed, those in folders
// reached through links included) and bytes copied: a copy past one is refused.
constexpr size_t kSettingsCopyDepthMost = 64;
constexpr size_t kSettingsCopyEntriesMost = size_t(1) << 16;
constexpr uint64_t kSettingsCopyBytesMost = uint64_t(1) << 30;

struct SSettingsCopyCount {
  size_t visited = 0;  // entries visited
  uint64_t bytes = 0;
};

// The folder at from (itself possibly a link) copied whole into the new folder to; nothing
// when there is none. The failure's reason, empty on success; what was made stays for the
// caller to remove. count, when given, takes what the copy visited.
std::string copyPortableSettings(const std::string& from, const std::string& to,
                                 SSettingsCopyCount* count = nullptr);

}  // namespace zun
