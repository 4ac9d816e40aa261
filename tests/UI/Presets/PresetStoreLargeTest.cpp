// The preset manager near the bytes a list of banks may take: a bank file that would take
// the user banks past them is refused before it is added. Large (the list's 128 MiB), so
// it runs where no sanitizer multiplies its memory and time (ZUN_SANITIZED_TESTS builds
// skip it).

#include <gtest/gtest.h>

#include <cstring>

#include "CAppData.h"
#include "CWriteSeqBuffer.h"
#include "support/PresetRig.h"
#include "../../support/TaggedBlocks.h"

namespace zun {
namespace {

using test::PresetRig;
using Rows = std::vector<std::string>;

// A bank "reg" of two presets "reg:p" taking that many bytes as a payload (11 bytes of
// name and count, then presets of 22 bytes besides their one value).
void fillSizedBank(CAudioPresetBank& bank, uint32_t bytes) {
  bank.name = CString("reg");
  const uint32_t first = (bytes - 11) / 2;
  for (uint32_t presetBytes : {first, bytes - 11 - first}) {
    CAudioPreset* p = bank.addPreset();
    p->name = CString("reg:p");
    const std::vector<uint8_t> value = tagged_blocks::packableBytes(presetBytes - 22);
    CByteBuffer& stored = p->values.findOrInsert(CString("v"))->value;
    stored.resize(uint32_t(value.size()));
    std::memcpy(stored.data(), value.data(), value.size());
  }
}

TEST(PresetStoreLarge, ABankPastTheListsBytesIsRefusedBeforeItIsAdded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ZUN_SANITIZED_TESTS)
  GTEST_SKIP() << "a list of 128 MiB: run without the sanitizers";
#endif
  constexpr uint32_t kBankMost = 32u << 20, kListMost = 128u << 20;
  // Three stored banks of 33554431 bytes: 4 + 3 x 33554431 = 100663297 bytes.
  CAudioPresetBank bank;
  fillSizedBank(bank, kBankMost - 1);
  ASSERT_EQ(bank.checkBounds(), nullptr);
  CWriteSeqBuffer out;
  const uint8_t three[4] = {3, 0, 0, 0};
  ASSERT_EQ(out.write(three, 4), nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(bank.save(out), nullptr);
  CByteBuffer payload;
  out.copyTo(payload);
  PresetRig r;
  PresetRig::writeItem(test::bytesOf(payload));
  payload.clear();
  CPresetManager* m = r.open("pm");
  ASSERT_NE(m, nullptr);
  r.updateRegistry(m, {"reg:P0"}, 0, {"reg:F0"});
  ASSERT_EQ(m->userBanks().count(), 3);
  CByteBuffer stored;
  CAppData::local()->readChecked(CString(PresetRig::kItem), stored, kBankListTag);

  // A bank file of 33554432 bytes: alone within its bound, with the three past the list's.
  CAudioPresetBank file;
  fillSizedBank(file, kBankMost);
  ASSERT_EQ(file.saveFile(CString((r.folder + "big.cbf").c_str())), nullptr);
  r.selectBank(m, 2);
  EXPECT_EQ(PresetRig::command(m, "perform-bank-load", {{"filename", "big.cbf"}, {"path", r.folder}}), "");
  EXPECT_EQ(PresetRig::errorsRun(), Rows{"error-bank-load"});
  EXPECT_EQ(PresetRig::errorMessages(),
            Rows{"Unsupported file or file read error.\nThe bank 'reg' cannot be added to the user banks: "
                 "A list of banks takes too many bytes (" +
                 std::to_string(uint64_t(kListMost) + 1) + ", at most " + std::to_string(kListMost) + ")."});
  EXPECT_EQ(m->userBanks().count(), 3);
  CByteBuffer after;
  CAppData::local()->readChecked(CString(PresetRig::kItem), after, kBankListTag);
  EXPECT_TRUE(after.size() == stored.size() && std::memcmp(after.data(), stored.data(), after.size()) == 0);
}

}  // namespace
}  // namespace zun
