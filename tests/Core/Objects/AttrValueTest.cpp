// Attribute values: typing of text, the conversion table, caching and copies.

#include <gtest/gtest.h>

#include <cmath>

#include "CAttrValue.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using zun::test::str;

namespace {

CString wide(const char32_t* text) {
  return CString(reinterpret_cast<const uint32_t*>(text));
}

}  // namespace

TEST(AttrValue, TextIsTypedWhenStored) {
  struct Case {
    const char* text;
    CAttrValue::Kind kind;
  } cases[] = {
      {"42", CAttrValue::kInt},      {"-5", CAttrValue::kInt},         {"0", CAttrValue::kInt},
      {"042", CAttrValue::kString},  {"+5", CAttrValue::kString},      {"-0", CAttrValue::kString},
      {"0x10", CAttrValue::kString}, {"#FF0000", CAttrValue::kString}, {"1.5", CAttrValue::kString},
      {"True", CAttrValue::kString}, {"true", CAttrValue::kBool},      {"false", CAttrValue::kBool},
      {"", CAttrValue::kEmpty},      {"abc", CAttrValue::kString},
  };
  for (const Case& c : cases) {
    CAttrValue v;
    v.setFromString(c.text);
    EXPECT_EQ(v.kind(), c.kind) << c.text;
    // Every stored value carries the mark of its own kind (empty carries none).
    const uint8_t own[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x00};
    EXPECT_EQ(v.marks(), own[c.kind]) << c.text;
  }
}

TEST(AttrValue, StringsConvertByTheirText) {
  CAttrValue hex;
  hex.setFromString("0x10");
  EXPECT_EQ(hex.getInt(), 16);
  CAttrValue colour;
  colour.setFromString("#FF0000");
  EXPECT_EQ(colour.getInt(), 16711680);

  CAttrValue fraction;
  fraction.setFromString("1.5");
  EXPECT_EQ(fraction.getDouble(), 1.5);
  EXPECT_TRUE(fraction.getBool());
  EXPECT_EQ(fraction.getInt(), 0);
  // The failed int read is not remembered.
  EXPECT_FALSE(fraction.marks() & CAttrValue::kHasInt);

  CAttrValue word;
  word.setFromString("True");
  EXPECT_FALSE(word.getBool());
  EXPECT_FALSE(word.marks() & CAttrValue::kHasBool);

  CAttrValue yes;
  yes.setFromString("true");
  EXPECT_EQ(yes.getInt(), 1);
  EXPECT_EQ(str(yes.getString()), "true");
  EXPECT_EQ(yes.getDouble(), 1.0);

  // A wide text reads the same way.
  CAttrValue w;
  w.setFromString(wide(U"2.5\u00e9"));
  EXPECT_EQ(w.kind(), CAttrValue::kString);
  EXPECT_TRUE(w.getString().isWide());
}

TEST(AttrValue, EmptyReadsAsDefaultsAndCaches) {
  CAttrValue v;
  v.setFromString("");
  EXPECT_FALSE(v.getBool());
  EXPECT_EQ(v.getInt(), 0);
  EXPECT_EQ(v.getDouble(), 0.0);
  EXPECT_TRUE(v.getString().isEmpty());
  EXPECT_EQ(v.marks() & CAttrValue::kFormMarks, 0x0f);
}

TEST(AttrValue, DoubleConversions) {
  struct Case {
    double v;
    int32_t asInt;
    bool asBool;
    const char* asString;
  } cases[] = {
      {2.5, 3, true, "2.5000"},      {-2.5, -3, true, "-2.5000"},   {0.4, 0, false, "0.4000"},
      {0.5, 1, true, "0.5000"},      {-0.5, -1, true, "-0.5000"},   {0.49, 0, false, "0.4900"},
      {-2.0, -2, true, "-2.0000"},   {1.23456, 1, true, "1.2346"},  {-0.00004, 0, false, "0.0000"},
      {0.00005, 0, false, "0.0001"}, {0.00015, 0, false, "0.0001"}, {1.0, 1, true, "1.0000"},
      {NAN, 0, false, "0.0000"},
  };
  for (const Case& c : cases) {
    CAttrValue v;
    v.setDouble(c.v);
    EXPECT_EQ(v.getInt(), c.asInt) << c.v;
    EXPECT_EQ(v.getBool(), c.asBool) << c.v;
    EXPECT_EQ(str(v.getString()), c.asString) << c.v;
  }
  // The int rounding rule, against the closed formula.
  for (double v = -4.0; v <= 4.0; v += 0.125) {
    CAttrValue x;
    x.setDouble(v);
    const double expected = v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v);
    EXPECT_EQ(x.getInt(), static_cast<int32_t>(expected)) << v;
  }
}

TEST(AttrValue, IntAndPointerConversions) {
  CAttrValue n;
  n.setInt(-12);
  EXPECT_EQ(str(n.getString()), "-12");
  EXPECT_EQ(n.getDouble(), -12.0);
  CAttrValue two;
  two.setInt(2);
  EXPECT_TRUE(two.getBool());

  int target = 0;
  CAttrValue p;
  p.setPointer(&target);
  EXPECT_EQ(p.getPointer(), &target);
  EXPECT_FALSE(p.getBool());
  EXPECT_EQ(p.getInt(), 0);
  EXPECT_EQ(p.getDouble(), 0.0);
  EXPECT_EQ(&p.getString(), &CString::empty());
  EXPECT_EQ(p.marks(), CAttrValue::kHasPointer);
  EXPECT_EQ(two.getPointer(), nullptr);
}

TEST(AttrValue, StoreDropsCachedFormsAndKeepsEntryMarks) {
  CAttrMap map;
  CAttrValue& v = map.findOrInsert("x")->value;
  EXPECT_EQ(v.kind(), CAttrValue::kEmpty);
  v.setInt(7);
  EXPECT_EQ(str(v.getString()), "7");
  v.setQueued(true);
  v.setCachedSetter(nullptr);
  v.setDouble(7.5);
  EXPECT_EQ(str(v.getString()), "7.5000");
  EXPECT_TRUE(v.isQueued());
  EXPECT_TRUE(v.isSetterKnown());

  // A copy knows no setter and is not queued; assign keeps the target's entry marks.
  CAttrValue copy(v);
  EXPECT_FALSE(copy.isQueued());
  EXPECT_FALSE(copy.isSetterKnown());
  EXPECT_EQ(copy.getDouble(), 7.5);
  EXPECT_EQ(str(copy.getString()), "7.5000");
  CAttrValue& other = map.findOrInsert("y")->value;
  other.setQueued(true);
  other.assign(copy);
  EXPECT_TRUE(other.isQueued());
  EXPECT_EQ(other.kind(), CAttrValue::kDouble);
  EXPECT_EQ(other.marks() & CAttrValue::kFormMarks, copy.marks() & CAttrValue::kFormMarks);
}

TEST(AttrValue, MapKeysByLiteralAndString) {
  CAttrMap map;
  map.findOrInsert("b")->value.setInt(2);
  map.findOrInsert(CString("a"))->value.setInt(1);
  // The same key in another width is the same entry.
  map.findOrInsert(wide(U"a"))->value.setInt(3);
  EXPECT_EQ(map.count(), 2);
  EXPECT_EQ(map.find("a")->value.getInt(), 3);
  EXPECT_EQ(str(map.first()->key), "a");
}

TEST(AttrValue, LiteralStringKeepsItsText) {
  CAttrValue v;
  v.setLiteralString(CString("42"));
  EXPECT_EQ(v.kind(), CAttrValue::kString);
  EXPECT_EQ(str(v.getString()), "42");
  EXPECT_EQ(v.getInt(), 42);
}
