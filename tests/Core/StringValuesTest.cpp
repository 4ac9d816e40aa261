// Fixed-point, boolean and 16-bit integer texts.

#include <gtest/gtest.h>

#include <string>

#include "CString.h"

using namespace zun;

namespace {
// The narrow characters the string holds, as many as its length (NULs included).
std::string narrowText(const CString& s) {
  return std::string(s.narrowData(), s.length());
}
}  // namespace

TEST(StringValues, FromFixed) {
  struct Case {
    int64_t r;
    int32_t d;
    const char* text;
  } cases[] = {
      {5000, 4, "0.5000"},
      {-5, 4, "-0.0005"},
      {0, 4, "0.0000"},
      {123456, 4, "12.3456"},
      {-20000, 4, "-2.0000"},
      {7, 0, "7"},
      {-7, 1, "-0.7"},
      {INT64_MIN, 4, "-922337203685477.5808"},
      {INT64_MAX, 2, "92233720368547758.07"},
  };
  for (const Case& c : cases) {
    CString out;
    CString::fromFixed(out, c.r, c.d);
    EXPECT_EQ(narrowText(out), c.text) << c.r;
  }
}

TEST(StringValues, ToBool) {
  struct Case {
    const char* text;
    bool def;
    bool result;
    bool ok;
  } cases[] = {
      {"0", true, false, true},    {"false", true, false, true}, {"1", false, true, true},
      {"true", false, true, true}, {"0.75", false, true, true},  {"-0.6", false, true, true},
      {"0.49", true, false, true}, {"TRUE", true, true, false},  {"yes", false, false, false},
      {"", true, true, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(CString(c.text).toBool(c.def, &ok), c.result) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  const char32_t wideTrue[] = U"true";
  EXPECT_TRUE(CString(reinterpret_cast<const uint32_t*>(wideTrue)).toBool(false));
}

TEST(StringValues, FromInt16) {
  struct Case {
    int16_t v;
    int32_t minLength;
    int32_t radix;
    const char* text;
  } cases[] = {
      {-50, 0, 10, "-50"},       {0, 0, 10, "0"},  {255, 0, 16, "FF"},  {5, 4, 2, "0101"},
      {-32768, 0, 10, "-32768"}, {35, 0, 36, "Z"}, {-7, 3, 10, "-007"},
  };
  for (const Case& c : cases) {
    CString out;
    CString::fromInt16(out, c.v, c.minLength, c.radix);
    EXPECT_EQ(narrowText(out), c.text) << c.v;
  }
}
