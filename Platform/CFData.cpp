#include "CFData.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct CFDataImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFIndex length;
  UInt8* bytes;
};

static void finalizeData(CFRuntimeBase* base) {
  CFDataImpl* d = reinterpret_cast<CFDataImpl*>(base);
  std::free(d->bytes);
  d->~CFDataImpl();
  std::free(d);
}

static bool equalData(CFTypeRef a, CFTypeRef b) {
  const CFDataImpl* x = static_cast<const CFDataImpl*>(a);
  const CFDataImpl* y = static_cast<const CFDataImpl*>(b);
  return x->length == y->length &&
         (x->length == 0 || std::memcmp(x->bytes, y->bytes, static_cast<size_t>(x->length)) == 0);
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
  if (length < 0 || (length > 0 && !bytes)) return nullptr;
  UInt8* copy = nullptr;
  if (length > 0) {
    copy = static_cast<UInt8*>(std::malloc(static_cast<size_t>(length)));
    if (!copy) return nullptr;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
  }
  void* mem = std::malloc(sizeof(CFDataImpl));
  if (!mem) {
    std::free(copy);
    return nullptr;
  }
  CFDataImpl* d = new (mem) CFDataImpl{};
  d->base.finalize = finalizeData;
  d->base.typeID = kCFStandInDataTypeID;
  d->base.equal = equalData;
  d->length = length;
  d->bytes = copy;
  return d;
}

CFIndex CFDataGetLength(CFDataRef data) {
  return data ? data->length : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
  return data ? data->bytes : nullptr;
}

CFTypeID CFDataGetTypeID() {
  return kCFStandInDataTypeID;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
  if (!data || !buffer || range.location < 0 || range.length <= 0 ||
      range.location > data->length || range.length > data->length - range.location)
    return;
  std::memcpy(buffer, data->bytes + range.location, static_cast<size_t>(range.length));
}
