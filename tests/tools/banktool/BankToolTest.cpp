// The bank tool's list reader: names, defaults, listed values per group, the preset-name
// entry, errors naming file and line, and a bank that the master registry loads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BankList.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CWriteSeqBuffer.h"
#include "CAppData.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

CByteBuffer text(const std::string& s) {
  CByteBuffer b;
  b.resize(uint32_t(s.size()));
  if (!s.empty()) std::memcpy(b.data(), s.data(), s.size());
  return b;
}

CError* build(const std::string& list, CAudioPresetBank& bank) {
  ensureEnvironment();
  CObject* defs = CObject::sharedObject()->findObject(CString("audio"));
  return buildBankFromList(defs, CString("master"), text(list), CString("factory.txt"), bank);
}

// Group g's values of an entry.
std::vector<double> group(const CAudioPreset& p, const char* name, int32_t g) {
  auto* node = p.values.find(CString(name));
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
  for (int32_t i = 0; i < s.elementCount(g); ++i) out.push_back(s.groupValues(g)[i]);
  return out;
}

TEST(BankToolTest, ListBecomesBank) {
  CAudioPresetBank bank;
  ASSERT_EQ(build("# The factory presets\n"
                  "bank = Factory ROM\n"
                  "\n"
                  "[Default]\n"
                  "[Punchy]\n"
                  "  modMain.modSurgewinder.surgewind = 6\n"
                  "modMain.modSurgewinder.surgewind@2 = -6\n"
                  "modMain.modSurgewinder.detectthresh = 9\n"
                  "modMain.io-params.ms-pairs = 1 1 0 2\n",
                  bank),
            nullptr);
  EXPECT_EQ(str(bank.name), "Factory ROM");
  ASSERT_EQ(bank.count(), 2);
  EXPECT_EQ(str(bank.at(0)->name), "master:Default");
  EXPECT_EQ(str(bank.at(1)->name), "master:Punchy");
  // Every storable or persistent definition, listed or not.
  EXPECT_EQ(bank.at(0)->values.count(), bank.at(1)->values.count());
  EXPECT_NE(bank.at(0)->values.find(CString("preset-name")), nullptr);
  EXPECT_EQ(bank.at(0)->values.find(CString("modMain.oversampling-bypass")), nullptr);
  const CAudioPreset& punchy = *bank.at(1);
  ASSERT_EQ(group(punchy, "modMain.modSurgewinder.surgewind", 0).size(), 1u);
  EXPECT_NEAR(group(punchy, "modMain.modSurgewinder.surgewind", 0)[0], std::pow(10.0, 0.3), 1e-12);
  EXPECT_NEAR(group(punchy, "modMain.modSurgewinder.surgewind", 2)[0], std::pow(10.0, -0.3), 1e-12);
  EXPECT_TRUE(group(punchy, "modMain.modSurgewinder.surgewind", 1).empty());
  EXPECT_EQ(group(punchy, "modMain.io-params.ms-pairs", 0), (std::vector<double>{1, 1, 0, 2}));
  EXPECT_EQ(group(*bank.at(0), "modMain.modSurgewinder.detectthresh", 0), std::vector<double>{11});

  // The registry reads it as its factory bank; names and values come through.
  const std::string path = scratchFolder() + "tool.cbf";
  ASSERT_EQ(bank.saveFile(CString(path.c_str())), nullptr);
  TestInstance in;
  CAudioParamRegistry* master = in.addMaster({{"file", path.c_str()}});
  in.start(kAllParams);
  master->activateFactoryPreset(1);
  EXPECT_EQ(in.value("modSurgewinder.detectthresh"), 9.0);
  EXPECT_NEAR(in.value("modSurgewinder.surgewind", 2), std::pow(10.0, -0.3), 1e-12);
  EXPECT_EQ(in.text("plugin.preset-name"), "Punchy");
}

TEST(BankToolTest, ListedRegistryIdStandsAndGlobalsOnRequest) {
  ensureEnvironment();
  CObject* defs = CObject::sharedObject()->findObject(CString("audio"));
  const std::string list = "bank =\n[procmode:Drums]\n[Plain]\n";
  CAudioPresetBank plain, withGlobals;
  ASSERT_EQ(buildBankFromList(defs, CString("master"), text(list), CString("l.txt"), plain),
            nullptr);
  ASSERT_EQ(plain.count(), 2);
  EXPECT_EQ(str(plain.at(0)->name), "procmode:Drums");
  EXPECT_EQ(str(plain.at(1)->name), "master:Plain");
  EXPECT_EQ(str(plain.name), "");
  // A global parameter is stored only when asked for.
  EXPECT_EQ(plain.at(0)->values.find(CString("modMain.oversampling-bypass")), nullptr);
  ASSERT_EQ(
      buildBankFromList(defs, CString("master"), text(list), CString("l.txt"), withGlobals, true),
      nullptr);
  EXPECT_NE(withGlobals.at(0)->values.find(CString("modMain.oversampling-bypass")), nullptr);
  EXPECT_GT(withGlobals.at(0)->values.count(), plain.at(0)->values.count());
  // Another registry's parameters are left out, and refused when listed.
  CAudioPresetBank narrowed;
  ASSERT_EQ(buildBankFromList(defs, CString("master"), text(list), CString("l.txt"), narrowed,
                              false, {"modMain.modSurgewinder"}),
            nullptr);
  EXPECT_EQ(narrowed.at(0)->values.find(CString("modMain.modSurgewinder.surgewind")), nullptr);
  EXPECT_NE(narrowed.at(0)->values.find(CString("modMain.modOutGain.gain")), nullptr);
  EXPECT_EQ(
      takeMessage(buildBankFromList(defs, CString("master"),
                                    text("bank =\n[P]\nmodMain.modSurgewinder.surgewind = 1\n"),
                                    CString("l.txt"), narrowed, false, {"modMain.modSurgewinder"})),
      "l.txt( 3 ): unknown parameter 'modMain.modSurgewinder.surgewind'");
}

// A raw parameter takes hexadecimal digit pairs, split by blanks anywhere between pairs;
// a value that is not whole pairs of hexadecimal digits names its line.
TEST(BankToolTest, RawValuesAreHexadecimalBytes) {
  ensureEnvironment();
  // One global raw parameter, as a colour scheme's palette is.
  CObject* defs = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* palette = nullptr;
  CError* e = defs->addChild(&palette, CString("audio:param"), CString("palette"), false);
  const std::pair<const char*, const char*> attrs[] = {
      {"element-size", "1"}, {"data-type", "raw"},          {"converter", "shared::audio.paramcvt.real"},
      {"min-values", "0"},   {"max-values", "1"},           {"def-values", "0"},
      {"is-global", "true"}, {"is-single-group", "true"},   {"is-single-element", "true"}};
  for (const auto& [key, value] : attrs)
    if (!e) e = palette->setAttr(CString(key), CString(value), false);
  if (!e) e = palette->init();
  if (!e) e = palette->initAttrs();
  ASSERT_EQ(takeMessage(e), "");
  const struct {
    const char* value;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"01000000 00000000", {1, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"0aFf 7", {}, "colors.txt( 3 ): the raw value is not pairs of hexadecimal digits"},
      {"0g", {}, "colors.txt( 3 ): the raw value is not pairs of hexadecimal digits"},
      {"+1", {}, "colors.txt( 3 ): the raw value is not pairs of hexadecimal digits"},
      {"00 ff 80", {0x00, 0xff, 0x80}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CAudioPresetBank bank;
    const std::string list = std::string("bank =\n[Dark]\npalette = ") + c.value + "\n";
    ASSERT_EQ(takeMessage(buildBankFromList(defs, CString("uicolor"), text(list), CString("colors.txt"), bank, true)),
              c.message);
    if (*c.message) continue;
    ASSERT_EQ(bank.count(), 1);
    auto* node = bank.at(0)->values.find(CString("palette"));
    ASSERT_NE(node, nullptr);
    CMemoryReader reader(node->value.data(), int32_t(node->value.size()));
    CString definition;
    ASSERT_EQ(reader.readString(definition), nullptr);
    CAudioParamStorage s;
    s.reset(CAudioParamFormat{1, kParamDataRaw, true, true});
    ASSERT_EQ(takeMessage(s.load(reader)), "");
    ASSERT_EQ(s.elementCount(0), 1);
    const CByteBuffer& raw = s.items().getRaw(uint32_t(s.groupValues(0)[0]));
    EXPECT_EQ(std::vector<uint8_t>(raw.data(), raw.data() + raw.size()), c.bytes);
  }
  defs->destroy();
}

TEST(BankToolTest, ErrorsNameFileAndLine) {
  const struct {
    const char* list;
    const char* message;
  } cases[] = {
      {"bank = B\n[P]\nmodMain.nothing = 1\n",
       "factory.txt( 3 ): unknown parameter 'modMain.nothing'"},
      {"bank = B\n[P]\n\nmodMain.modSurgewinder.detectthresh = loud\n",
       "factory.txt( 4 ): 'loud' is not a value of the parameter"},
      {"[P]\nbank = B\n", "factory.txt( 2 ): unknown parameter 'bank'"},
      {"bank = B\n[P]\nmodMain.modOutGain.gain 3\n", "factory.txt( 3 ): expected 'name = values'"},
      {"bank = B\nbank = C\n", "factory.txt( 2 ): expected 'bank = <name>' or '['"},
      {"bank = B\n[P\n", "factory.txt( 2 ): bad preset line"},
      {"bank = B\n[P]\nmodMain.modOutGain.gain@x = 1\n",
       "factory.txt( 3 ): bad group in 'modMain.modOutGain.gain@x'"},
      {"bank = B\n", "factory.txt( 2 ): no presets listed"},
      {"bank = B\n[P]\nmodMain.modOutGain.gain =\n",
       "factory.txt( 3 ): no value for 'modMain.modOutGain.gain'"},
  };
  for (const auto& c : cases) {
    CAudioPresetBank bank;
    EXPECT_EQ(takeMessage(build(c.list, bank)), c.message) << c.list;
  }
}

// A preset's line of a per-element number gives every element: as many as the parameter's
// defaults hold and as any preset of the list gives it. A processing mode written with one
// band of a three-band factor is refused, naming its line.
TEST(BankToolTest, ALineThatGivesPartOfTheElementsIsRefused) {
  ensureEnvironment();
  CObject* defs = CObject::sharedObject()->findObject(CString("audio"));
  const std::string head = "bank =\n[procmode:Default]\n";
  const struct {
    const char* lines;  // the second mode's lines
    const char* first;  // the first mode's "transdbmult" line
    const char* message;
  } cases[] = {
      {"transdbmult = 0 0 0\n", "transdbmult = -0.333 -0.333 -0.333", ""},
      {"transdbmult = 0\n", "transdbmult = -0.333 -0.333 -0.333",
       "modes.txt( 5 ): 'modMain.modSurgewinder.procmode-params.transdbmult' gives 1 of its 3 "
       "elements (the others would read as the parameter's defaults)"},
      {"transdbmult = 0 0\n", "transdbmult = -0.333 -0.333 -0.333",
       "modes.txt( 5 ): 'modMain.modSurgewinder.procmode-params.transdbmult' gives 2 of its 3 "
       "elements (the others would read as the parameter's defaults)"},
      // The shorter line is refused wherever it stands, the first mode's too.
      {"transdbmult = 0 0 0\n", "transdbmult = -0.333",
       "modes.txt( 3 ): 'modMain.modSurgewinder.procmode-params.transdbmult' gives 1 of its 3 "
       "elements (the others would read as the parameter's defaults)"},
      // One element throughout is whole: the parameter's defaults hold one.
      {"transdbmult = 0\n", "transdbmult = -0.333", ""},
      // The defaults hold three bands: one is too few even where every mode gives one.
      {"detectatk = 5\n", "transdbmult = 0",
       "modes.txt( 5 ): 'modMain.modSurgewinder.procmode-params.detectatk' gives 1 of its 3 "
       "elements (the others would read as the parameter's defaults)"},
      {"detectatk@1 = 5 4 3\n", "transdbmult = 0", ""},
      {"detectatk@1 = 5 4\n", "transdbmult = 0",
       "modes.txt( 5 ): 'modMain.modSurgewinder.procmode-params.detectatk' gives 2 of its 3 "
       "elements (the others would read as the parameter's defaults)"},
  };
  for (const auto& c : cases) {
    std::string list = head + "modMain.modSurgewinder.procmode-params." + c.first +
                       "\n[procmode:Drums]\n";
    for (std::string rest = c.lines; !rest.empty();) {
      const size_t end = rest.find('\n');
      list += "modMain.modSurgewinder.procmode-params." + rest.substr(0, end + 1);
      rest.erase(0, end + 1);
    }
    SCOPED_TRACE(list);
    CAudioPresetBank bank;
    EXPECT_EQ(takeMessage(buildBankFromList(defs, CString("procmode"), text(list),
                                            CString("modes.txt"), bank)),
              c.message);
  }
}

// Why a part is refused: the registry applies a mode's line as the whole group, so the
// elements a mode leaves out read as the parameter's defaults, which the first mode's values
// become once the selector binds; a mode that gave one band of a factor kept "Default"'s
// scaling in the other two, whatever the mode chosen before had set, in the values and in
// the render copy the algorithms read.
TEST(BankToolTest, ElementsAModeLeavesOutReadAsTheFirstModesValues) {
  ensureEnvironment();
  const char* def = "audio.modMain.modSurgewinder.procmode-params.transdbmult";
  auto* bank = poolNew<CAudioPresetBank>();
  const std::vector<double> modes[] = {{-0.333}, {1.0, 2.0, 3.0}, {0.0}};
  for (size_t i = 0; i < std::size(modes); ++i) {
    CAudioPreset* p = bank->addPreset();
    p->name = CString(("procmode:M" + std::to_string(i)).c_str());
    p->values.findOrInsert(CString("transdbmult"))->value = storedValues(def, {modes[i]});
  }
  writeBankList("procmode-presets", bank);
  TestInstance in;
  in.addMaster();
  in.addModes();
  in.start({"modSurgewinder.procmode", "modSurgewinder.procmode-params.transdbmult"});
  const char* factor = "modSurgewinder.procmode-params.transdbmult";
  // Element e of group 0 of the render copy, by the reading rule.
  auto rendered = [&](int32_t e) {
    const CAudioParamStorage& s = in.param(factor)->renderCopy();
    return e < s.elementCount(0) ? s.groupValues(0)[e] : s.defaultElement(e)[0];
  };
  in.renderChunk();
  // Mode 2 after mode 1, with a render between them and without (the two changes merged).
  for (bool between : {true, false}) {
    SCOPED_TRACE(between);
    in.setValue("modSurgewinder.procmode", 1);
    if (between) {
      in.renderChunk();
      EXPECT_EQ(rendered(1), 2.0);
    }
    EXPECT_EQ(in.value(factor, 0, 1), 2.0);
    in.setValue("modSurgewinder.procmode", 2);
    in.renderChunk();
    EXPECT_EQ(in.value(factor, 0, 0), 0.0);
    EXPECT_EQ(in.value(factor, 0, 1), -0.333);
    EXPECT_EQ(in.value(factor, 0, 2), -0.333);
    EXPECT_EQ(rendered(0), 0.0);
    EXPECT_EQ(rendered(1), -0.333);
    EXPECT_EQ(rendered(2), -0.333);
    in.setValue("modSurgewinder.procmode", 0);
    in.renderChunk();
  }
  ASSERT_TRUE(
      CAppData::local()->write(CString("procmode-presets"), CByteBuffer(), nullptr, kBankListTag));
}

}  // namespace
}  // namespace zun::test
