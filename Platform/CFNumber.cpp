#include "CFNumber.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

struct CFNumberImpl {
  CFRuntimeBase base;  // first member: a CFTypeRef points here
  CFNumberType type;
  bool isFloat;
  int64_t i;  // the value when !isFloat
  double f;   // the value when isFloat
};

namespace {

// Size and kind of each type on this machine; size 0 for an unknown type.
struct TypeShape {
  size_t size;
  bool isFloat;
};

TypeShape shapeOf(CFNumberType type) {
  switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return {1, false};
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return {2, false};
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return {4, false};
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
      return {8, false};
    case kCFNumberLongType:
      return {sizeof(long), false};
    case kCFNumberCFIndexType:
      return {sizeof(CFIndex), false};
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      return {4, true};
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
      return {8, true};
    default:
      return {0, false};
  }
}

void finalizeNumber(CFRuntimeBase* base) {
  CFNumberImpl* n = reinterpret_cast<CFNumberImpl*>(base);
  n->~CFNumberImpl();
  std::free(n);
}

double asDouble(const CFNumberImpl* n) {
  return n->isFloat ? n->f : static_cast<double>(n->i);
}

bool equalNumbers(CFTypeRef a, CFTypeRef b) {
  const CFNumberImpl* x = static_cast<const CFNumberImpl*>(a);
  const CFNumberImpl* y = static_cast<const CFNumberImpl*>(b);
  if (!x->isFloat && !y->isFloat) return x->i == y->i;
  return asDouble(x) == asDouble(y);
}

template <typename T>
bool storeInt(const CFNumberImpl* n, void* out) {
  constexpr int64_t lo = std::numeric_limits<T>::min();
  constexpr int64_t hi = std::numeric_limits<T>::max();
  int64_t v;
  bool exact = true;
  if (n->isFloat) {
    const double f = n->f;
    if (std::isnan(f)) {
      v = 0;
      exact = false;
    } else if (f <= static_cast<double>(lo)) {
      v = lo;
      exact = f == static_cast<double>(lo);
    } else if (f >= static_cast<double>(hi)) {
      v = hi;
      exact = false;
    } else {
      v = static_cast<int64_t>(f);
      exact = static_cast<double>(v) == f;
    }
  } else {
    v = n->i < lo ? lo : (n->i > hi ? hi : n->i);
    exact = v == n->i;
  }
  *static_cast<T*>(out) = static_cast<T>(v);
  return exact;
}

}  // namespace

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  const TypeShape shape = shapeOf(theType);
  if (shape.size == 0 || !valuePtr) return nullptr;
  void* mem = std::malloc(sizeof(CFNumberImpl));
  if (!mem) return nullptr;
  CFNumberImpl* n = new (mem) CFNumberImpl{};
  n->base.finalize = finalizeNumber;
  n->base.typeID = kCFStandInNumberTypeID;
  n->base.equal = equalNumbers;
  n->type = theType;
  n->isFloat = shape.isFloat;
  if (shape.isFloat) {
    n->f = shape.size == 4 ? *static_cast<const float*>(valuePtr)
                           : *static_cast<const double*>(valuePtr);
  } else {
    switch (shape.size) {
      case 1:
        n->i = *static_cast<const int8_t*>(valuePtr);
        break;
      case 2:
        n->i = *static_cast<const int16_t*>(valuePtr);
        break;
      case 4:
        n->i = *static_cast<const int32_t*>(valuePtr);
        break;
      default:
        n->i = *static_cast<const int64_t*>(valuePtr);
        break;
    }
  }
  return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) {
  return number ? number->type : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  return number && number->isFloat;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const TypeShape shape = shapeOf(theType);
  if (!number || !valuePtr || shape.size == 0) return false;
  if (shape.isFloat) {
    const double v = asDouble(number);
    if (shape.size == 8) {
      *static_cast<double*>(valuePtr) = v;
      return number->isFloat || (v >= -9223372036854775808.0 && v < 9223372036854775808.0 &&
                                 static_cast<int64_t>(v) == number->i);
    }
    const float f = static_cast<float>(v);
    *static_cast<float*>(valuePtr) = f;
    return std::isnan(v) || static_cast<double>(f) == v;
  }
  switch (shape.size) {
    case 1:
      return storeInt<int8_t>(number, valuePtr);
    case 2:
      return storeInt<int16_t>(number, valuePtr);
    case 4:
      return storeInt<int32_t>(number, valuePtr);
    default:
      return storeInt<int64_t>(number, valuePtr);
  }
}

CFTypeID CFNumberGetTypeID() {
  return kCFStandInNumberTypeID;
}
