#pragma once

// Presets and banks: a preset is a named map from a parameter's name relative to its
// registry to the parameter's stored value bytes; a bank is a named, ordered list of
// presets. Both travel as byte payloads ("aprs", "abnk", and lists of banks "alst"),
// inside tagged compressed blocks in preset and bank files and app-data items.

#include <cstdint>
#include <span>

#include "CAppData.h"
#include "CArray.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CInputStream;
class COutputStream;

inline constexpr uint32_t kPresetTag = kAppDataPreset;  // "aprs"
inline constexpr uint32_t kBankTag = kAppDataBank;      // "abnk"
inline constexpr uint32_t kBankListTag = kAppDataList;  // "alst"

// Bounds on what one payload read from a file, a state or a store may hold: above
// everything the system writes (a real preset holds 24 entries, about 2.7 KB; a state
// is one preset of every stored parameter; a bank holds up to 8,192 presets, a user list
// several such banks), far below what would cost a host its memory. Every preset, bank
// and entry read counts against the item bound of its load (a preset's or a bank's, or
// a list's), each counted before anything is made for it. Each payload also takes at
// most the bytes a block of its kind holds (CInputStream::maxUnpackedBytes of its tag:
// 16 MiB for a preset, 32 MiB for a bank, 128 MiB for a list), a preset of a bank and a
// bank of a list each as their own block would, so any of them can be written alone; a
// load stops at the item that takes a payload past its bytes. What the system writes is
// checked against the same bounds (checkBounds), so whatever passes can be written and
// reads back.
inline constexpr uint32_t kMaxPresetEntries = 4096;
inline constexpr uint32_t kMaxBankPresets = 8192;
inline constexpr uint32_t kMaxListBanks = 256;
// A bank of the most presets, each of up to 63 entries.
inline constexpr uint32_t kMaxBankItems = kMaxBankPresets * 64;
// Four such banks and the banks themselves (or more, smaller banks).
inline constexpr uint32_t kMaxListItems = 4 * kMaxBankItems + kMaxListBanks;

class CAudioPreset {
public:
  using CValues = CMap<CString, CByteBuffer>;

  CAudioPreset() = default;
  CAudioPreset(const CAudioPreset& other) : name(other.name), values(other.values) {}
  CAudioPreset& operator=(const CAudioPreset& other) {
    if (this != &other) {
      name = other.name;
      values = other.values;
    }
    return *this;
  }

  CError* save(COutputStream& stream) const;
  // Replaces name and values. On failure the entries read so far stay.
  CError* load(CInputStream& stream);
  // Reads one "aprs" block from an embedded resource or a file (only a file with
  // fileOnly: for names users choose).
  CError* loadFile(const CString& name, bool fileOnly = false);
  // Writes one "aprs" block to a file: a temporary file in the same folder, renamed over
  // the old one only when complete.
  CError* saveFile(const CString& path) const;
  void clearValues() { values.clear(); }
  void cloneValueNode(const CValues& other) { values = other; }

  // Whether a preset's routing entries fit the available mid/side and side-chain.
  static bool matchesRouting(const CValues& values, bool midSideAvailable, bool sideChainAvailable);

  CString name;
  CValues values;
};

class CAudioPresetBank {
public:
  CAudioPresetBank() = default;
  CAudioPresetBank(const CAudioPresetBank&) = delete;
  CAudioPresetBank& operator=(const CAudioPresetBank&) = delete;

  CError* save(COutputStream& stream) const;
  // Replaces name and presets. The list grows only as presets arrive, so a forged count
  // costs nothing; on failure the list keeps what was read, later old presets dropped.
  CError* load(CInputStream& stream);
  CError* loadFile(const CString& name, bool fileOnly = false);
  CError* saveFile(const CString& path) const;
  // What a load of this bank's payload would say of its counts and bytes: null within the
  // bounds.
  CError* checkBounds() const;
  void setCount(int32_t n);
  CAudioPreset* addPreset();
  // The list becomes deep copies of other's presets; the name stays.
  void assign(const CAudioPresetBank& other);
  // Deep copy of name and presets.
  void copyFrom(const CAudioPresetBank& other);
  // dst takes this bank's name and copies of its presets sorted by name, ignoring case.
  void assignSorted(CAudioPresetBank& dst) const;
  int32_t count() const { return presets.count(); }
  CAudioPreset* at(int32_t i) const { return i >= 0 && i < presets.count() ? presets[i] : nullptr; }

  CString name;
  CPtrList<CAudioPreset> presets;
};

// The user list payload: a count, then that many banks.
class CAudioPresetBankList {
public:
  CError* save(COutputStream& stream) const;
  // Replaces the banks; on failure the list is left empty.
  CError* load(CInputStream& stream);
  // Reads only the count and the first bank (into first, when the count is not 0).
  static CError* loadFirst(CInputStream& stream, uint32_t& count, CAudioPresetBank& first);
  // Where a list's check failed: the index of the bank and of its preset, -1 where the
  // failure is not one bank's (the list's own counts and bytes) or not one preset's.
  struct CPlace {
    int32_t bank = -1;
    int32_t preset = -1;
  };
  // What a load of a list of these banks would say of its counts and bytes: null within
  // the bounds. The banks are only looked at (borrowed, never owned); where, when given,
  // tells which bank and preset failed.
  static CError* checkBounds(std::span<const CAudioPresetBank* const> banks, CPlace* where = nullptr);
  static CError* checkBounds(const CPtrList<CAudioPresetBank>& banks, CPlace* where = nullptr) {
    return checkBounds({banks.data(), size_t(banks.count())}, where);
  }

  CPtrList<CAudioPresetBank> banks;
};

// Writes bytes as one tagged block to path through a temporary file in the same folder.
CError* writeTaggedFile(const CString& path, const CByteBuffer& payload, uint32_t tag);
// Test seam of writeTaggedFile: called after the temporary file is written, before it
// replaces path; false fails the write there (the temporary file is removed, path kept).
extern bool (*g_taggedFileBeforeReplace)(const CString& tempPath, const CString& path);
// Reads one tagged block of that tag from an embedded resource or a file (only a file
// with fileOnly, named as writeTaggedFile names it: a backslash is part of a name).
CError* readTaggedFile(const CString& name, uint32_t tag, CByteBuffer& payload,
                       bool fileOnly = false);
// The first bytes of a file named as readTaggedFile names it (at most 4, where the tag of
// its block lies): how many were read, or -1 when the file does not open.
int32_t readTaggedFileHead(const CString& name, uint8_t (&head)[4]);

}  // namespace zun
