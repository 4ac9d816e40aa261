// What a host types for a parameter with names, through the text-to-value property as a
// host calls it, lands on one of the names or is refused: a number in any form that would
// reach past the last name (the algorithm's hidden slot, shown as "Reserve") gives no value.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/HostSuite.h"

namespace hosttest {
namespace {

class HostTypedNames : public testing::Test {
protected:
  void SetUp() override {
    const ComponentCase product = suiteComponents().back();
    ASSERT_TRUE(product.product);
    std::string why;
    AudioComponent component = loadComponent(product, zun::EHostEntry::factory, why);
    ASSERT_NE(component, nullptr) << why;
    ASSERT_EQ(unit.open(component), nullptr);
    ASSERT_EQ(unit.configure(48000, 2, 512), nullptr);
  }

  // The name the text lands on, or "refused".
  std::string lands(const zun::SHostParam& p, const std::string& text) {
    float value = -1;
    if (CError* e = unit.textToValue(p.id, text, value)) {
      CError::free(e);
      return "refused";
    }
    std::string shown;
    CError* e = unit.valueToText(p.id, value, shown);
    EXPECT_EQ(e, nullptr) << errorText(e);
    return shown;
  }

  zun::CHostUnit unit;
};

TEST_F(HostTypedNames, TheAlgorithmTakesOnlyItsNames) {
  zun::SHostParam algorithm;
  ASSERT_TRUE(unit.findParameter("Algorit", algorithm));
  struct Case {
    const char* text;
    const char* lands;
  };
  const Case cases[] = {
      // Numbers that reach the hidden slot, in every form the effect reads.
      {"4", "refused"},
      {"5", "refused"},
      {"1e4", "refused"},
      {"0x10", "refused"},
      {"0x4", "refused"},
      {"4.0", "refused"},
      {"2147483648", "refused"},
      {"99999999999999999999", "refused"},
      {"1e309", "refused"},
      {"Reserve", "refused"},
      {"Rsv", "refused"},
      // The names and their numbers; a number before the first name gives the first.
      {"0", "Legacy"},
      {"-5", "Legacy"},
      {"1", "Precise"},
      {"2.0", "PrecisU"},
      {"0x3", "PrecisB"},
      {" 3 ", "PrecisB"},
      {"Precise B", "PrecisB"},
      {"precisu", "PrecisU"},
  };
  for (const Case& c : cases) EXPECT_EQ(lands(algorithm, c.text), c.lands) << "'" << c.text << "'";
}

// Every parameter with names: whatever number a host types, what it gets is a name.
TEST_F(HostTypedNames, NoTypedNumberLandsOnAHiddenSlot) {
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(unit.parameters(params), nullptr);
  std::vector<std::string> texts = {
      "1e4",   "-1e4", "0x10",       "0xFF",       "99999999999999999999",
      "1e309", "4.0",  "2147483648", "-2147483649"};
  for (int n = -2; n <= 40; ++n) texts.push_back(std::to_string(n));
  int named = 0;
  for (const zun::SHostParam& p : params) {
    if (!(p.flags & kAudioUnitParameterFlag_ValuesHaveStrings)) continue;
    std::string first;
    ASSERT_EQ(unit.valueToText(p.id, p.minValue, first), nullptr);
    if (!first.empty() && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-'))
      continue;  // shows numbers, not names
    ++named;
    for (const std::string& text : texts) {
      const std::string got = lands(p, text);
      EXPECT_NE(got, "Reserve") << p.name << " '" << text << "'";
      EXPECT_NE(got, "Rsv") << p.name << " '" << text << "'";
    }
  }
  // Bypass, oversampling, algorithm and each group's mode and auto switch at least.
  EXPECT_GE(named, 3);
}

}  // namespace
}  // namespace hosttest
