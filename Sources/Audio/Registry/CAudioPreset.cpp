#include "CAudioPreset.h"


#include <cctype>
#include <cstdlib>

#include "CAudioParamStorage.h"
#include "CFileStream.h"
#include "CMemoryReader.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "CWriteSeqBuffer.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioPreset";

CError* located(CError* e, int line) {
  return CError::make(e, CString(kPath), line, CString::empty(), CString::empty());
}
#define ZUN_PRESET_PASS(e) located((e), __LINE__)

CError* presetReadU32(CInputStream& stream, uint32_t& v) {
  uint8_t b[4];
  if (CError* e = stream.read(b, int32_t{4})) return e;
  v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return nullptr;
}

constexpr const char* kTooManyBanks =
    "@zunstr_CAudioPresetBankList_load_TooManyBanks A list holds too many banks (%1, at most "
    "%2).";

constexpr const char* kTooManyEntries =
    "@zunstr_CAudioPreset_load_TooManyEntries A preset holds too many entries (%1, at most %2).";
constexpr const char* kTooManyPresets =
    "@zunstr_CAudioPresetBank_load_TooManyPresets A bank holds too many presets (%1, at most "
    "%2).";

constexpr const char* kPresetTooLarge =
    "@zunstr_CAudioPreset_load_TooLarge A preset takes too many bytes (%1, at most %2).";
constexpr const char* kBankTooLarge =
    "@zunstr_CAudioPresetBank_load_TooLarge A bank takes too many bytes (%1, at most %2).";
constexpr const char* kListTooLarge =
    "@zunstr_CAudioPresetBankList_load_TooLarge A list of banks takes too many bytes (%1, at "
    "most %2).";

// The most bytes a payload of the kind may take: what a block of its tag holds, so each
// payload within it can be written as its own block (a file or a stored item).
uint32_t maxBytes(uint32_t tag) {
  return CInputStream::maxUnpackedBytes(tag);
}

CError* tooLarge(uint64_t bytes, uint32_t tag, const char* message, int line) {
  return CError::make(nullptr, CString(kPath), line, CString::empty(), CString(message),
                      CString::fromInt64(int64_t(bytes)), CString::fromInt64(int64_t(maxBytes(tag))));
}

// A stream read through that counts the bytes it took, so each payload read inside another
// is measured against its own bound as it is read.
class CCountedInput : public CInputStream {
public:
  explicit CCountedInput(CInputStream& inner) : m_inner(inner) {}
  CError* read(void* buffer, int32_t count) override {
    if (CError* e = m_inner.read(buffer, count)) return e;
    if (count > 0) m_bytes += uint64_t(count);
    return nullptr;
  }
  uint64_t bytes() const { return m_bytes; }

private:
  CInputStream& m_inner;
  uint64_t m_bytes = 0;
};

// What a save writes, counted without being kept.
class CByteCounter : public COutputStream {
public:
  CError* write(const void*, int32_t count) override {
    if (count > 0) m_bytes += uint64_t(count);
    return nullptr;
  }
  uint64_t bytes() const { return m_bytes; }

private:
  uint64_t m_bytes = 0;
};

template <typename T>
CError* savedBytes(const T& object, uint64_t& bytes) {
  CByteCounter counter;
  CError* e = object.save(counter);
  bytes = counter.bytes();
  return e;
}

// What one load may still read: its items left of the bound it started with.
struct SBudget {
  uint32_t bound;
  uint32_t left;
  explicit SBudget(uint32_t most) : bound(most), left(most) {}
};

// A count read from a payload (or about to be written), checked against its own bound and
// against what the whole load may still read before anything is made for it.
CError* takeCount(uint32_t count, uint32_t most, SBudget& budget, const char* message, int line) {
  if (count > most)
    return CError::make(nullptr, CString(kPath), line, CString::empty(), CString(message),
                        CString::fromInt64(int64_t(count)), CString::fromInt64(int64_t(most)));
  if (count > budget.left)
    return CError::make(nullptr, CString(kPath), line, CString::empty(),
                        CString("@zunstr_CAudioPreset_load_TooManyItems Too many presets and "
                                "entries in one payload (at most %1)."),
                        CString::fromInt64(int64_t(budget.bound)));
  budget.left -= count;
  return nullptr;
}

// The counts of a bank as its load takes them; preset as checkBank's.
CError* countBank(const CAudioPresetBank& bank, SBudget& budget, int32_t* preset = nullptr) {
  if (CError* e = takeCount(uint32_t(bank.count()), kMaxBankPresets, budget, kTooManyPresets, __LINE__))
    return e;
  for (int32_t i = 0; i < bank.count(); ++i)
    if (CError* e = takeCount(uint32_t(bank.presets[i]->values.count()), kMaxPresetEntries, budget,
                              kTooManyEntries, __LINE__)) {
      if (preset) *preset = i;
      return e;
    }
  return nullptr;
}

// A bank as its own load would take it: its counts, then its bytes and each preset's, each
// within what its block holds. bytes is the bank's payload size; preset, when given,
// becomes the index of the preset that failed (-1 when none or the bank as a whole).
CError* checkBank(const CAudioPresetBank& bank, uint64_t& bytes, int32_t* preset = nullptr) {
  SBudget budget(kMaxBankItems);
  if (CError* e = countBank(bank, budget, preset)) return e;
  CAudioPresetBank head;
  head.name = bank.name;
  if (CError* e = savedBytes(head, bytes)) return ZUN_PRESET_PASS(e);
  for (int32_t i = 0; i < bank.count(); ++i) {
    uint64_t presetBytes = 0;
    if (CError* e = savedBytes(*bank.presets[i], presetBytes)) return ZUN_PRESET_PASS(e);
    if (presetBytes > maxBytes(kPresetTag)) {
      if (preset) *preset = i;
      return tooLarge(presetBytes, kPresetTag, kPresetTooLarge, __LINE__);
    }
    bytes += presetBytes;
  }
  if (bytes > maxBytes(kBankTag)) return tooLarge(bytes, kBankTag, kBankTooLarge, __LINE__);
  return nullptr;
}

// The name and the bounded count that begin a preset's and a bank's payload.
CError* readNameAndCount(CInputStream& stream, CString& name, uint32_t& count, uint32_t most,
                         SBudget& budget, const char* message, int line) {
  if (CError* e = stream.readString(name)) return ZUN_PRESET_PASS(e);
  if (CError* e = presetReadU32(stream, count)) return ZUN_PRESET_PASS(e);
  return takeCount(count, most, budget, message, line);
}

// Entries are read until the preset takes more bytes than its block holds.
CError* loadPreset(CAudioPreset& preset, CCountedInput& stream, SBudget& budget) {
  preset.values.clear();
  const uint64_t start = stream.bytes();
  uint32_t count = 0;
  if (CError* e = readNameAndCount(stream, preset.name, count, kMaxPresetEntries, budget,
                                   kTooManyEntries, __LINE__))
    return e;
  // Each entry reads its own bytes before it is stored: a forged count fails at the end
  // of the data, not in an allocation.
  for (uint32_t i = 0; i < count; ++i) {
    CString key;
    if (CError* e = stream.readString(key)) return ZUN_PRESET_PASS(e);
    CByteBuffer bytes;
    if (CError* e = stream.readByteBuffer(bytes)) return ZUN_PRESET_PASS(e);
    if (stream.bytes() - start > maxBytes(kPresetTag))
      return tooLarge(stream.bytes() - start, kPresetTag, kPresetTooLarge, __LINE__);
    preset.values.findOrInsert(key)->value = bytes;
  }
  return nullptr;
}

// Presets are read until the bank takes more bytes than its block holds.
CError* loadBank(CAudioPresetBank& bank, CCountedInput& stream, SBudget& budget) {
  const uint64_t start = stream.bytes();
  uint32_t count = 0;
  if (CError* e = readNameAndCount(stream, bank.name, count, kMaxBankPresets, budget,
                                   kTooManyPresets, __LINE__))
    return e;
  // Existing preset objects are reused; new ones are made only when a preset's bytes
  // are there to fill them.
  for (uint32_t i = 0; i < count; ++i) {
    CAudioPreset* p =
        i < uint32_t(bank.presets.count()) ? bank.presets[int32_t(i)] : bank.addPreset();
    CError* e = loadPreset(*p, stream, budget);
    if (!e && stream.bytes() - start > maxBytes(kBankTag))
      e = tooLarge(stream.bytes() - start, kBankTag, kBankTooLarge, __LINE__);
    if (e) {
      bank.setCount(int32_t(i) + 1);
      return ZUN_PRESET_PASS(e);
    }
  }
  bank.setCount(int32_t(count));
  return nullptr;
}

CError* presetWriteU32(COutputStream& stream, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return stream.write(b, 4);
}

// Decodes group 0 of a stored value as whole numbers; false when absent or undecodable.
bool readGroup0(const CAudioPreset::CValues& values, const char* name, CArray<int64_t>& out) {
  out.clear();
  auto* node = values.find(CString(name));
  if (!node) return false;
  CMemoryReader reader(node->value.data(), static_cast<int32_t>(node->value.size()));
  CString definition;
  if (CError* e = reader.readString(definition)) {
    CError::free(e);
    return false;
  }
  CAudioParamStorage storage;
  storage.reset(CAudioParamFormat{1, kParamDataFloat, false, false});
  if (CError* e = storage.load(reader)) {
    CError::free(e);
    return false;
  }
  if (storage.groupCount() < 1) return true;
  const double* v = storage.groupValues(0);
  for (int32_t i = 0; i < storage.elementCount(0); ++i) out.add(paramRound(v[i]));
  return true;
}
}  // namespace

// --- Tagged files ----------------------------------------------------------------------------

namespace {

// The name as the file was written (writeTaggedFile keeps a backslash in a name); a name
// that opens nothing so is read as it always was, a backslash as a folder separator.
CError* openTaggedFile(CFileReader& file, const CString& name) {
  CError* e = file.openAsNamed(name);
  if (e && name.find(CString("\\"), 0) >= 0) {
    if (CError* older = file.open(name, false)) {
      CError::free(older);
    } else {
      CError::free(e);
      e = nullptr;
    }
  }
  return e;
}

}  // namespace

int32_t readTaggedFileHead(const CString& name, uint8_t (&head)[4]) {
  CFileReader file;
  if (CError* e = openTaggedFile(file, name)) {
    CError::free(e);
    return -1;
  }
  uint32_t got = 0;
  while (got < 4) {
    uint32_t n = 4 - got;
    CError* e = file.read(head + got, n);
    CError::free(e);
    if (e || n == 0) break;
    got += n;
  }
  CError::free(file.close());
  return int32_t(got);
}

CError* readTaggedFile(const CString& name, uint32_t tag, CByteBuffer& payload, bool fileOnly) {
  if (fileOnly) {
    CFileReader file;
    CError* e = openTaggedFile(file, name);
    if (!e) {
      e = file.readCompressedData(payload, tag);
      CError::free(file.close());
    }
    return e ? ZUN_PRESET_PASS(e) : nullptr;
  }
  CResourceReader reader;
  CError* e = reader.open(name);
  if (!e) e = reader.readCompressedData(payload, tag);
  return e ? ZUN_PRESET_PASS(e) : nullptr;
}

bool (*g_taggedFileBeforeReplace)(const CString& tempPath, const CString& path) = nullptr;

CError* writeTaggedFile(const CString& path, const CByteBuffer& payload, uint32_t tag) {
  // Written whole beside the file the path leads to and renamed over it, so a failed write
  // leaves the old file whole (CReplacingFile).
  if (path.isEmpty() || path.at(path.length() - 1) == '/')
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CAudioPreset_saveFile_InvalidName Invalid file name "
                                "'%1'."),
                        path);
  if (CError* e = CFileWriter::replaceCompressedFile(path, payload, tag, g_taggedFileBeforeReplace))
    return ZUN_PRESET_PASS(CError::make(e, CString(kPath), __LINE__, CString::empty(),
                                        CString("@zunstr_CAudioPreset_saveFile_Replace Unable to "
                                                "replace file '%1'."),
                                        path));
  return nullptr;
}

// --- Preset ----------------------------------------------------------------------------------

CError* CAudioPreset::save(COutputStream& stream) const {
  if (CError* e = stream.writeString(name)) return ZUN_PRESET_PASS(e);
  if (CError* e = presetWriteU32(stream, static_cast<uint32_t>(values.count())))
    return ZUN_PRESET_PASS(e);
  for (auto* n = values.first(); n; n = CValues::next(n)) {
    if (CError* e = stream.writeString(n->key)) return ZUN_PRESET_PASS(e);
    if (CError* e = stream.writeByteBuffer(n->value)) return ZUN_PRESET_PASS(e);
  }
  return nullptr;
}

CError* CAudioPreset::load(CInputStream& stream) {
  SBudget budget(kMaxPresetEntries);
  CCountedInput counted(stream);
  if (CError* e = loadPreset(*this, counted, budget)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPreset::loadFile(const CString& fileName, bool fileOnly) {
  CByteBuffer payload;
  if (CError* e = readTaggedFile(fileName, kPresetTag, payload, fileOnly)) return ZUN_PRESET_PASS(e);
  CMemoryReader reader(payload.data(), static_cast<int32_t>(payload.size()));
  if (CError* e = load(reader)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPreset::saveFile(const CString& path) const {
  CWriteSeqBuffer buffer;
  if (CError* e = save(buffer)) return ZUN_PRESET_PASS(e);
  CByteBuffer payload;
  buffer.copyTo(payload);
  if (CError* e = writeTaggedFile(path, payload, kPresetTag)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

bool CAudioPreset::matchesRouting(const CValues& values, bool midSideAvailable,
                                  bool sideChainAvailable) {
  CArray<int64_t> v;
  bool msUsed = false, scUsed = false, muteUsed = false;
  if (readGroup0(values, "ms-pairs", v))
    for (int64_t x : v) msUsed = msUsed || x != 0;
  if (readGroup0(values, "sidechain", v))
    for (int32_t i = 0; i < v.count(); ++i) scUsed = scUsed || v[i] != i;
  if (readGroup0(values, "sidechain-mute", v))
    for (int64_t x : v) muteUsed = muteUsed || x != 0;
  if (msUsed && !midSideAvailable) return false;
  return sideChainAvailable || (!scUsed && !muteUsed);
}

// --- Bank ------------------------------------------------------------------------------------

CError* CAudioPresetBank::save(COutputStream& stream) const {
  if (CError* e = stream.writeString(name)) return ZUN_PRESET_PASS(e);
  if (CError* e = presetWriteU32(stream, static_cast<uint32_t>(presets.count())))
    return ZUN_PRESET_PASS(e);
  for (const CAudioPreset* p : presets)
    if (CError* e = p->save(stream)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPresetBank::load(CInputStream& stream) {
  SBudget budget(kMaxBankItems);
  CCountedInput counted(stream);
  if (CError* e = loadBank(*this, counted, budget)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPresetBank::checkBounds() const {
  uint64_t bytes = 0;
  return checkBank(*this, bytes);
}

CError* CAudioPresetBank::loadFile(const CString& fileName, bool fileOnly) {
  CByteBuffer payload;
  if (CError* e = readTaggedFile(fileName, kBankTag, payload, fileOnly)) return ZUN_PRESET_PASS(e);
  CMemoryReader reader(payload.data(), static_cast<int32_t>(payload.size()));
  if (CError* e = load(reader)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPresetBank::saveFile(const CString& path) const {
  CWriteSeqBuffer buffer;
  if (CError* e = save(buffer)) return ZUN_PRESET_PASS(e);
  CByteBuffer payload;
  buffer.copyTo(payload);
  if (CError* e = writeTaggedFile(path, payload, kBankTag)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

void CAudioPresetBank::setCount(int32_t n) {
  if (n < 0) n = 0;
  if (n < presets.count()) {
    presets.setCapacity(n);
    return;
  }
  while (presets.count() < n) addPreset();
}

CAudioPreset* CAudioPresetBank::addPreset() {
  CAudioPreset* p = poolNew<CAudioPreset>();
  presets.add(p);
  return p;
}

void CAudioPresetBank::assign(const CAudioPresetBank& other) {
  if (this == &other) return;
  presets.setCapacity(0);
  for (const CAudioPreset* p : other.presets) *addPreset() = *p;
}

void CAudioPresetBank::copyFrom(const CAudioPresetBank& other) {
  if (this == &other) return;
  name = other.name;
  assign(other);
}

void CAudioPresetBank::assignSorted(CAudioPresetBank& dst) const {
  struct CKeyed {
    CString key;
    const CAudioPreset* preset;
  };
  CArray<CKeyed*> keyed;
  for (const CAudioPreset* p : presets) {
    // Lower-cased code unit by code unit, as the system library does.
    CString lower = p->name;
    for (int32_t i = 0; i < lower.length(); ++i) {
      const uint32_t c = lower.at(i);
      if (c < 128 && std::isupper(int(c))) {
        CString one;
        one.appendChar(char(std::tolower(int(c))));
        lower.replace(i, 1, one);
      }
    }
    keyed.add(poolNew<CKeyed>(CKeyed{lower, p}));
  }
  // An empty list has no storage, which qsort must not be handed.
  if (keyed.count() > 1)
    std::qsort(keyed.data(), size_t(keyed.count()), sizeof(CKeyed*),
               [](const void* a, const void* b) {
                 return CString::compare((*static_cast<CKeyed* const*>(a))->key,
                                         (*static_cast<CKeyed* const*>(b))->key);
               });
  CAudioPresetBank copy;
  copy.name = name;
  for (CKeyed* k : keyed) {
    *copy.addPreset() = *k->preset;
    poolDelete(k);
  }
  dst.copyFrom(copy);
}

// --- User lists --------------------------------------------------------------------------------

CError* CAudioPresetBankList::save(COutputStream& stream) const {
  if (CError* e = presetWriteU32(stream, static_cast<uint32_t>(banks.count())))
    return ZUN_PRESET_PASS(e);
  for (const CAudioPresetBank* b : banks)
    if (CError* e = b->save(stream)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPresetBankList::load(CInputStream& stream) {
  banks.setCapacity(0);
  uint32_t count = 0;
  if (CError* e = presetReadU32(stream, count)) return ZUN_PRESET_PASS(e);
  SBudget budget(kMaxListItems);
  if (CError* e = takeCount(count, kMaxListBanks, budget, kTooManyBanks, __LINE__)) return e;
  CCountedInput counted(stream);
  for (uint32_t i = 0; i < count; ++i) {
    auto* bank = poolNew<CAudioPresetBank>();
    banks.add(bank);
    CError* e = loadBank(*bank, counted, budget);
    // The count's four bytes and the banks so far.
    if (!e && 4 + counted.bytes() > maxBytes(kBankListTag))
      e = tooLarge(4 + counted.bytes(), kBankListTag, kListTooLarge, __LINE__);
    if (e) {
      banks.setCapacity(0);
      return ZUN_PRESET_PASS(e);
    }
  }
  return nullptr;
}

CError* CAudioPresetBankList::loadFirst(CInputStream& stream, uint32_t& count,
                                        CAudioPresetBank& first) {
  count = 0;
  if (CError* e = presetReadU32(stream, count)) return ZUN_PRESET_PASS(e);
  SBudget budget(kMaxListItems);
  if (CError* e = takeCount(count, kMaxListBanks, budget, kTooManyBanks, __LINE__)) return e;
  if (count == 0) return nullptr;
  CCountedInput counted(stream);
  if (CError* e = loadBank(first, counted, budget)) return ZUN_PRESET_PASS(e);
  return nullptr;
}

CError* CAudioPresetBankList::checkBounds(std::span<const CAudioPresetBank* const> banks,
                                          CPlace* where) {
  CPlace unasked;
  CPlace& place = where ? *where : unasked;
  place = CPlace();
  SBudget budget(kMaxListItems);
  if (CError* e = takeCount(uint32_t(banks.size()), kMaxListBanks, budget, kTooManyBanks, __LINE__))
    return e;
  // Each bank also as its own file would hold it, so any bank held can be written alone.
  // A bank's own bounds name it (and its preset); the list's budget and bytes are the
  // list's.
  uint64_t bytes = 4;
  for (size_t b = 0; b < banks.size(); ++b) {
    uint64_t bankBytes = 0;
    if (CError* e = checkBank(*banks[b], bankBytes, &place.preset)) {
      place.bank = int32_t(b);
      return e;
    }
    if (CError* e = countBank(*banks[b], budget)) return e;
    bytes += bankBytes;
  }
  if (bytes > maxBytes(kBankListTag))
    return tooLarge(bytes, kBankListTag, kListTooLarge, __LINE__);
  return nullptr;
}

}  // namespace zun
