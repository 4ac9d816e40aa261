// The CoreFoundation collection and value stand-ins: numbers and their exact and inexact
// conversions, dictionaries and arrays with and without reference-keeping callbacks,
// ownership of what they hold, equality by content, and data ranges.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "CFArray.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFString.h"

namespace {

CFStringRef str(const char* text) {
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

}  // namespace

TEST(CFNumber, ConversionsReportExactness) {
  struct Case {
    const char* what;
    CFNumberType from;
    double value;  // as made (integers are exact in a double here)
    CFNumberType to;
    double expected;
    bool exact;
  };
  const Case cases[] = {
      {"i32 to i32", kCFNumberSInt32Type, -5, kCFNumberSInt32Type, -5, true},
      {"i32 to f64", kCFNumberSInt32Type, 7, kCFNumberFloat64Type, 7, true},
      {"i32 to i8 in range", kCFNumberSInt32Type, -128, kCFNumberSInt8Type, -128, true},
      {"i32 to i8 clamped", kCFNumberSInt32Type, 300, kCFNumberSInt8Type, 127, false},
      {"i32 to i16 clamped low", kCFNumberSInt32Type, -40000, kCFNumberSInt16Type, -32768, false},
      {"f64 to i32 whole", kCFNumberFloat64Type, 42.0, kCFNumberSInt32Type, 42, true},
      {"f64 to i32 fraction cut", kCFNumberFloat64Type, -2.75, kCFNumberSInt32Type, -2, false},
      {"f64 to i32 clamped", kCFNumberFloat64Type, 1e12, kCFNumberSInt32Type, 2147483647, false},
      {"f64 to f32 exact", kCFNumberFloat64Type, 0.5, kCFNumberFloat32Type, 0.5, true},
      {"f64 to f32 rounded", kCFNumberFloat64Type, 0.1, kCFNumberFloat32Type, double(0.1f), false},
      {"f32 to f64", kCFNumberFloat32Type, 0.25, kCFNumberFloat64Type, 0.25, true},
      {"f64 NaN to i32", kCFNumberFloat64Type, std::nan(""), kCFNumberSInt32Type, 0, false},
  };
  for (const Case& c : cases) {
    CFNumberRef n = nullptr;
    if (c.from == kCFNumberSInt32Type) {
      const int32_t v = static_cast<int32_t>(c.value);
      n = CFNumberCreate(nullptr, c.from, &v);
    } else if (c.from == kCFNumberFloat32Type) {
      const float v = static_cast<float>(c.value);
      n = CFNumberCreate(nullptr, c.from, &v);
    } else {
      n = CFNumberCreate(nullptr, c.from, &c.value);
    }
    ASSERT_NE(n, nullptr) << c.what;
    EXPECT_EQ(CFNumberGetType(n), c.from) << c.what;
    double got = 0;
    bool exact = false;
    switch (c.to) {
      case kCFNumberSInt8Type: {
        int8_t v;
        exact = CFNumberGetValue(n, c.to, &v);
        got = v;
        break;
      }
      case kCFNumberSInt16Type: {
        int16_t v;
        exact = CFNumberGetValue(n, c.to, &v);
        got = v;
        break;
      }
      case kCFNumberSInt32Type: {
        int32_t v;
        exact = CFNumberGetValue(n, c.to, &v);
        got = v;
        break;
      }
      case kCFNumberFloat32Type: {
        float v;
        exact = CFNumberGetValue(n, c.to, &v);
        got = v;
        break;
      }
      default: {
        double v;
        exact = CFNumberGetValue(n, c.to, &v);
        got = v;
        break;
      }
    }
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(exact, c.exact) << c.what;
    CFRelease(n);
  }
}

TEST(CFNumber, ExtremesAndBadArguments) {
  const int64_t big = std::numeric_limits<int64_t>::max();
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt64Type, &big);
  int64_t back = 0;
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberSInt64Type, &back));
  EXPECT_EQ(back, big);
  double d = 0;
  // 2^63 - 1 has no exact double.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
  EXPECT_FALSE(CFNumberIsFloatType(n));
  int32_t untouched = 9;
  EXPECT_FALSE(CFNumberGetValue(n, 99, &untouched));
  EXPECT_EQ(untouched, 9);
  CFRelease(n);
  EXPECT_EQ(CFNumberCreate(nullptr, 99, &big), nullptr);
  EXPECT_EQ(CFNumberCreate(nullptr, kCFNumberSInt32Type, nullptr), nullptr);
}

TEST(CFEqual, ByContentWithinAType) {
  CFStringRef a = str("gain");
  CFStringRef b = str("gain");
  CFStringRef c = str("gains");
  const int32_t one = 1;
  const double oneD = 1.0;
  CFNumberRef n1 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &one);
  CFNumberRef n2 = CFNumberCreate(nullptr, kCFNumberFloat64Type, &oneD);
  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef d1 = CFDataCreate(nullptr, bytes, 3);
  CFDataRef d2 = CFDataCreate(nullptr, bytes, 2);
  CFArrayRef e1 = CFArrayCreate(nullptr, nullptr, 0);
  CFArrayRef e2 = CFArrayCreate(nullptr, nullptr, 0);
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_FALSE(CFEqual(a, c));
  EXPECT_TRUE(CFEqual(n1, n2));
  EXPECT_FALSE(CFEqual(d1, d2));
  EXPECT_FALSE(CFEqual(a, n1));
  EXPECT_FALSE(CFEqual(e1, e2));  // arrays compare by identity here
  EXPECT_TRUE(CFEqual(e1, e1));
  EXPECT_FALSE(CFEqual(nullptr, nullptr));
  EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
  EXPECT_EQ(CFGetTypeID(d1), CFDataGetTypeID());
  EXPECT_EQ(CFGetTypeID(e1), CFArrayGetTypeID());
  EXPECT_EQ(CFGetTypeID(n1), CFNumberGetTypeID());
  EXPECT_EQ(CFGetTypeID(nullptr), 0u);
  for (CFTypeRef o : {CFTypeRef(a), CFTypeRef(b), CFTypeRef(c), CFTypeRef(n1), CFTypeRef(n2),
                      CFTypeRef(d1), CFTypeRef(d2), CFTypeRef(e1), CFTypeRef(e2)})
    CFRelease(o);
}

TEST(CFDictionary, KeysByContentAndOwnership) {
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef key = str("data");
  CFStringRef sameKey = str("data");
  CFStringRef v1 = str("first");
  CFStringRef v2 = str("second");
  CFDictionarySetValue(dict, key, v1);
  EXPECT_EQ(CFGetRetainCount(key), 2);
  EXPECT_EQ(CFGetRetainCount(v1), 2);
  EXPECT_EQ(CFDictionaryGetValue(dict, sameKey), v1);

  CFDictionaryAddValue(dict, sameKey, v2);  // present: left alone
  EXPECT_EQ(CFDictionaryGetValue(dict, key), v1);
  CFDictionarySetValue(dict, sameKey, v2);  // replaced: old value released
  EXPECT_EQ(CFDictionaryGetValue(dict, key), v2);
  EXPECT_EQ(CFGetRetainCount(v1), 1);
  EXPECT_EQ(CFDictionaryGetCount(dict), 1);

  CFStringRef other = str("other");
  const void* got = v1;
  EXPECT_FALSE(CFDictionaryGetValueIfPresent(dict, other, &got));
  EXPECT_EQ(got, v1);
  EXPECT_FALSE(CFDictionaryContainsKey(dict, other));
  EXPECT_EQ(CFDictionaryGetValue(dict, other), nullptr);

  CFRetain(dict);
  CFRelease(dict);  // still alive: one reference left
  CFDictionaryRemoveValue(dict, key);
  EXPECT_EQ(CFDictionaryGetCount(dict), 0);
  EXPECT_EQ(CFGetRetainCount(v2), 1);
  EXPECT_EQ(CFGetRetainCount(key), 1);

  // Many keys: growth keeps every pair.
  std::vector<CFNumberRef> keys;
  for (int32_t i = 0; i < 100; ++i) {
    keys.push_back(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    CFDictionarySetValue(dict, keys.back(), v1);
  }
  EXPECT_EQ(CFDictionaryGetCount(dict), 100);
  const int32_t probe = 57;
  CFNumberRef probeKey = CFNumberCreate(nullptr, kCFNumberSInt32Type, &probe);
  EXPECT_TRUE(CFDictionaryContainsKey(dict, probeKey));
  EXPECT_EQ(CFGetRetainCount(v1), 101);
  CFRelease(dict);  // releases everything it held
  EXPECT_EQ(CFGetRetainCount(v1), 1);
  for (CFNumberRef k : keys) {
    EXPECT_EQ(CFGetRetainCount(k), 1);
    CFRelease(k);
  }
  for (CFTypeRef o : {CFTypeRef(key), CFTypeRef(sameKey), CFTypeRef(v1), CFTypeRef(v2),
                      CFTypeRef(other), CFTypeRef(probeKey)})
    CFRelease(o);
}

TEST(CFDictionary, PlainPointersAndFixedCapacity) {
  int a = 1, b = 2, c = 3;
  const void* keys[] = {&a, &b, &a};
  const void* values[] = {&b, &c, &c};
  CFDictionaryRef fixed = CFDictionaryCreate(nullptr, keys, values, 3, nullptr, nullptr);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(fixed), 2);  // the later &a replaced the earlier
  EXPECT_EQ(CFDictionaryGetValue(fixed, &a), &c);
  CFRelease(fixed);

  CFMutableDictionaryRef capped = CFDictionaryCreateMutable(nullptr, 1, nullptr, nullptr);
  CFDictionarySetValue(capped, &a, &b);
  CFDictionarySetValue(capped, &b, &c);  // past the capacity: ignored
  EXPECT_EQ(CFDictionaryGetCount(capped), 1);
  EXPECT_EQ(CFDictionaryCreateMutable(nullptr, -1, nullptr, nullptr), nullptr);
  EXPECT_EQ(CFDictionaryCreate(nullptr, nullptr, nullptr, 2, nullptr, nullptr), nullptr);
  CFRelease(capped);
}

TEST(CFArray, MutableWithAndWithoutCallbacks) {
  struct Record {
    int number;
  } records[3] = {{1}, {2}, {3}};
  CFMutableArrayRef plain = CFArrayCreateMutable(nullptr, 0, nullptr);
  for (Record& r : records) CFArrayAppendValue(plain, &r);
  ASSERT_EQ(CFArrayGetCount(plain), 3);
  EXPECT_EQ(static_cast<const Record*>(CFArrayGetValueAtIndex(plain, 2))->number, 3);
  EXPECT_EQ(CFArrayGetValueAtIndex(plain, 3), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(plain, -1), nullptr);
  CFRelease(plain);

  CFStringRef s = str("x");
  CFMutableArrayRef owning = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  for (int i = 0; i < 50; ++i) CFArrayAppendValue(owning, s);
  EXPECT_EQ(CFArrayGetCount(owning), 50);
  EXPECT_EQ(CFGetRetainCount(s), 51);
  CFRelease(owning);
  EXPECT_EQ(CFGetRetainCount(s), 1);

  CFMutableArrayRef capped = CFArrayCreateMutable(nullptr, 2, nullptr);
  for (Record& r : records) CFArrayAppendValue(capped, &r);
  EXPECT_EQ(CFArrayGetCount(capped), 2);
  CFRelease(capped);
  CFRelease(s);
}

TEST(CFData, BytesOfARange) {
  const UInt8 bytes[] = {10, 11, 12, 13, 14};
  CFDataRef d = CFDataCreate(nullptr, bytes, 5);
  struct Case {
    CFIndex location, length;
    std::vector<UInt8> expected;  // empty: nothing copied
  };
  const Case cases[] = {
      {0, 5, {10, 11, 12, 13, 14}},
      {1, 3, {11, 12, 13}},
      {4, 1, {14}},
      {4, 2, {}},
      {-1, 2, {}},
      {5, 1, {}},
      {0, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<UInt8> out(6, 0xEE);
    CFDataGetBytes(d, CFRangeMake(c.location, c.length), out.data());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i], c.expected[i]);
    if (c.expected.empty()) {
      EXPECT_EQ(out[0], 0xEE) << c.location << "+" << c.length;
    }
  }
  CFRelease(d);
}
