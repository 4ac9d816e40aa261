#pragma once

// Error records of the plug-in instance: a new message, or a location line added to an
// error passed up.

#include "CError.h"
#include "CString.h"

namespace zun {

inline constexpr const char* kWrapperPath = "Sources/Audio/CAudioWrapper";

#define WRAPPER_FAIL(message)                                                 \
  ::zun::CError::make(nullptr, ::zun::CString(::zun::kWrapperPath), __LINE__, \
                      ::zun::CString::empty(), ::zun::CString(message))
#define WRAPPER_FAIL_1(message, a1)                                           \
  ::zun::CError::make(nullptr, ::zun::CString(::zun::kWrapperPath), __LINE__, \
                      ::zun::CString::empty(), ::zun::CString(message), (a1))
#define WRAPPER_PASS(error)                                                   \
  ::zun::CError::make((error), ::zun::CString(::zun::kWrapperPath), __LINE__, \
                      ::zun::CString::empty(), ::zun::CString::empty())

}  // namespace zun
