#pragma once

// Error records of the stream classes. Location lines name the source the way the rest
// of the framework does ("Sources/Core/<Class>"), whatever folder holds the file.

#include <cstring>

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

// strerror_r gives its words either in the buffer (the POSIX form) or as its result.
inline const char* systemWords(int, const char* buffer) {
  return buffer;
}
inline const char* systemWords(const char* words, const char*) {
  return words;
}

// The system's words for an errno value ("Permission denied"), for messages a user reads.
inline CString reasonOf(int error) {
  char buffer[128] = {};
  return CString(systemWords(strerror_r(error, buffer, sizeof buffer), buffer));
}

}  // namespace zun::streams_detail
