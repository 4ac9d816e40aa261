// Presets, banks and user lists: their payloads, files, sorting, the routing fit and
// the state names read from a stored list.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "CAppData.h"
#include "CAudioParamInfo.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "../../support/TaggedBlocks.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

template <typename T>
std::string payload(const T& object) {
  CWriteSeqBuffer out;
  EXPECT_EQ(object.save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <typename T>
CError* loadFrom(T& object, const std::string& bytes) {
  CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  return object.load(reader);
}

CByteBuffer buffer(const std::string& s) {
  CByteBuffer b;
  b.resize(uint32_t(s.size()));
  if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
  return b;
}

void fillBank(CAudioPresetBank& bank, const char* name, std::initializer_list<const char*> names) {
  bank.name = CString(name);
  bank.setCount(0);
  int n = 0;
  for (const char* preset : names) {
    CAudioPreset* p = bank.addPreset();
    p->name = CString(preset);
    p->values.findOrInsert(CString("v"))->value = buffer(std::string(size_t(n++), 'x'));
  }
}

TEST(PresetTest, EmptyPresetIsNameThenZeroCount) {
  CAudioPreset preset;
  preset.name = CString("m:Default");
  EXPECT_EQ(payload(preset), std::string("\x09\0\0\0m:Default\0\0\0\0", 17));
}

TEST(PresetTest, RoundTripKeepsBytesAndSortsEntries) {
  CAudioPreset preset;
  preset.name = CString("m:Punchy");
  const char* names[] = {"zeta", "alpha", "io-params.ms-pairs", "Beta"};
  for (const char* n : names) preset.values.findOrInsert(CString(n))->value = buffer(n);
  const std::string bytes = payload(preset);
  CAudioPreset back;
  back.values.findOrInsert(CString("stale"));
  ASSERT_EQ(loadFrom(back, bytes), nullptr);
  EXPECT_EQ(str(back.name), "m:Punchy");
  std::vector<std::string> keys;
  for (auto* n = back.values.first(); n; n = CAudioPreset::CValues::next(n)) {
    keys.push_back(str(n->key));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(n->value.data()), n->value.size()),
              keys.back());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Beta", "alpha", "io-params.ms-pairs", "zeta"}));
  EXPECT_EQ(payload(back), bytes);
}

TEST(PresetTest, DuplicateNameKeepsTheLaterValue) {
  std::string bytes("\x01\0\0\0p\x02\0\0\0", 9);
  for (const char* v : {"a", "b"}) bytes += std::string("\x01\0\0\0k\x01\0\0\0", 9) + v;
  CAudioPreset preset;
  ASSERT_EQ(loadFrom(preset, bytes), nullptr);
  ASSERT_EQ(preset.values.count(), 1);
  EXPECT_EQ(preset.values.first()->value.data()[0], 'b');
}

TEST(PresetTest, BankLoadFitsThePresetCount) {
  CAudioPresetBank three;
  fillBank(three, "Three", {"m:a", "m:b", "m:c"});
  const std::string bytes = payload(three);
  for (int before : {5, 1, 0}) {
    CAudioPresetBank bank;
    bank.setCount(before);
    ASSERT_EQ(loadFrom(bank, bytes), nullptr);
    ASSERT_EQ(bank.count(), 3) << before;
    EXPECT_EQ(str(bank.name), "Three");
    EXPECT_EQ(str(bank.at(2)->name), "m:c");
    EXPECT_EQ(bank.at(2)->values.first()->value.size(), 2u);
  }
}

TEST(PresetTest, DamagedPayloadsFailWithoutOverreading) {
  CAudioPresetBank bank;
  fillBank(bank, "B", {"m:a", "m:b"});
  const std::string bytes = payload(bank);
  // Every cut short payload fails.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CAudioPresetBank back;
    CError* e = loadFrom(back, bytes.substr(0, n));
    EXPECT_NE(e, nullptr) << n;
    CError::free(e);
  }
  // Forged counts and lengths cost no more than the bytes that are there.
  const std::string forged[] = {
      std::string("\x01\0\0\0B\xff\xff\xff\xff", 9),
      std::string("\x01\0\0\0B\x01\0\0\0\x01\0\0\0p\xff\xff\xff\x7f", 19),
      std::string("\x01\0\0\0B\x01\0\0\0\x01\0\0\0p\x01\0\0\0\x01\0\0\0k\xff\xff\xff\xff", 28),
      std::string("\xff\xff\xff\xff", 4),
  };
  for (const std::string& f : forged) {
    CAudioPresetBank back;
    EXPECT_NE(takeMessage(loadFrom(back, f)), "");
  }
  CAudioPresetBankList list;
  EXPECT_NE(takeMessage(loadFrom(list, std::string("\xff\xff\xff\x0f", 4))), "");
  EXPECT_EQ(list.banks.count(), 0);
}

std::string word32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
std::string sizedText(const std::string& s) {
  return word32(uint32_t(s.size())) + s;
}
// A preset payload of n entries with distinct keys and empty values.
std::string presetOf(uint32_t entries) {
  std::string out = sizedText("p") + word32(entries);
  for (uint32_t i = 0; i < entries; ++i) out += sizedText(std::to_string(i)) + word32(0);
  return out;
}
// A bank payload of n presets of that many entries (empty keys and values: the fewest
// bytes an item takes).
std::string bankOf(uint32_t presets, uint32_t entries = 0) {
  std::string preset = sizedText("") + word32(entries);
  for (uint32_t i = 0; i < entries; ++i) preset += word32(0) + word32(0);
  std::string out = sizedText("") + word32(presets);
  out.reserve(out.size() + presets * preset.size());
  for (uint32_t i = 0; i < presets; ++i) out += preset;
  return out;
}
// A list payload of n such banks.
std::string listOf(uint32_t banks, uint32_t presets, uint32_t entries) {
  const std::string bank = bankOf(presets, entries);
  std::string out = word32(banks);
  out.reserve(out.size() + banks * bank.size());
  for (uint32_t i = 0; i < banks; ++i) out += bank;
  return out;
}

// What a payload read from a file, a state or a store holds is bounded before anything is
// made for it: entries of a preset, presets of a bank, banks of a list, and presets and
// entries of one load altogether (a bank's: its most presets of 63 entries each; a
// list's: four such banks). At each bound the payload loads; one past it, it is refused
// from its count. The colour-scheme list of 2,097,142 empty schemes (16 MB unpacked) is
// one of these.
TEST(PresetTest, CountsAreBoundedBeforeAnythingIsMade) {
  enum Kind { kPreset, kBank, kList, kFirst };
  struct Case {
    const char* what;
    Kind kind;
    std::string bytes;
    std::string message;  // "" loads
    uint32_t count;       // what loads: entries, presets or banks
  };
  const std::string tooManyBankItems = "Too many presets and entries in one payload (at most " +
                                       std::to_string(kMaxBankItems) + ").";
  const std::string tooManyListItems = "Too many presets and entries in one payload (at most " +
                                       std::to_string(kMaxListItems) + ").";
  ASSERT_EQ(kMaxBankItems, 8192u * 64);
  ASSERT_EQ(kMaxListItems, 4 * kMaxBankItems + kMaxListBanks);
  std::string schemes = word32(1) + sizedText("") + word32(2097142);
  schemes.append(size_t(2097142) * 8, '\0');
  // Four full banks, and the 256 banks of the list's bound: at the list's item bound.
  std::string fullList = word32(4 + kMaxListBanks - 4);
  for (int i = 0; i < 4; ++i) fullList += bankOf(kMaxBankPresets, 63);
  for (uint32_t i = 4; i < kMaxListBanks; ++i) fullList += bankOf(0);
  const Case cases[] = {
      {"entries at the bound", kPreset, presetOf(kMaxPresetEntries), "", kMaxPresetEntries},
      {"entries past the bound", kPreset, presetOf(kMaxPresetEntries + 1),
       "A preset holds too many entries (4097, at most 4096).", 0},
      {"presets at the bound", kBank, bankOf(kMaxBankPresets), "", kMaxBankPresets},
      {"presets past the bound", kBank, bankOf(kMaxBankPresets + 1),
       "A bank holds too many presets (8193, at most 8192).", 0},
      {"a bank's items at the bound", kBank, bankOf(kMaxBankPresets, 63), "", kMaxBankPresets},
      {"a bank's items past the bound", kBank, bankOf(kMaxBankPresets, 64), tooManyBankItems, 0},
      {"banks at the bound", kList, word32(kMaxListBanks) + std::string(kMaxListBanks * 8, '\0'),
       "", kMaxListBanks},
      {"banks past the bound", kList,
       word32(kMaxListBanks + 1) + std::string((kMaxListBanks + 1) * 8, '\0'),
       "A list holds too many banks (257, at most 256).", 0},
      {"first of too many banks", kFirst, word32(kMaxListBanks + 1) + bankOf(1),
       "A list holds too many banks (257, at most 256).", 0},
      {"a list's items at the bound", kList, fullList, "", kMaxListBanks},
      {"a list's items past the bound", kList, listOf(5, kMaxBankPresets, 63), tooManyListItems, 0},
      {"colour schemes", kList, schemes, "A bank holds too many presets (2097142, at most 8192).", 0},
      {"first bank's schemes", kFirst, schemes,
       "A bank holds too many presets (2097142, at most 8192).", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    uint32_t count = 0;
    if (c.kind == kPreset) {
      CAudioPreset preset;
      error = takeMessage(loadFrom(preset, c.bytes));
      count = uint32_t(preset.values.count());
    } else if (c.kind == kBank) {
      CAudioPresetBank bank;
      error = takeMessage(loadFrom(bank, c.bytes));
      count = uint32_t(bank.count());
    } else if (c.kind == kList) {
      CAudioPresetBankList list;
      error = takeMessage(loadFrom(list, c.bytes));
      count = uint32_t(list.banks.count());
    } else {
      CMemoryReader reader(c.bytes.data(), int32_t(c.bytes.size()));
      CAudioPresetBank first;
      error = takeMessage(CAudioPresetBankList::loadFirst(reader, count, first));
      count = 0;
    }
    EXPECT_EQ(error, c.message) << c.what;
    if (c.message.empty() && c.kind != kFirst) {
      EXPECT_EQ(count, c.count) << c.what;
    }
  }
}

// A preset as the system stores one: 24 entries of a parameter's name and its stored
// value (about 2.7 KB in all).
void fillRealPreset(CAudioPreset& preset, int n) {
  preset.name = CString(("plugin:Preset " + std::to_string(n)).c_str());
  for (int i = 0; i < 24; ++i) {
    const std::string key = "modSurgewinder.param-" + std::to_string(i);
    preset.values.findOrInsert(CString(key.c_str()))->value =
        buffer(std::string(4, char(i)) + "audio.modMain." + key + std::string(64, char(n)));
  }
}

// What the system writes reads back: a bank of the most presets a bank holds, each as real
// as the system stores them, through a bank file, and a user list of four such banks;
// their counts pass the check the writers make. One preset more, or a fifth such bank in a
// list, is refused by that check with the message its load would give.
TEST(PresetTest, TheFullestBanksAndListsTheSystemWritesReadBack) {
  CScratchFolder folder("zunpresets");
  CAudioPresetBank bank;
  bank.name = CString("Full");
  for (int i = 0; i < int(kMaxBankPresets); ++i) fillRealPreset(*bank.addPreset(), i);
  EXPECT_EQ(bank.checkBounds(), nullptr);
  const std::string bytes = payload(bank);
  EXPECT_GT(bytes.size(), size_t(kMaxBankPresets) * 2600);
  const CString file(folder.file("full.cbf").c_str());
  ASSERT_EQ(takeMessage(bank.saveFile(file)), "");
  CAudioPresetBank back;
  ASSERT_EQ(takeMessage(back.loadFile(file, true)), "");
  ASSERT_EQ(back.count(), int32_t(kMaxBankPresets));
  EXPECT_EQ(payload(back), bytes);

  // The bank four times (looked at, not owned).
  std::vector<const CAudioPresetBank*> four;
  std::string listBytes = word32(4);
  for (int i = 0; i < 4; ++i) {
    four.push_back(&bank);
    listBytes += bytes;
  }
  EXPECT_EQ(CAudioPresetBankList::checkBounds(four), nullptr);
  // Six such banks pass the counts but not the bytes a list's block holds: refused by the
  // check, naming that limit (the list's, no bank's), before anything is written.
  four.push_back(&bank);
  four.push_back(&bank);
  const uint64_t sixBytes = 4 + 6 * uint64_t(bytes.size());
  ASSERT_LE(6 * (1 + uint64_t(kMaxBankPresets) * 25), kMaxListItems);
  CAudioPresetBankList::CPlace place{7, 7};
  EXPECT_EQ(takeMessage(CAudioPresetBankList::checkBounds(four, &place)),
            "A list of banks takes too many bytes (" + std::to_string(sixBytes) + ", at most " +
                std::to_string(CInputStream::maxUnpackedBytes(kBankListTag)) + ").");
  EXPECT_EQ(place.bank, -1);
  EXPECT_EQ(place.preset, -1);
  // Its block fits what the store reads (the block bounds themselves: ZipBlockTest).
  EXPECT_LE(listBytes.size(), CInputStream::maxUnpackedBytes(kBankListTag));
  CAudioPresetBankList listBack;
  ASSERT_EQ(takeMessage(loadFrom(listBack, listBytes)), "");
  ASSERT_EQ(listBack.banks.count(), 4);
  EXPECT_EQ(listBack.banks[3]->count(), int32_t(kMaxBankPresets));

  fillRealPreset(*bank.addPreset(), 0);
  EXPECT_EQ(takeMessage(bank.checkBounds()), "A bank holds too many presets (8193, at most 8192).");
  // In a list, the check names the bank (the third), no preset of it.
  CAudioPresetBank small;
  const std::vector<const CAudioPresetBank*> third = {&small, &small, &bank};
  EXPECT_EQ(takeMessage(CAudioPresetBankList::checkBounds(third, &place)),
            "A bank holds too many presets (8193, at most 8192).");
  EXPECT_EQ(place.bank, 2);
  EXPECT_EQ(place.preset, -1);
  // Five banks of the most items a bank holds (one bank, five times, looked at).
  CAudioPresetBank wide;
  wide.setCount(int32_t(kMaxBankPresets));
  for (int32_t i = 0; i < wide.count(); ++i)
    for (int e = 0; e < 63; ++e) wide.at(i)->values.findOrInsert(CString(std::to_string(e).c_str()));
  EXPECT_EQ(wide.checkBounds(), nullptr);
  std::vector<const CAudioPresetBank*> five(5, &wide);
  EXPECT_EQ(takeMessage(CAudioPresetBankList::checkBounds(five)),
            "Too many presets and entries in one payload (at most " + std::to_string(kMaxListItems) +
                ").");
  five.resize(4);
  EXPECT_EQ(CAudioPresetBankList::checkBounds(five), nullptr);
}

// A preset of one entry that takes exactly that many bytes as a payload ("p", one entry
// "v": 18 bytes besides the value).
void fillSizedPreset(CAudioPreset& preset, uint32_t bytes) {
  preset.name = CString("p");
  const std::vector<uint8_t> value = tagged_blocks::packableBytes(bytes - 18);
  CByteBuffer& stored = preset.values.findOrInsert(CString("v"))->value;
  stored.resize(uint32_t(value.size()));
  std::memcpy(stored.data(), value.data(), value.size());
}
// A bank named "b" of presets of those sizes (9 bytes besides its presets).
void fillSizedBank(CAudioPresetBank& bank, std::initializer_list<uint32_t> presets) {
  bank.name = CString("b");
  for (uint32_t bytes : presets) fillSizedPreset(*bank.addPreset(), bytes);
}

std::string tooManyBytes(const char* kind, uint64_t bytes, uint32_t tag) {
  return std::string(kind) + " takes too many bytes (" + std::to_string(bytes) + ", at most " +
         std::to_string(CInputStream::maxUnpackedBytes(tag)) + ").";
}

// Every payload takes at most the bytes of the block it is written in: a preset 16 MiB, a
// bank 32 MiB, a list of banks 128 MiB, a preset of a bank and a bank of a list each as its
// own block. At each bound the check passes and the payload loads (a bank's also written
// as its file and read back, each of its presets written alone); one byte past it the check
// refuses it naming the limit, and so does a load of its payload. A bank of the most
// presets a bank holds can be past its bytes too.
TEST(PresetTest, BytesAreBoundedByTheBlocksTheyAreWrittenIn) {
  constexpr uint32_t kPresetMost = 16u << 20, kBankMost = 32u << 20, kListMost = 128u << 20;
  ASSERT_EQ(CInputStream::maxUnpackedBytes(kPresetTag), kPresetMost);
  ASSERT_EQ(CInputStream::maxUnpackedBytes(kBankTag), kBankMost);
  ASSERT_EQ(CInputStream::maxUnpackedBytes(kBankListTag), kListMost);
  CScratchFolder folder("zunpresetbytes");
  struct Case {
    const char* what;
    std::initializer_list<uint32_t> presets;
    std::string message;  // "" passes
    int32_t preset;       // the one named, as the second bank of a list (-1 none or the bank)
  };
  const Case banks[] = {
      {"a preset at its bound", {kPresetMost}, "", -1},
      {"a preset past its bound", {64, kPresetMost + 1},
       tooManyBytes("A preset", kPresetMost + 1, kPresetTag), 1},
      {"a bank at its bound", {kPresetMost, kBankMost - 9 - kPresetMost}, "", -1},
      {"a bank past its bound", {kPresetMost, kBankMost - 8 - kPresetMost},
       tooManyBytes("A bank", kBankMost + 1, kBankTag), -1},
  };
  for (const Case& c : banks) {
    SCOPED_TRACE(c.what);
    CAudioPresetBank bank;
    fillSizedBank(bank, c.presets);
    EXPECT_EQ(takeMessage(bank.checkBounds()), c.message);
    // In a list, the check names the bank and the preset that failed.
    CAudioPresetBank empty;
    const CAudioPresetBank* list[] = {&empty, &bank};
    CAudioPresetBankList::CPlace place;
    EXPECT_EQ(takeMessage(CAudioPresetBankList::checkBounds(list, &place)), c.message);
    EXPECT_EQ(place.bank, c.message.empty() ? -1 : 1);
    EXPECT_EQ(place.preset, c.preset);
    const std::string bytes = payload(bank);
    CAudioPresetBank back;
    EXPECT_EQ(takeMessage(loadFrom(back, bytes)), c.message);
    if (!c.message.empty()) continue;
    const CString file(folder.file("bank.cbf").c_str());
    ASSERT_EQ(takeMessage(bank.saveFile(file)), "");
    back.setCount(0);
    ASSERT_EQ(takeMessage(back.loadFile(file, true)), "");
    EXPECT_TRUE(payload(back) == bytes);
    // Any of its presets can be written alone.
    const CString presetFile(folder.file("preset.cpf").c_str());
    EXPECT_EQ(takeMessage(bank.at(0)->saveFile(presetFile)), "");
  }

  // The most presets a bank holds, of 4 KiB each: within the counts, past the bytes.
  CAudioPresetBank many;
  many.name = CString("b");
  CByteBuffer value;
  value.resize(4096 - 18);
  many.setCount(int32_t(kMaxBankPresets));
  for (int32_t i = 0; i < many.count(); ++i) {
    many.at(i)->name = CString("p");
    many.at(i)->values.findOrInsert(CString("v"))->value = value;
  }
  EXPECT_EQ(takeMessage(many.checkBounds()),
            tooManyBytes("A bank", 9 + uint64_t(kMaxBankPresets) * 4096, kBankTag));
  many.setCount(0);

  // Lists of four banks (looked at, not owned): 4 + 4 x 33554431 bytes is the bound.
  CAudioPresetBank at, past;
  fillSizedBank(at, {kPresetMost, kBankMost - 10 - kPresetMost});
  fillSizedBank(past, {kPresetMost, kBankMost - 9 - kPresetMost});
  const std::string atBytes = payload(at), pastBytes = payload(past);
  ASSERT_EQ(atBytes.size() * 4 + 4, kListMost);
  ASSERT_EQ(past.checkBounds(), nullptr);
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "a list past its bound" : "a list at its bound");
    const std::string message = over ? tooManyBytes("A list of banks", kListMost + 1, kBankListTag) : "";
    std::vector<const CAudioPresetBank*> four;
    CByteBuffer bytes;
    bytes.resize(uint32_t(4 + 3 * atBytes.size() + (over ? pastBytes : atBytes).size()));
    std::memcpy(bytes.data(), word32(4).data(), 4);
    uint8_t* to = bytes.data() + 4;
    for (int i = 0; i < 4; ++i) {
      four.push_back(over && i == 3 ? &past : &at);
      const std::string& bank = over && i == 3 ? pastBytes : atBytes;
      std::memcpy(to, bank.data(), bank.size());
      to += bank.size();
    }
    EXPECT_EQ(takeMessage(CAudioPresetBankList::checkBounds(four)), message);
    {
      CAudioPresetBankList back;
      CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
      EXPECT_EQ(takeMessage(back.load(reader)), message);
    }
  }
}

TEST(PresetTest, ListsAndTheirFirstBank) {
  CAudioPresetBankList list;
  for (const char* name : {"one", "two"}) {
    auto* bank = poolNew<CAudioPresetBank>();
    fillBank(*bank, name, {"procmode:Drums", "procmode:Vocal"});
    list.banks.add(bank);
  }
  const std::string bytes = payload(list);
  CAudioPresetBankList back;
  ASSERT_EQ(loadFrom(back, bytes), nullptr);
  ASSERT_EQ(back.banks.count(), 2);
  EXPECT_EQ(payload(back), bytes);

  uint32_t count = 7;
  CAudioPresetBank first;
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(CAudioPresetBankList::loadFirst(reader, count, first), nullptr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(str(first.name), "one");

  CMemoryReader empty("\0\0\0\0", 4);
  first.setCount(0);
  ASSERT_EQ(CAudioPresetBankList::loadFirst(empty, count, first), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(first.count(), 0);
}

TEST(PresetTest, FilesAreWrittenWholeOrNotAtAll) {
  const std::string folder = scratchFolder();
  const CString bankPath = CString((folder + "bank.cbf").c_str());
  CAudioPresetBank bank;
  fillBank(bank, "Mine", {"m:a", "m:b"});
  ASSERT_EQ(bank.saveFile(bankPath), nullptr);
  CAudioPresetBank back;
  ASSERT_EQ(back.loadFile(bankPath), nullptr);
  EXPECT_EQ(payload(back), payload(bank));
  // A bank file is no preset file.
  CAudioPreset preset;
  EXPECT_NE(takeMessage(preset.loadFile(bankPath)), "");
  preset.name = CString("m:x");
  const CString presetPath = CString((folder + "one.cpf").c_str());
  ASSERT_EQ(preset.saveFile(presetPath), nullptr);
  CAudioPreset again;
  ASSERT_EQ(again.loadFile(presetPath), nullptr);
  EXPECT_EQ(str(again.name), "m:x");

  // The replacement fails after the temporary file is written: the error is reported, the
  // old file stays and the temporary file goes.
  std::ifstream in(folder + "bank.cbf", std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static std::string s_temp;
  g_taggedFileBeforeReplace = [](const CString& temp, const CString&) {
    s_temp = str(temp);
    return false;
  };
  fillBank(bank, "Other", {"m:c"});
  EXPECT_NE(takeMessage(bank.saveFile(bankPath)), "");
  g_taggedFileBeforeReplace = nullptr;
  EXPECT_NE(s_temp.find("bank.cbf.part"), std::string::npos) << s_temp;
  EXPECT_NE(::access(s_temp.c_str(), F_OK), 0);
  std::ifstream again2(folder + "bank.cbf", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again2)), std::istreambuf_iterator<char>()),
            old);
  EXPECT_NE(takeMessage(bank.saveFile(CString((folder + "missing/b.cbf").c_str()))), "");
}

// A bank export replaces the file the name leads to, whatever name the file system allows:
// the target gets the bank, a symbolic link stays a link, the old file's permissions stay
// and no temporary file is left.
TEST(PresetTest, ExportsReplaceThroughLinksKeepingModeForAnyName) {
  const test::CScratchFolder scratch("zunreplace");
  ASSERT_TRUE(scratch.made());
  const std::string folder = scratch.slashed();
  struct Case {
    std::string name;    // the path given, under the folder
    std::string target;  // the file that must get the bank
    const char* link;    // what a link at name points to (null: no link)
    mode_t oldMode;      // 0: no old file
    mode_t mode;         // the mode the target must have after
  };
  const mode_t mask = ::umask(022);
  const Case cases[] = {
      {std::string(245, 'a') + ".cbf", std::string(245, 'a') + ".cbf", nullptr, 0, 0644},
      {std::string(251, 'b') + ".cbf", std::string(251, 'b') + ".cbf", nullptr, 0600, 0600},
      {"private.cbf", "private.cbf", nullptr, 0600, 0600},
      {"shared.cbf", "shared.cbf", nullptr, 0664, 0664},
      {"link.cbf", "real.cbf", "real.cbf", 0640, 0640},
      {"abs-link.cbf", "abs-real.cbf", "ABS", 0600, 0600},
      {"dangling.cbf", "made.cbf", "made.cbf", 0, 0644},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name.substr(0, 20) + "... (" + std::to_string(k.name.size()) + " bytes)");
    const std::string target = folder + k.target;
    if (k.oldMode) {
      std::ofstream(target) << "old";
      ASSERT_EQ(::chmod(target.c_str(), k.oldMode), 0);
    }
    if (k.link) {
      const std::string to = std::string(k.link) == "ABS" ? target : std::string(k.link);
      ASSERT_EQ(::symlink(to.c_str(), (folder + k.name).c_str()), 0);
    }
    CAudioPresetBank bank;
    fillBank(bank, "Mine", {"m:a", "m:b"});
    ASSERT_EQ(takeMessage(bank.saveFile(CString((folder + k.name).c_str()))), "");
    CAudioPresetBank back;
    ASSERT_EQ(back.loadFile(CString(target.c_str()), true), nullptr);
    EXPECT_EQ(payload(back), payload(bank));
    struct stat st {};
    ASSERT_EQ(::lstat((folder + k.name).c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), k.link != nullptr);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, k.mode);
  }
  ::umask(mask);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos);
    ++files;
  }
  EXPECT_EQ(files, 10u);  // seven targets and three links
}

// Names whose bytes are not well-formed UTF-8 come back byte for byte: through a bank's
// payload and through a bank file, as an import and a later export take them.
TEST(PresetTest, NamesKeepTheirBytes) {
  const std::string names[] = {
      "m:caf\xE9",            // Latin-1
      "m:\xFF\xFE",          // never in UTF-8
      "m:\xC3(",              // a form cut by the next character
      "m:\xE2\x82",          // a form cut by the end
      "m:\xF0\x9F\x98",      // a four-byte form cut after three
      "m:\xED\xA0\x80",     // an encoded surrogate
      "m:\xC0\xAF",          // an overlong form
      "m:\xEF\xBF\xBD ok",  // a real U+FFFD beside them stays what it is
      "m:caf\xC3\xA9",       // well-formed
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    // Bank "name" with one preset "name" and one entry "v" of one byte.
    const std::string bytes = sizedText(name) + std::string("\x01\0\0\0", 4) + sizedText(name) +
                              std::string("\x01\0\0\0", 4) + sizedText("v") +
                              std::string("\x01\0\0\0x", 5);
    CAudioPresetBank bank;
    ASSERT_EQ(loadFrom(bank, bytes), nullptr);
    EXPECT_EQ(payload(bank), bytes);
    const CString path = CString((scratchFolder() + "bytes.cbf").c_str());
    ASSERT_EQ(bank.saveFile(path), nullptr);
    CAudioPresetBank back;
    ASSERT_EQ(back.loadFile(path, true), nullptr);
    EXPECT_EQ(payload(back), bytes);
  }
}

// Bank and preset files that really unpack to 1 GiB (6.5 MiB of zlib) are refused from
// their head, without the memory; the bank in hand keeps its presets.
TEST(PresetTest, BombFilesAreRefusedFromTheirHead) {
  const std::string folder = scratchFolder();
  for (const char* tag : {"abnk", "aprs"}) {
    const std::vector<uint8_t> bomb = tagged_blocks::zeroBomb(tag, 1u << 30);
    const std::string path = folder + "bomb." + tag;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bomb.data()), std::streamsize(bomb.size()));
    }
    const long before = tagged_blocks::peakResidentBytes();
    std::string error;
    CAudioPresetBank bank;
    fillBank(bank, "Mine", {"m:a", "m:b"});
    const std::string kept = payload(bank);
    if (std::string(tag) == "abnk") {
      error = takeMessage(bank.loadFile(CString(path.c_str())));
    } else {
      CAudioPreset preset;
      error = takeMessage(preset.loadFile(CString(path.c_str())));
    }
    EXPECT_EQ(error.rfind("Compressed data too large (1073741824 bytes unpacked", 0), 0u)
        << tag << ": " << error;
    EXPECT_LT(tagged_blocks::peakResidentBytes() - before, 64L << 20) << tag;
    EXPECT_EQ(payload(bank), kept) << tag;
  }
}

TEST(PresetTest, SortedAssignIgnoresCase) {
  CAudioPresetBank bank, sorted;
  fillBank(bank, "Mixed", {"m:cello", "m:Bass", "m:alto", "m:Drums"});
  bank.assignSorted(sorted);
  ASSERT_EQ(sorted.count(), 4);
  EXPECT_EQ(str(sorted.name), "Mixed");
  const char* expected[] = {"m:alto", "m:Bass", "m:cello", "m:Drums"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(str(sorted.at(i)->name), expected[i]);
  // Deep copies: the source keeps its order and its own values.
  sorted.at(0)->values.clear();
  EXPECT_EQ(str(bank.at(0)->name), "m:cello");
  EXPECT_EQ(bank.at(2)->values.count(), 1);
}

TEST(PresetTest, RoutingFit) {
  struct Case {
    std::vector<double> ms, sidechain, mute;
    bool hasMs, hasSc, hasMute;
    bool msAvailable, scAvailable, fits;
  };
  const Case cases[] = {
      {{0, 1, 0}, {}, {}, true, false, false, false, true, false},
      {{0, 1, 0}, {}, {}, true, false, false, true, true, true},
      {{0, 0}, {}, {}, true, false, false, false, false, true},
      {{}, {0, 1, 2}, {}, false, true, false, false, false, true},
      {{}, {0, 2, 2}, {}, false, true, false, false, false, false},
      {{}, {0, 2, 2}, {}, false, true, false, false, true, true},
      {{}, {}, {0, 0.6}, false, false, true, true, false, false},
      {{}, {}, {-0.4}, false, false, true, true, false, true},
  };
  for (const Case& c : cases) {
    CAudioPreset::CValues values;
    if (c.hasMs) values.findOrInsert(CString("ms-pairs"))->value = storedValues("ms", {c.ms});
    if (c.hasSc)
      values.findOrInsert(CString("sidechain"))->value = storedValues("sc", {c.sidechain});
    if (c.hasMute)
      values.findOrInsert(CString("sidechain-mute"))->value = storedValues("m", {c.mute});
    EXPECT_EQ(CAudioPreset::matchesRouting(values, c.msAvailable, c.scAvailable), c.fits);
  }
  // An undecodable entry counts as not used.
  CAudioPreset::CValues broken;
  broken.findOrInsert(CString("ms-pairs"))->value = buffer("junk");
  EXPECT_TRUE(CAudioPreset::matchesRouting(broken, false, false));
}

TEST(PresetTest, StateNamesFromAStoredList) {
  ensureEnvironment();
  auto* bank = poolNew<CAudioPresetBank>();
  fillBank(*bank, "", {"procmode:Normal", "procmode:Drum kit;Drums", "Vocal", "procmode:"});
  writeBankList("test-modes", bank);

  CAudioParamInfo info;
  ASSERT_EQ(info.parseStateNames(CString("@test-modes"), CString("ctx")), nullptr);
  std::vector<std::string> names, shorts;
  for (int i = 0; i < info.stateNames.count(); ++i) {
    names.push_back(str(info.stateNames.at(i)));
    shorts.push_back(str(info.shortStateNames.at(i)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Drum kit", "Vocal", ""}));
  EXPECT_EQ(shorts, (std::vector<std::string>{"Normal", "Drums", "Vocal", ""}));

  CAudioParamInfo missing;
  EXPECT_EQ(takeMessage(missing.parseStateNames(CString("@/no-such-list"), CString("ctx"))),
            "No state names data available in '@/no-such-list'.");
  CByteBuffer zero;
  zero.resize(4);
  std::memset(zero.data(), 0, 4);
  ASSERT_TRUE(CAppData::local()->write(CString("empty-modes"), zero, nullptr, kBankListTag));
  CAudioParamInfo none;
  EXPECT_EQ(none.parseStateNames(CString("@empty-modes"), CString("ctx")), nullptr);
  EXPECT_EQ(none.stateNames.count(), 0);
  CByteBuffer cut = zero;
  cut.data()[0] = 1;  // one bank announced, none there
  ASSERT_TRUE(CAppData::local()->write(CString("cut-modes"), cut, nullptr, kBankListTag));
  CAudioParamInfo broken;
  EXPECT_NE(takeMessage(broken.parseStateNames(CString("@cut-modes"), CString("ctx"))), "");
}

}  // namespace
}  // namespace zun::test
