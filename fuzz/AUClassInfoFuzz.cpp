// Class-info state from arbitrary input: a dictionary whose keys, kinds and values come
// from the bytes (the "data" item takes the rest) is restored into a unit, which must
// refuse or apply it without reading past anything.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "AUEffectBase.h"
#include "CFData.h"
#include "CFDictionary.h"
#include "CFNumber.h"
#include "CFString.h"

namespace {

class Unit : public AUEffectBase {
public:
  Unit() : AUEffectBase(nullptr) {
    CreateElements();
    Globals().GetElement(0)->UseIndexedParameters(4);
  }
};

CFTypeRef valueFor(uint8_t kind, const uint8_t* bytes, size_t size) {
  int32_t n = 0;
  std::memcpy(&n, bytes, size < 4 ? size : 4);
  switch (kind % 4) {
    case 0:
      return nullptr;
    case 1:
      return CFNumberCreate(nullptr, kCFNumberSInt32Type, &n);
    case 2:
      return CFStringCreateWithBytes(nullptr, bytes, size < 4 ? size : 4, kCFStringEncodingUTF8,
                                     false);
    default:
      return CFDataCreate(nullptr, bytes, size < 4 ? CFIndex(size) : 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const names[] = {"version", "type", "subtype", "manufacturer", "name"};
  if (size < 1) return 0;
  const uint8_t kinds = data[0];
  ++data;
  --size;
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  for (int i = 0; i < 5; ++i) {
    // The four numbers are usually numbers and zero (what a unit without a component
    // has), so that the "data" item is reached.
    const uint8_t kind = i < 4 ? ((kinds >> i) & 1 ? 1 : 0) : (kinds >> 4);
    CFTypeRef value = nullptr;
    if (i < 4 && kind == 1) {
      const int32_t zero = 0;
      value = CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero);
    } else if (size >= 4) {
      value = valueFor(kind, data, size);
      data += 4;
      size -= 4;
    }
    if (value) {
      CFStringRef key = CFStringCreateWithCString(nullptr, names[i], kCFStringEncodingASCII);
      CFDictionarySetValue(dict, key, value);
      CFRelease(key);
      CFRelease(value);
    }
  }
  CFDataRef bytes = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  CFStringRef dataKey = CFStringCreateWithCString(nullptr, "data", kCFStringEncodingASCII);
  if (kinds & 0x80) CFDictionarySetValue(dict, dataKey, bytes);
  Unit unit;
  unit.RestoreState(dict);
  CFPropertyListRef saved = nullptr;
  if (unit.SaveState(&saved) == noErr) CFRelease(saved);
  CFRelease(dataKey);
  CFRelease(bytes);
  CFRelease(dict);
  return 0;
}
