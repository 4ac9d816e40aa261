// The factory bank and the default preset lists as the build embeds them: the block kind,
// one bank of the listed presets in the listed order under their full names, and the stored
// values of the text lists.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CAudioParamStorage.h"
#include "CAudioPreset.h"
#include "CMemoryReader.h"
#include "support/SharedDataModel.h"

using namespace zun;
using namespace zuntest;

namespace {

std::string text(const CString& s) {
  const CByteBuffer b = s.toUTF8();
  std::string out(reinterpret_cast<const char*>(b.data()), b.size());
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

std::string message(CError* e) {
  if (!e) return "";
  CString t;
  CError::takeText(e, t, false);
  return text(t);
}

// The "[...]" names of a text list, in order.
std::vector<std::string> listedNames(const std::string& relative) {
  std::string path = ZUN_RESOURCES_DIR;
  path.append("/").append(relative);
  std::ifstream in(path);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == '[') names.push_back(line.substr(1, line.find(']') - 1));
  return names;
}

struct Item {
  const char* resource;
  const char* list;
  bool isList;  // "alst" holding one bank, else "abnk"
  const char* bankName;
};

const Item kItems[] = {
    {"FactoryROM.cbf", "FactoryROM.txt", false, "Factory ROM"},
    {"AppDataLocal_procmode-presets", "AppData/procmode-presets.txt", true, ""},
    {"AppDataGlobal_routing-presets-sys", "AppData/routing-presets-sys.txt", true, ""},
    {"AppDataGlobal_uicolor-presets", "AppData/uicolor-presets.txt", true, ""},
};

CError* loadItem(const Item& item, CAudioPresetBank& bank) {
  if (!item.isList) return bank.loadFile(CString(item.resource));
  CByteBuffer payload;
  if (CError* e = readTaggedFile(CString(item.resource), kBankListTag, payload)) return e;
  CMemoryReader reader(payload.data(), int32_t(payload.size()));
  CAudioPresetBankList list;
  if (CError* e = list.load(reader)) return e;
  EXPECT_EQ(list.banks.count(), 1) << item.resource;
  if (list.banks.count() > 0) bank.copyFrom(*list.banks[0]);
  return nullptr;
}

// Group 0 of a stored value.
std::vector<double> stored(const CAudioPreset& p, const char* name) {
  const auto* node = p.values.find(CString(name));
  if (!node) return {};
  CMemoryReader reader(node->value.data(), int32_t(node->value.size()));
  CString definition;
  CError::free(reader.readString(definition));
  CAudioParamStorage s;
  s.reset(CAudioParamFormat{1, kParamDataFloat, false, false});
  if (CError* e = s.load(reader)) {
    CError::free(e);
    return {};
  }
  std::vector<double> out;
  for (int32_t i = 0; i < s.elementCount(0); ++i) out.push_back(s.groupValues(0)[i]);
  return out;
}

// Element 0 of group 0 of a stored text value.
std::string storedText(const CAudioPreset& p, const char* name) {
  const auto* node = p.values.find(CString(name));
  if (!node) return "(missing)";
  CMemoryReader reader(node->value.data(), int32_t(node->value.size()));
  CString definition;
  CError::free(reader.readString(definition));
  CAudioParamStorage s;
  s.reset(CAudioParamFormat{1, kParamDataString, false, false});
  if (CError* e = s.load(reader)) return message(e);
  if (s.elementCount(0) < 1) return "(empty)";
  return text(s.items().getString(uint32_t(s.groupValues(0)[0])));
}

TEST(EmbeddedBanks, HoldTheListedPresetsInOrder) {
  std::string error;
  ASSERT_NE(sharedData(&error), nullptr);  // indexes the embedded resources
  ASSERT_EQ(error, "");
  for (const Item& item : kItems) {
    SCOPED_TRACE(item.resource);
    CAudioPresetBank bank;
    ASSERT_EQ(message(loadItem(item, bank)), "");
    EXPECT_EQ(text(bank.name), item.bankName);
    const std::vector<std::string> names = listedNames(item.list);
    ASSERT_EQ(bank.count(), int32_t(names.size()));
    for (int32_t i = 0; i < bank.count(); ++i) {
      EXPECT_EQ(text(bank.at(i)->name), names[size_t(i)]);
      // Every preset stores the same parameters.
      EXPECT_EQ(bank.at(i)->values.count(), bank.at(0)->values.count());
    }
  }
  // The wrong kind of block is refused.
  CAudioPresetBank bank;
  EXPECT_NE(message(bank.loadFile(CString("AppDataLocal_procmode-presets"))), "");
}

TEST(EmbeddedBanks, FactoryBankStoresTheListedValues) {
  std::string error;
  ASSERT_NE(sharedData(&error), nullptr);
  CAudioPresetBank bank;
  ASSERT_EQ(message(bank.loadFile(CString("FactoryROM.cbf"))), "");
  ASSERT_EQ(bank.count(), 14);
  // What the master registry captures: every storable or persistent parameter of the main
  // graph except the processing-mode parameters, which the "procmode" registry takes.
  EXPECT_EQ(bank.at(0)->values.count(), 24);
  EXPECT_EQ(bank.at(0)->values.find(CString("modSurgewinder.procmode-params.envdyn")), nullptr);
  // "Default" holds the description's defaults: +6 dB transient gain, Legacy, threshold 11.
  EXPECT_NEAR(stored(*bank.at(0), "modSurgewinder.surgewind").at(0), std::pow(10.0, 6.0 / 20.0),
              1e-12);
  EXPECT_EQ(stored(*bank.at(0), "modSurgewinder.mainalgo"), std::vector<double>{0});
  EXPECT_EQ(stored(*bank.at(0), "modSurgewinder.detectthresh"), std::vector<double>{11});
  // "Drum Punch": Precise, +4.5 dB, 10 ms length (seconds stored), -2 dB output; the controls
  // it does not list (the mode and sustain gain, which do nothing in Precise) are stored at
  // their defaults.
  const CAudioPreset& punch = *bank.at(1);
  EXPECT_EQ(text(punch.name), "plugin:Drum Punch");
  EXPECT_EQ(stored(punch, "modSurgewinder.mainalgo"), std::vector<double>{1});
  EXPECT_EQ(stored(punch, "modSurgewinder.procmode"), std::vector<double>{0});
  EXPECT_NEAR(stored(punch, "modSurgewinder.surgewind").at(0), std::pow(10.0, 4.5 / 20.0), 1e-12);
  EXPECT_NEAR(stored(punch, "modSurgewinder.susgain").at(0), 1.0, 1e-12);
  EXPECT_NEAR(stored(punch, "modSurgewinder.translen").at(0), 0.010, 1e-12);
  EXPECT_NEAR(stored(punch, "modOutGain.gain").at(0), std::pow(10.0, -2.0 / 20.0), 1e-12);
  // The preset-name parameter shows the name without the registry id, as applying the
  // preset sets it.
  EXPECT_EQ(storedText(*bank.at(0), "preset-name"), "Default");
  EXPECT_EQ(storedText(punch, "preset-name"), "Drum Punch");
}

}  // namespace
