#pragma once

// Error records of the stream classes. Location lines name the source the way the rest
// of the framework does ("Sources/Core/<Class>"), whatever folder holds the file.

#include "CError.h"
#include "CString.h"

namespace zun::streams_detail {

// A new record with message (or cause extended by it).
#define ZUN_STREAM_ERROR(cause, path, ...) \
  ::zun::CError::make((cause), ::zun::CString(path), __LINE__, ::zun::CString(), __VA_ARGS__)
// cause passed up with one location line.
#define ZUN_STREAM_PASS(cause, path) \
  ::zun::CError::make((cause), ::zun::CString(path), __LINE__, ::zun::CString(), ::zun::CString())

inline CString num(int64_t v) {
  return CString::fromInt64(v);
}

}  // namespace zun::streams_detail
