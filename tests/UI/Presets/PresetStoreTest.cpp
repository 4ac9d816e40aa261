// The preset manager's store and files: the bytes of the bank item, damaged items that
// are reported and kept aside instead of written over, failed writes, two managers and
// an outside writer editing one item, bank and preset files through the file dialog
// (proposed names, refused names, names that read back as written, foreign presets, where
// loaded files go, writes stopped before the rename), and answers that write files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "CAppData.h"
#include "CMemoryReader.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "NSPanel.h"
#include "support/PresetRig.h"
#include "../../support/ReadOnlyFolder.h"
#include "../../support/TaggedBlocks.h"

namespace zun {
namespace preset_store_test {

using test::PresetRig;
using Rows = std::vector<std::string>;
using Banks = std::vector<std::pair<std::string, std::vector<std::string>>>;

CPresetManager* openWith(PresetRig& r, const Banks& banks, const char* name = "pm",
                         test::CAttrPairs attrs = {}) {
  PresetRig::writeItem(test::bankListPayload(banks));
  CPresetManager* m = r.open(name, attrs);
  if (m) r.updateRegistry(m, {"reg:P0", "reg:P1"}, 0, {"reg:F0"});
  r.audio->seen.clear();
  return m;
}

std::vector<uint8_t> storedPayload() {
  CByteBuffer b;
  CAppData::local()->readChecked(CString(PresetRig::kItem), b, kBankListTag);
  return test::bytesOf(b);
}

// A preset "reg:p" of one entry "v" that takes that many bytes as a payload (22 bytes
// besides the value).
void fillSizedPreset(CAudioPreset& preset, uint32_t bytes) {
  preset.name = CString("reg:p");
  const std::vector<uint8_t> value = tagged_blocks::packableBytes(bytes - 22);
  CByteBuffer& stored = preset.values.findOrInsert(CString("v"))->value;
  stored.resize(uint32_t(value.size()));
  std::memcpy(stored.data(), value.data(), value.size());
}

// A window opened on a stored list of these banks, the registry listened to.
CPresetManager* openWithList(PresetRig& r, const CAudioPresetBankList& list) {
  CWriteSeqBuffer out;
  EXPECT_EQ(list.save(out), nullptr);
  CByteBuffer payload;
  out.copyTo(payload);
  PresetRig::writeItem(test::bytesOf(payload));
  CPresetManager* m = r.open("pm");
  if (m) r.updateRegistry(m, {"reg:P0"}, 0, {"reg:F0"});
  return m;
}

// What an error command shows of its own, which a message the window gives begins with.
std::string ownMessage(const std::string& event) {
  if (event == "error-bank-save" || event == "error-preset-save") return "File write error.";
  if (event == "error-preset-type") return "Unsupported preset type.";
  return "Unsupported file or file read error.";
}

std::vector<std::string> bankNames(CPresetManager* m) {
  std::vector<std::string> out;
  for (const auto& b : PresetRig::banks(m)) out.push_back(b.first);
  return out;
}

TEST(PresetStore, ItemBytes) {
  PresetRig r;
  CPresetManager* m = r.open("pm", {{"defbankname", "B"}});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
  EXPECT_EQ(storedPayload(), (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 'B', 0, 0, 0, 0}));
  // A count of 0: no user banks.
  PresetRig::writeItem({0, 0, 0, 0});
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::bankRows(m), (Rows{"Session Bank", "Factory ROM"}));
}

// Every cut of a good item and forged counts: nothing shown changes, the damage is
// reported with a message naming the item's file, and the file is never moved aside or
// written over: a change in a window stays in the window, its save refused with the same
// message, until the user has moved the file away; the next change then stores every bank
// the window shows.
TEST(PresetStore, DamagedItemsAreNeverMovedOrWrittenOver) {
  const std::vector<uint8_t> good = test::bankListPayload({{"A", {"reg:a", "reg:b"}}, {"B", {"reg:c"}}});
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 1; n < good.size(); ++n)
    damaged.push_back(test::itemFileBytes(std::vector<uint8_t>(good.begin(), good.begin() + long(n))));
  std::vector<uint8_t> forged = good;
  forged[0] = 0xFF;  // bank count
  damaged.push_back(test::itemFileBytes(forged));
  forged = good;
  forged[4 + 4 + 1] = 0x7F;  // first bank's preset count
  damaged.push_back(test::itemFileBytes(forged));
  forged = good;
  forged[4] = 0xF0;  // first bank's name length
  damaged.push_back(test::itemFileBytes(forged));
  damaged.push_back({'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'c', 'k'});
  std::vector<uint8_t> otherTag = test::itemFileBytes(good);
  otherTag[0] ^= 1;
  damaged.push_back(otherTag);
  const std::string named = "The user banks in '" + PresetRig::itemPath() + "' cannot be read";
  const std::string kept = "The file is kept as it is, and no change is stored in it until it is "
                           "moved away or mended.";
  int n = 0;
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(n++);
    PresetRig r;
    // An open window with good banks; then someone leaves a damaged file.
    CPresetManager* m = openWith(r, {{"Old", {"reg:o"}}});
    ASSERT_NE(m, nullptr);
    PresetRig::writeFileBytes(PresetRig::itemPath(), bytes);
    CPresetManager* second = r.open("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-bank-load"});
    EXPECT_EQ(second->userBanks().count(), 0);
    // The first window's command sees the damage: one message, the change in the window
    // only, the file as it was.
    r.selectBank(m, 2);
    EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
    EXPECT_EQ(bankNames(m), (Rows{"Old", "Bank"}));
    EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-load", "error-bank-load"}));
    // A later change is refused the same way, once more.
    EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
    EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-load", "error-bank-load", "error-bank-save"}));
    ASSERT_EQ(PresetRig::errorMessages().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const std::string& message = PresetRig::errorMessages()[i];
      EXPECT_EQ(message.rfind(ownMessage(PresetRig::errorsRun()[i]) + "\n" + named, 0), 0u) << message;
      EXPECT_NE(message.find(kept), std::string::npos) << message;
      // Why, in words: no number of the reader's.
      const size_t why = message.find(named) + named.size();
      EXPECT_EQ(message.substr(why, message.find(kept) - why).find_first_of("0123456789"), std::string::npos) << message;
    }
    EXPECT_EQ(PresetRig::readFileBytes(PresetRig::itemPath()), bytes);
    EXPECT_FALSE(std::filesystem::exists(PresetRig::itemPath() + "-damaged"));
    // The user moves the file away: the next change stores what the window shows.
    std::filesystem::rename(PresetRig::itemPath(), PresetRig::itemPath() + "-mine");
    EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
    EXPECT_EQ(PresetRig::errorsRun().size(), 3u);
    EXPECT_EQ(bankNames(m), (Rows{"Old", "Bank", "Bank", "Bank"}));
    EXPECT_EQ(storedPayload(),
              test::bankListPayload({{"Old", {"reg:o"}}, {"Bank", {}}, {"Bank", {}}, {"Bank", {}}}));
    EXPECT_EQ(PresetRig::readFileBytes(PresetRig::itemPath() + "-mine"), bytes);
    std::filesystem::remove(PresetRig::itemPath() + "-mine");
    PresetRig::runPending();
    EXPECT_EQ(bankNames(second), (Rows{"Old", "Bank", "Bank", "Bank"}));
  }
}

// A save that no command started (no re-read before it) never writes over a file damaged
// since the last load either; each refusal names the file.
TEST(PresetStore, ASaveNeverWritesOverAFileDamagedSinceTheLastLoad) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Old", {}}});
  const std::vector<uint8_t> junk = {'t', 'h', 'r', 'e', 'e'};
  PresetRig::writeFileBytes(PresetRig::itemPath(), junk);
  EXPECT_EQ(m->saveBanks(), nullptr);
  EXPECT_EQ(m->saveBanks(), nullptr);
  EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-save", "error-bank-save"}));
  for (const std::string& message : PresetRig::errorMessages())
    EXPECT_NE(message.find("'" + PresetRig::itemPath() + "'"), std::string::npos) << message;
  EXPECT_EQ(PresetRig::readFileBytes(PresetRig::itemPath()), junk);
  EXPECT_FALSE(std::filesystem::exists(PresetRig::itemPath() + "-damaged"));
  std::filesystem::remove(PresetRig::itemPath());
  EXPECT_EQ(m->saveBanks(), nullptr);
  EXPECT_EQ(storedPayload(), test::bankListPayload({{"Old", {}}}));
}

// The fullest list the window writes reads back: a bank of the most presets a bank
// holds, each of 24 entries as real presets are, beside another bank, loads without a
// report and a change stores it (never moved aside). A preset more than a bank may hold is
// refused by the save with the bound in its message, and the stored list stays.
TEST(PresetStore, TheFullestBankReadsBackAndOneMoreIsRefused) {
  CAudioPresetBankList list;
  auto* full = poolNew<CAudioPresetBank>();
  full->name = CString("Full");
  for (uint32_t i = 0; i < kMaxBankPresets; ++i) {
    CAudioPreset* p = full->addPreset();
    p->name = CString(("reg:P" + std::to_string(i)).c_str());
    for (int e = 0; e < 24; ++e) {
      CByteBuffer value;
      value.resize(110);
      std::memset(value.data(), e, 110);
      p->values.findOrInsert(CString(("param-" + std::to_string(e)).c_str()))->value = value;
    }
  }
  list.banks.add(full);
  CWriteSeqBuffer out;
  ASSERT_EQ(list.save(out), nullptr);
  CByteBuffer payload;
  out.copyTo(payload);
  ASSERT_GT(payload.size(), kMaxBankPresets * 2700u);
  PresetRig r;
  PresetRig::writeItem(test::bytesOf(payload));
  CPresetManager* m = r.open("pm");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PresetRig::errorsRun(), Rows{});
  ASSERT_EQ(m->userBanks().count(), 1);
  EXPECT_EQ(m->userBanks()[0]->count(), int32_t(kMaxBankPresets));
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{});
  EXPECT_EQ(bankNames(m), (Rows{"Full", "Bank"}));
  EXPECT_FALSE(std::filesystem::exists(PresetRig::itemPath() + "-damaged"));
  const std::vector<uint8_t> stored = storedPayload();
  EXPECT_GT(stored.size(), payload.size());

  // One preset past the bound: the save is refused, the list on disk stays.
  m->userBanks()[0]->addPreset()->name = CString("reg:one more");
  EXPECT_EQ(m->saveBanks(), nullptr);
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-bank-save"});
  EXPECT_EQ(PresetRig::errorMessages(),
            std::vector<std::string>{
                "File write error.\nThe bank 'Full' cannot be stored: A bank holds too many presets "
                "(8193, at most 8192)."});
  EXPECT_EQ(storedPayload(), stored);
}

TEST(PresetStore, AFailedWriteIsShownAndTheEditStays) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Old", {"reg:o"}}});
  const std::vector<uint8_t> before = PresetRig::readFileBytes(PresetRig::itemPath());
  CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
  EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
  r.selectBank(m, 2);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "preset-set-default"), "");
  CAppData::s_beforeReplace = nullptr;
  EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-save", "error-bank-save"}));
  EXPECT_EQ(PresetRig::readFileBytes(PresetRig::itemPath()), before);
  EXPECT_EQ(bankNames(m), (Rows{"Old", "Bank"}));
  // The next write stores the edit too.
  EXPECT_EQ(PresetRig::command(m, "bank-add"), "");
  EXPECT_EQ(storedPayload(), test::bankListPayload({{"Old", {"reg:o"}}, {"Bank", {}}, {"Bank", {}}}));
}

// A save that fails names what failed (the user banks, the preset made the default, the
// bank or preset saved as a file) and why in words, after the command's own message: a
// write stopped before the rename, a folder that is not there, a folder made read-only,
// a name that would leave the chosen folder.
TEST(PresetStore, AFailedSaveNamesItsItemAndWhy) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"Old", {"reg:o"}}});
  const std::string missing = r.folder + "missing/";
  const std::string locked = r.folder + "locked/";
  std::filesystem::create_directory(locked);
  const std::string item = PresetRig::itemPath();
  const std::string defaultItem = PresetRig::itemPath("default-preset");
  const std::string storeFolder = item.substr(0, item.rfind('/'));
  enum class EStop { kNone, kStore, kFiles, kStoreFolder, kLocked };
  const struct {
    const char* what;
    const char* event;
    test::CAttrPairs data;
    EStop stop;
    std::string error, message;
  } cases[] = {
      {"stored list stopped", "bank-add", {}, EStop::kStore, "error-bank-save",
       "File write error.\nThe user banks cannot be stored: Unable to replace file '" + item +
           "': Operation canceled."},
      {"stored list in a read-only folder", "bank-add", {}, EStop::kStoreFolder, "error-bank-save",
       "File write error.\nThe user banks cannot be stored: Unable to replace file '" + item +
           "': Permission denied."},
      {"default preset stopped", "preset-set-default", {}, EStop::kStore, "error-bank-save",
       "File write error.\nThe preset 'o' cannot be stored as the default preset: Unable to "
       "replace file '" + defaultItem + "': Operation canceled."},
      {"bank file in a missing folder", "perform-bank-save", {{"filename", "b.cbf"}, {"path", missing}},
       EStop::kNone, "error-bank-save",
       "File write error.\nThe bank 'Old' cannot be saved: Unable to replace file '" + missing +
           "b.cbf': No such file or directory."},
      {"preset file in a missing folder", "perform-preset-save", {{"filename", "p.cpf"}, {"path", missing}},
       EStop::kNone, "error-preset-save",
       "File write error.\nThe preset 'o' cannot be saved: Unable to replace file '" + missing +
           "p.cpf': No such file or directory."},
      {"bank file stopped", "perform-bank-save", {{"filename", "b.cbf"}, {"path", r.folder}},
       EStop::kFiles, "error-bank-save",
       "File write error.\nThe bank 'Old' cannot be saved: Unable to replace file '" + r.folder +
           "b.cbf': Operation canceled."},
      {"preset file in a read-only folder", "perform-preset-save", {{"filename", "p.cpf"}, {"path", locked}},
       EStop::kLocked, "error-preset-save",
       "File write error.\nThe preset 'o' cannot be saved: Unable to replace file '" + locked +
           "p.cpf': Permission denied."},
      {"bank file named out of its folder", "perform-bank-save", {{"filename", "../b.cbf"}, {"path", r.folder}},
       EStop::kNone, "error-bank-save",
       "File write error.\nThe bank 'Old' cannot be saved: the name '../b.cbf' in '" + r.folder +
           "' is not a file in the chosen folder."},
      {"preset file named out of its folder", "perform-preset-save", {{"filename", ".."}, {"path", r.folder}},
       EStop::kNone, "error-preset-save",
       "File write error.\nThe preset 'o' cannot be saved: the name '..' in '" + r.folder +
           "' is not a file in the chosen folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r.selectBank(m, 2);
    r.selectPreset(m, 0);
    PresetRig::errorsRun().clear();
    PresetRig::errorMessages().clear();
    if (c.stop == EStop::kStore) CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
    if (c.stop == EStop::kFiles) g_taggedFileBeforeReplace = [](const CString&, const CString&) { return false; };
    {
      std::unique_ptr<test::CReadOnlyFolder> readOnly;
      if (c.stop == EStop::kStoreFolder) readOnly = std::make_unique<test::CReadOnlyFolder>(storeFolder);
      if (c.stop == EStop::kLocked) readOnly = std::make_unique<test::CReadOnlyFolder>(locked);
      EXPECT_EQ(PresetRig::command(m, c.event, c.data), "");
    }
    CAppData::s_beforeReplace = nullptr;
    g_taggedFileBeforeReplace = nullptr;
    EXPECT_EQ(PresetRig::errorsRun(), Rows{c.error});
    EXPECT_EQ(PresetRig::errorMessages(), Rows{c.message});
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_FALSE(std::filesystem::exists(locked + "p.cpf"));
}

// Once a preset is past its bound (renamed longer at the bound), every save is refused
// naming that preset and its bank, also a change of another bank; the edits stay in the
// window and the stored list as it was.
TEST(PresetStore, APresetPastItsBoundIsNamedByEverySave) {
  constexpr uint32_t kPresetMost = 16u << 20;
  CAudioPresetBankList list;
  auto* at = poolNew<CAudioPresetBank>();
  at->name = CString("At its bound");
  fillSizedPreset(*at->addPreset(), kPresetMost);
  list.banks.add(at);
  auto* other = poolNew<CAudioPresetBank>();
  other->name = CString("Other");
  list.banks.add(other);
  ASSERT_EQ(CAudioPresetBankList::checkBounds(list.banks), nullptr);
  PresetRig r;
  CPresetManager* m = openWithList(r, list);
  ASSERT_NE(m, nullptr);
  const std::vector<uint8_t> before = storedPayload();
  r.selectBank(m, 2);
  m->presetList()->getWrapper()->setParagraphText(0, CString("p longer"));
  EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "0"}}), "");
  r.selectBank(m, 3);
  EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
  const std::string refused = "File write error.\nThe preset 'p longer' of the bank 'At its bound' cannot "
                              "be stored: A preset takes too many bytes (" +
                              std::to_string(kPresetMost + 7) + ", at most " + std::to_string(kPresetMost) + ").";
  EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-save", "error-bank-save"}));
  EXPECT_EQ(PresetRig::errorMessages(), (Rows{refused, refused}));
  EXPECT_EQ(bankNames(m), Rows{"At its bound"});
  EXPECT_EQ(storedPayload(), before);
}

// A store that failed to write answers what its file holds: the user banks and the default
// preset read from the store's cache (as the other windows, the quick preset selector and
// the plug-in read them) are the stored ones, while the edit stays in the window.
TEST(PresetStore, AFailedStoreIsReadBackAsWhatTheFileHolds) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only folder" : "stopped before the rename");
    PresetRig r;
    CPresetManager* m = openWith(r, {{"Old", {"reg:o", "reg:p"}}});
    ASSERT_NE(m, nullptr);
    r.selectBank(m, 2);
    r.selectPreset(m, 0);
    EXPECT_EQ(PresetRig::command(m, "preset-set-default"), "");
    const std::vector<uint8_t> banksOnDisk = storedPayload();
    CByteBuffer defaultOnDisk;
    CAppData::local()->readChecked(CString("default-preset"), defaultOnDisk, kPresetTag);
    ASSERT_GT(defaultOnDisk.size(), 0u);
    // The store has cached both as written; then a rename and a new default fail.
    const std::string item = PresetRig::itemPath();
    {
      std::unique_ptr<test::CReadOnlyFolder> locked;
      if (readOnly)
        locked = std::make_unique<test::CReadOnlyFolder>(item.substr(0, item.rfind('/')));
      else
        CAppData::s_beforeReplace = [](const CString&, const CString&) { return false; };
      m->presetList()->getWrapper()->setParagraphText(1, CString("renamed"));
      EXPECT_EQ(PresetRig::command(m, "preset-rename", {{"paragraph-index", "1"}}), "");
      r.selectPreset(m, 1);
      EXPECT_EQ(PresetRig::command(m, "preset-set-default"), "");
      CAppData::s_beforeReplace = nullptr;
    }
    EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-save", "error-bank-save"}));
    EXPECT_EQ(PresetRig::banks(m)[0].second, (Rows{"reg:o", "reg:renamed"}));
    CByteBuffer cached;
    CAppData::local()->read(CString(PresetRig::kItem), cached, kBankListTag, false);
    EXPECT_EQ(test::bytesOf(cached), banksOnDisk);
    EXPECT_EQ(storedPayload(), banksOnDisk);
    CAppData::local()->read(CString("default-preset"), cached, kPresetTag, false);
    EXPECT_EQ(test::bytesOf(cached), test::bytesOf(defaultOnDisk));
    // Another window shows what is stored.
    CPresetManager* second = r.open("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PresetRig::banks(second)[0].second, (Rows{"reg:o", "reg:p"}));
  }
}

// A preset that would take a user bank past the bytes its block holds is refused before it
// is added, the limit named; the bank and the stored list stay as they were.
TEST(PresetStore, APresetPastItsBanksBytesIsRefusedBeforeItIsAdded) {
  constexpr uint32_t kBankMost = 32u << 20;
  // "Big" at its bound: 11 bytes of name and count, a preset of 16 MiB and the rest.
  CAudioPresetBankList list;
  auto* big = poolNew<CAudioPresetBank>();
  big->name = CString("Big");
  for (uint32_t bytes : {16u << 20, kBankMost - 11 - (16u << 20)}) fillSizedPreset(*big->addPreset(), bytes);
  list.banks.add(big);
  ASSERT_EQ(big->checkBounds(), nullptr);
  PresetRig r;
  CPresetManager* m = openWithList(r, list);
  ASSERT_NE(m, nullptr);
  const std::vector<uint8_t> stored = storedPayload();
  const CAudioPreset loaded = test::makePreset("reg:Loaded", {{"gain", 3}});
  ASSERT_EQ(loaded.saveFile(CString((r.folder + "p.cpf").c_str())), nullptr);
  CWriteSeqBuffer presetOut;
  ASSERT_EQ(loaded.save(presetOut), nullptr);
  r.selectBank(m, 2);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", {{"filename", "p.cpf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-preset-load"});
  EXPECT_EQ(PresetRig::errorMessages(),
            Rows{"Unsupported file or file read error.\nThe preset 'Loaded' cannot be added to the bank "
                 "'Big': A bank takes too many bytes (" +
                 std::to_string(uint64_t(kBankMost) + presetOut.getSize()) + ", at most " +
                 std::to_string(kBankMost) + ")."});
  EXPECT_EQ(m->userBanks()[0]->count(), 2);
  EXPECT_EQ(storedPayload(), stored);
}

TEST(PresetStore, TwoManagersAndAnOutsideWriterKeepEveryBank) {
  PresetRig r;
  CPresetManager* a = openWith(r, {{"Start", {}}}, "a");
  CPresetManager* b = r.open("b");
  ASSERT_NE(b, nullptr);
  // a adds; b runs a command before it heard of it: it reloads instead.
  EXPECT_EQ(PresetRig::command(a, "bank-add", {}), "");
  EXPECT_EQ(PresetRig::command(b, "bank-add", {}), "");
  EXPECT_EQ(bankNames(b), (Rows{"Start", "Bank"}));
  EXPECT_EQ(PresetRig::command(b, "bank-add", {}), "");
  PresetRig::runPending();
  EXPECT_EQ(bankNames(a), (Rows{"Start", "Bank", "Bank"}));
  // Another process writes the file; no notice reaches this one.
  PresetRig::writeFileBytes(PresetRig::itemPath(),
                            test::itemFileBytes(test::bankListPayload({{"Start", {}}, {"Theirs", {}}})));
  r.selectBank(a, 2);
  EXPECT_EQ(PresetRig::command(a, "bank-delete"), "");
  EXPECT_EQ(bankNames(a), (Rows{"Start", "Theirs"}));
  // A bank deleted in one window disappears from the other.
  r.selectBank(a, 3);
  EXPECT_EQ(PresetRig::command(a, "bank-delete"), "");
  PresetRig::runPending();
  EXPECT_EQ(bankNames(b), (Rows{"Start"}));
  EXPECT_EQ(PresetRig::bankRows(b), (Rows{"Session Bank", "Factory ROM", "Start"}));
}

TEST(PresetStore, ProposedFileNames) {
  const struct {
    std::string prefix, text, extension, expected;
  } cases[] = {
      {"Surgewinder_", "a/b?c", "cbf", "Surgewinder_a/b?c"},  // the dialog cleans these
      {"", "..hidden", "cpf", "hidden"},
      {"", "tab\there\x7f", "cpf", "tab here "},
      {"", std::string(300, 'x'), "cbf", std::string(251, 'x')},
      // Cut before a two-byte character that would not fit whole.
      {"", std::string(250, 'x') + "\xC3\xA9" + "y", "cbf", std::string(250, 'x')},
      {"", std::string(249, 'x') + "\xC3\xA9" + "y", "cbf", std::string(249, 'x') + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    CString prefix, text;
    prefix.setUTF8(c.prefix.c_str());
    text.setUTF8(c.text.c_str());
    EXPECT_EQ(test::str(CPresetManager::proposeFileName(prefix, text, CString(c.extension.c_str()))),
              c.expected)
        << c.text;
  }
  // Through the dialog: the dialog's own cleaning, the extension apart.
  PresetRig r;
  CPresetManager* m = openWith(r, {{"a/b?c", {}}});
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "bank-save"), "");
  PresetRig::turns();
  ASSERT_EQ(NSSavePanel::standInRequests().size(), 1u);
  EXPECT_EQ(NSSavePanel::standInRequests()[0].name, "Surgewinder_a b c");
  EXPECT_EQ(NSSavePanel::standInRequests()[0].types, (std::vector<std::string>{"cbf"}));
  EXPECT_EQ(NSSavePanel::standInRequests()[0].mode, 1);
}

TEST(PresetStore, ChosenNamesThatLeaveTheFolderAreRefused) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  r.selectBank(m, 2);
  const struct {
    const char* filename;
    std::string path;
    bool refused;
  } cases[] = {
      {"", r.folder, false},  // a cancelled dialog
      {"../up.cbf", r.folder, true}, {"a/b.cbf", r.folder, true}, {".", r.folder, true},
      {"..", r.folder, true},        {"x\n.cbf", r.folder, true}, {"ok.cbf", "relative/", true},
      {"ok.cbf", "", true},          {"ok.cbf", r.folder, false},
  };
  for (const char* event : {"perform-bank-save", "perform-bank-load", "perform-preset-save",
                            "perform-preset-load"}) {
    for (const auto& c : cases) {
      PresetRig::errorsRun().clear();
      EXPECT_EQ(PresetRig::command(m, event, {{"filename", c.filename}, {"path", c.path}}), "");
      const bool load = std::string(event).find("load") != std::string::npos;
      const bool bank = std::string(event).find("bank") != std::string::npos;
      const std::string error = std::string("error-") + (bank ? "bank-" : "preset-") + (load ? "load" : "save");
      // A good name is written (save) or fails to read as the wrong kind of file (load).
      const bool expectError = c.refused || (load && *c.filename);
      EXPECT_EQ(PresetRig::errorsRun(), expectError ? Rows{error} : Rows{}) << event << " " << c.filename;
    }
    std::filesystem::remove(r.folder + "ok.cbf");
  }
  EXPECT_FALSE(std::filesystem::exists(r.folder + "../up.cbf"));
}

TEST(PresetStore, BankFiles) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}, {"B", {}}, {"C", {}}});
  // Saved through the dialog and its answer.
  r.selectBank(m, 2);
  PresetRig::answerDialog(r.folder + "mine.cbf");
  EXPECT_EQ(PresetRig::command(m, "bank-save"), "");
  PresetRig::turns();
  CAudioPresetBank saved;
  ASSERT_EQ(saved.loadFile(CString((r.folder + "mine.cbf").c_str()), true), nullptr);
  EXPECT_EQ(test::str(saved.name), "A");
  ASSERT_EQ(saved.count(), 1);

  // Loaded below the selected user bank, or first from a registry row.
  const struct {
    int32_t row;
    std::vector<std::string> names;
    int32_t selected;
  } cases[] = {{3, {"A", "B", "A", "C"}, 4}, {1, {"A", "A", "B", "A", "C"}, 2}};
  for (const auto& c : cases) {
    r.selectBank(m, c.row);
    PresetRig::answerDialog(r.folder + "mine.cbf");
    EXPECT_EQ(PresetRig::command(m, "bank-load"), "");
    PresetRig::turns();
    EXPECT_EQ(bankNames(m), c.names);
    EXPECT_EQ(m->selectedBankRow(), c.selected);
  }
  EXPECT_TRUE(PresetRig::errorsRun().empty());

  // Another product's presets: refused, unless its id is the accepted one (converted).
  CAudioPresetBank foreign;
  test::fillBank(foreign, "Theirs", {"other:x", "other:y:z"});
  ASSERT_EQ(foreign.saveFile(CString((r.folder + "theirs.cbf").c_str())), nullptr);
  const size_t count = PresetRig::banks(m).size();
  EXPECT_EQ(PresetRig::command(m, "perform-bank-load", {{"filename", "theirs.cbf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-bank-load"});
  EXPECT_EQ(PresetRig::banks(m).size(), count);
  m->setAttr(CString("preset-id-compat"), CString("other"), true);
  r.selectBank(m, 1);
  EXPECT_EQ(PresetRig::command(m, "perform-bank-load", {{"filename", "theirs.cbf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::banks(m)[0], (std::pair<std::string, std::vector<std::string>>{"Theirs", {"reg:x", "reg:y:z"}}));

  // A registry bank is asked for and written when it arrives.
  r.selectBank(m, 1);
  r.audio->seen.clear();
  EXPECT_EQ(PresetRig::command(m, "perform-bank-save", {{"filename", "factory.cbf"}, {"path", r.folder}}), "");
  ASSERT_EQ(r.sent("request-bank").size(), 1u);
  test::Fields q(r.sent("request-bank")[0]);
  EXPECT_EQ(q.u32(), m->listenId());
  const uint32_t tag = q.u32();
  EXPECT_EQ(q.u32(), 1u);
  EXPECT_FALSE(std::filesystem::exists(r.folder + "factory.cbf"));
  CAudioPresetBank factory;
  test::fillBank(factory, "Factory", {"reg:F0"});
  r.answerBank(m, tag, factory);
  CAudioPresetBank written;
  ASSERT_EQ(written.loadFile(CString((r.folder + "factory.cbf").c_str()), true), nullptr);
  EXPECT_EQ(test::str(written.name), "Factory");
}

TEST(PresetStore, PresetFiles) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a", "reg:b"}}, {"Empty", {}}});
  ASSERT_EQ(test::makePreset("reg:Loaded", {{"gain", 3}}).saveFile(CString((r.folder + "p.cpf").c_str())), nullptr);
  const test::CAttrPairs file = {{"filename", "p.cpf"}, {"path", r.folder}};
  // Into the empty bank: preset 0; below the selected preset otherwise.
  r.selectBank(m, 3);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", file), "");
  r.selectBank(m, 2);
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", file), "");
  EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a", "reg:Loaded", "reg:b"}}, {"Empty", {"reg:Loaded"}}}));
  EXPECT_EQ(m->selectedPresetRow(), 1);
  // Factory ROM: nothing; Session Bank: the audio side applies it.
  r.selectBank(m, 1);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", file), "");
  EXPECT_TRUE(r.sent("activate-preset").empty());
  r.selectBank(m, 0);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", file), "");
  ASSERT_EQ(r.sent("activate-preset").size(), 1u);
  EXPECT_TRUE(PresetRig::errorsRun().empty());
  // Another product's preset.
  ASSERT_EQ(test::makePreset("other:X").saveFile(CString((r.folder + "o.cpf").c_str())), nullptr);
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", {{"filename", "o.cpf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-preset-load"});

  // A factory preset goes to a file when it arrives.
  r.selectBank(m, 1);
  r.selectPreset(m, 0);
  r.audio->seen.clear();
  EXPECT_EQ(PresetRig::command(m, "perform-preset-save", {{"filename", "f.cpf"}, {"path", r.folder}}), "");
  ASSERT_EQ(r.sent("request-preset").size(), 1u);
  test::Fields q(r.sent("request-preset")[0]);
  q.u32();
  const uint32_t tag = q.u32();
  EXPECT_EQ(q.u32(), 1u);
  EXPECT_FALSE(std::filesystem::exists(r.folder + "f.cpf"));
  r.answerPreset(m, tag, test::makePreset("reg:F0"));
  CAudioPreset written;
  ASSERT_EQ(written.loadFile(CString((r.folder + "f.cpf").c_str()), true), nullptr);
  EXPECT_EQ(test::str(written.name), "reg:F0");

  // The audio side out of reach: a preset for the Session Bank is refused.
  PresetRig::errorsRun().clear();
  r.selectBank(m, 0);
  r.connector->disconnect();
  EXPECT_EQ(PresetRig::command(m, "perform-preset-load", file), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-preset-type"});
}

// A load that fails names the file (and the preset or bank it would have added) and why,
// after the command's own message: a file that is not there, one of another kind, a
// preset of another product, a name that would leave the chosen folder, a preset the
// audio side refuses.
TEST(PresetStore, AFailedLoadNamesItsFileAndWhy) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  CAudioPresetBank foreign;
  test::fillBank(foreign, "Theirs", {"reg:mine", "other:x"});
  ASSERT_EQ(foreign.saveFile(CString((r.folder + "theirs.cbf").c_str())), nullptr);
  ASSERT_EQ(test::makePreset("other:X").saveFile(CString((r.folder + "o.cpf").c_str())), nullptr);
  ASSERT_EQ(test::makePreset("reg:Loaded").saveFile(CString((r.folder + "p.cpf").c_str())), nullptr);
  PresetRig::writeFileBytes(r.folder + "junk.cbf", {'j', 'u', 'n', 'k'});
  const std::string load = "Unsupported file or file read error.\n";
  const struct {
    const char* what;
    const char* event;
    const char* file;
    int32_t bankRow;
    std::string error, message;
  } cases[] = {
      {"bank file not there", "perform-bank-load", "none.cbf", 2, "error-bank-load",
       load + "The bank file '" + r.folder + "none.cbf' cannot be loaded: it cannot be opened: it is not there, or it may not be read."},
      {"no bank file", "perform-bank-load", "junk.cbf", 2, "error-bank-load",
       load + "The bank file '" + r.folder + "junk.cbf' cannot be loaded: it is not a bank file (it begins with \"junk\")."},
      {"another product's bank", "perform-bank-load", "theirs.cbf", 2, "error-bank-load",
       load + "The bank file '" + r.folder + "theirs.cbf' cannot be loaded: its preset 'x' was made by another product."},
      {"bank file named out of its folder", "perform-bank-load", "../x.cbf", 2, "error-bank-load",
       load + "No bank file can be loaded: the name '../x.cbf' in '" + r.folder + "' is not a file in the chosen folder."},
      {"preset file not there", "perform-preset-load", "none.cpf", 2, "error-preset-load",
       load + "The preset file '" + r.folder + "none.cpf' cannot be loaded: it cannot be opened: it is not there, or it may not be read."},
      {"another product's preset", "perform-preset-load", "o.cpf", 2, "error-preset-load",
       load + "The preset file '" + r.folder + "o.cpf' cannot be loaded: its preset 'X' was made by another product."},
      {"preset file named out of its folder", "perform-preset-load", "a/b.cpf", 2, "error-preset-load",
       load + "No preset file can be loaded: the name 'a/b.cpf' in '" + r.folder + "' is not a file in the chosen folder."},
      {"a preset the audio side refuses", "perform-preset-load", "p.cpf", 0, "error-preset-type",
       "Unsupported preset type.\nThe preset 'Loaded' of '" + r.folder + "p.cpf' was refused by the effect."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PresetRig::errorsRun().clear();
    PresetRig::errorMessages().clear();
    r.selectBank(m, c.bankRow);
    if (c.error == "error-preset-type") r.connector->disconnect();
    EXPECT_EQ(PresetRig::command(m, c.event, {{"filename", c.file}, {"path", r.folder}}), "");
    EXPECT_EQ(PresetRig::errorsRun(), Rows{c.error});
    ASSERT_EQ(PresetRig::errorMessages().size(), 1u);
    EXPECT_EQ(PresetRig::errorMessages()[0], c.message);
  }
  EXPECT_EQ(bankNames(m), Rows{"A"});
}

// A file of another kind, as its first bytes tell, is named in words: a cross table of
// both loads and the heads a file may begin with (none, one to three bytes, each kind's
// tag, text, text padded with spaces, bytes that are no text, and seeded random heads).
// Text is what the head reads as when its bytes are letters, digits, signs or inner
// spaces; the message never shows the reader's numbers.
TEST(PresetStore, AFileOfAnotherKindIsNamedInWords) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  const std::string load = "Unsupported file or file read error.\n";
  std::vector<std::vector<uint8_t>> heads = {{}, {'a'}, {'a', 'b'}, {'a', 'b', 'n'}, {'a', 'b', 'n', 'k', 1, 2},
                                             {'a', 'p', 'r', 's', 1, 2}, {'n', 'o', 't', ' ', 'a'},
                                             {'R', 'I', 'F', 'F', 0, 0}, {'I', 'D', '3', 3, 0},
                                             {'%', 'P', 'D', 'F', '-'}, {' ', ' ', ' ', ' ', 'x'},
                                             {'a', ' ', 'b', ' '}, {0x89, 'P', 'N', 'G'}, {0, 0, 0, 0, 0},
                                             {'x', 'y', 0x7F, 'z'}};
  uint32_t seed = 95;
  for (int i = 0; i < 24; ++i) {
    std::vector<uint8_t> h;
    for (int b = 0; b < 6; ++b) {
      seed = seed * 1664525u + 1013904223u;
      h.push_back(uint8_t(seed >> 24));
    }
    heads.push_back(h);
  }
  for (const bool bank : {true, false}) {
    const std::string kind = bank ? "bank file" : "preset file", other = bank ? "preset file" : "bank file";
    const std::string own = bank ? "abnk" : "aprs", theirs = bank ? "aprs" : "abnk";
    const std::string file = bank ? "head.cbf" : "head.cpf";
    for (const std::vector<uint8_t>& head : heads) {
      const std::string raw(head.begin(), head.begin() + long(std::min<size_t>(4, head.size())));
      SCOPED_TRACE(kind + " beginning with bytes of \"" + raw + "\"");
      std::string why;
      if (head.empty()) {
        why = "it is empty.";
      } else if (head.size() < 4) {
        why = "it is too short to be a " + kind + ".";
      } else if (raw == own) {
        why = "it is a " + kind + ", but damaged or cut short.";
      } else if (raw == theirs) {
        why = "it is a " + other + ", not a " + kind + ".";
      } else {
        const std::string trimmed = raw.substr(0, raw.find_last_not_of(' ') + 1);
        bool text = !trimmed.empty() && trimmed[0] != ' ';
        for (char c : trimmed) text = text && c >= ' ' && c < 0x7F;
        why = text ? "it is not a " + kind + " (it begins with \"" + trimmed + "\")." : "it is not a " + kind + ".";
      }
      PresetRig::writeFileBytes(r.folder + file, head);
      PresetRig::errorsRun().clear();
      PresetRig::errorMessages().clear();
      r.selectBank(m, 2);
      EXPECT_EQ(PresetRig::command(m, bank ? "perform-bank-load" : "perform-preset-load", {{"filename", file}, {"path", r.folder}}), "");
      ASSERT_EQ(PresetRig::errorMessages().size(), 1u);
      EXPECT_EQ(PresetRig::errorMessages()[0],
                load + "The " + kind + " '" + r.folder + file + "' cannot be loaded: " + why);
    }
    // A folder chosen as the file, empty or not: it reads as nothing, and is named for what it is.
    for (const bool full : {false, true}) {
      const std::string folder = std::string(full ? "full" : "empty") + (bank ? ".cbf" : ".cpf");
      SCOPED_TRACE("a" + std::string(full ? " " : "n empty ") + "folder as a " + kind);
      ASSERT_TRUE(std::filesystem::create_directory(r.folder + folder));
      if (full) PresetRig::writeFileBytes(r.folder + folder + "/inside", {'a', 'b', 'n', 'k'});
      PresetRig::errorMessages().clear();
      r.selectBank(m, 2);
      EXPECT_EQ(PresetRig::command(m, bank ? "perform-bank-load" : "perform-preset-load", {{"filename", folder}, {"path", r.folder}}), "");
      ASSERT_EQ(PresetRig::errorMessages().size(), 1u);
      EXPECT_EQ(PresetRig::errorMessages()[0], load + "The " + kind + " '" + r.folder + folder +
                                                   "' cannot be loaded: it is a folder, not a " + kind + ".");
    }
  }
  EXPECT_EQ(bankNames(m), Rows{"A"});
}

// Files cut anywhere, and writes stopped between the temporary file and the rename: the
// banks and the old file stay, and the message shows.
TEST(PresetStore, DamagedFilesAndStoppedWrites) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  CAudioPresetBank bank;
  test::fillBank(bank, "Good", {"reg:x", "reg:y"});
  ASSERT_EQ(bank.saveFile(CString((r.folder + "good.cbf").c_str())), nullptr);
  ASSERT_EQ(test::makePreset("reg:p", {{"gain", 1}}).saveFile(CString((r.folder + "good.cpf").c_str())), nullptr);
  r.selectBank(m, 2);
  for (const char* kind : {"cbf", "cpf"}) {
    const bool isBank = std::string(kind) == "cbf";
    const std::vector<uint8_t> whole = PresetRig::readFileBytes(r.folder + "good." + kind);
    for (size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(std::string(kind) + " cut at " + std::to_string(n));
      PresetRig::writeFileBytes(r.folder + "cut." + kind, std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
      PresetRig::errorsRun().clear();
      PresetRig::errorMessages().clear();
      r.selectBank(m, 2);
      r.selectPreset(m, 0);
      EXPECT_EQ(PresetRig::command(m, isBank ? "perform-bank-load" : "perform-preset-load",
                                   {{"filename", std::string("cut.") + kind}, {"path", r.folder}}),
                "");
      // Either refused with the message, or (a cut in the block's trailer only) read whole.
      if (PresetRig::errorsRun().empty()) {
        const auto banks = PresetRig::banks(m);
        if (isBank) {
          EXPECT_EQ(banks[1], (std::pair<std::string, std::vector<std::string>>{"Good", {"reg:x", "reg:y"}}));
          r.selectBank(m, 3);
          EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
        } else {
          EXPECT_EQ(banks[0].second, (Rows{"reg:a", "reg:p"}));
          r.selectPreset(m, 1);
          EXPECT_EQ(PresetRig::command(m, "preset-delete"), "");
        }
        EXPECT_GE(n, whole.size() - 8);
      } else {
        EXPECT_EQ(PresetRig::errorsRun(), Rows{isBank ? "error-bank-load" : "error-preset-load"});
        // Why, in words: no number of the reader's.
        ASSERT_EQ(PresetRig::errorMessages().size(), 1u);
        const std::string& shown = PresetRig::errorMessages()[0];
        const size_t why = shown.find("cannot be loaded: ");
        ASSERT_NE(why, std::string::npos) << shown;
        EXPECT_EQ(shown.find_first_of("0123456789", why), std::string::npos) << shown;
      }
      EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a"}}}));
    }
  }

  g_taggedFileBeforeReplace = [](const CString&, const CString&) { return false; };
  PresetRig::errorsRun().clear();
  r.selectPreset(m, 0);
  EXPECT_EQ(PresetRig::command(m, "perform-bank-save", {{"filename", "good.cbf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::command(m, "perform-preset-save", {{"filename", "good.cpf"}, {"path", r.folder}}), "");
  g_taggedFileBeforeReplace = nullptr;
  EXPECT_EQ(PresetRig::errorsRun(), (Rows{"error-bank-save", "error-preset-save"}));
  CAudioPresetBank still;
  ASSERT_EQ(still.loadFile(CString((r.folder + "good.cbf").c_str()), true), nullptr);
  EXPECT_EQ(test::str(still.name), "Good");
  CAudioPreset stillPreset;
  ASSERT_EQ(stillPreset.loadFile(CString((r.folder + "good.cpf").c_str()), true), nullptr);
  EXPECT_EQ(test::str(stillPreset.name), "reg:p");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(r.folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 4);
}

// The dialog's answer as the manager meets it, the name given in UTF-8 as the system
// hands it over.
std::string answerWith(CPresetManager* m, const char* event, const std::string& fileName, const std::string& folder) {
  CAttrMap data;
  CString name;
  name.setUTF8(fileName.c_str());
  data.findOrInsert(CString("filename"))->value.setFromString(name);
  data.findOrInsert(CString("path"))->value.setFromString(CString(folder.c_str()));
  CError* e = m->runEvent(CString(event), data);
  std::string text = e ? test::str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A name written is a name that reads back: a preset or bank file saved under a name that
// holds a backslash or other characters a file name may hold is listed under that very
// name (one file, no folder) and opened by it. A slash would leave the folder: refused.
TEST(PresetStore, ANameWrittenIsANameThatReadsBack) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  const struct {
    std::string name;
    bool refused;
  } cases[] = {
      {"back\\slash", false},   {"\\", false},           {"a\\b\\c", false},
      {"\\lead and trail\\", false}, {"q\"uote*star?", false}, {"p|ipe<lt>gt", false},
      {"c:olon;semi", false},   {"  spaced  ", false},    {"%1 %s \\n", false},
      {"-dash", false},         {"caf\xc3\xa9 \xe2\x99\xaa", false}, {"dot.ted", false},
      {"a/b", true},            {"/", true},
  };
  for (const auto& c : cases) {
    for (const bool bank : {false, true}) {
      const std::string fileName = c.name + (bank ? ".cbf" : ".cpf");
      SCOPED_TRACE(fileName);
      PresetRig::errorsRun().clear();
      r.selectBank(m, 2);
      r.selectPreset(m, 0);
      EXPECT_EQ(answerWith(m, bank ? "perform-bank-save" : "perform-preset-save", fileName, r.folder), "");
      const std::string saveError = bank ? "error-bank-save" : "error-preset-save";
      EXPECT_EQ(PresetRig::errorsRun(), c.refused ? Rows{saveError} : Rows{});
      const std::vector<std::string> listed = namesIn(r.folder);
      if (c.refused) {
        EXPECT_TRUE(listed.empty());
        continue;
      }
      ASSERT_EQ(listed, Rows{fileName});
      EXPECT_EQ(answerWith(m, bank ? "perform-bank-load" : "perform-preset-load", listed[0], r.folder), "");
      EXPECT_EQ(PresetRig::errorsRun(), Rows{});
      if (bank) {
        EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a"}}, {"A", {"reg:a"}}}));
        r.selectBank(m, 3);
        EXPECT_EQ(PresetRig::command(m, "bank-delete"), "");
      } else {
        EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a", "reg:a"}}}));
        r.selectPreset(m, 1);
        EXPECT_EQ(PresetRig::command(m, "preset-delete"), "");
      }
      EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a"}}}));
      std::filesystem::remove(r.folder + fileName);
    }
  }
}

// A file that an earlier version wrote under a name with a backslash went into a folder
// (the backslash read as a separator); that name still opens it.
TEST(PresetStore, AFileEarlierVersionsWroteUnderABackslashStillOpens) {
  PresetRig r;
  CPresetManager* m = openWith(r, {{"A", {"reg:a"}}});
  std::filesystem::create_directory(r.folder + "my");
  ASSERT_EQ(test::makePreset("reg:Old").saveFile(CString((r.folder + "my/old.cpf").c_str())), nullptr);
  r.selectBank(m, 2);
  r.selectPreset(m, 0);
  EXPECT_EQ(answerWith(m, "perform-preset-load", "my\\old.cpf", r.folder), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{});
  EXPECT_EQ(PresetRig::banks(m), (Banks{{"A", {"reg:a", "reg:Old"}}}));
}

}  // namespace preset_store_test
}  // namespace zun
