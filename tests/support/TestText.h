#pragma once

// Text of the framework's strings as std::string, for comparisons in tests.

#include <string>

#include "CString.h"

namespace zun::test {

std::string str(const CString& s);

}  // namespace zun::test
