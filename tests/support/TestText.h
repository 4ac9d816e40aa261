#pragma once

// Text of the framework's strings and error records as std::string, for comparisons in
// tests: one set of helpers every test area shares.

#include <string>
#include <vector>

#include "CError.h"
#include "CString.h"

namespace zun::test {

// The string's text in UTF-8 (up to its first NUL).
std::string str(const CString& s);
// Every line of an error record, innermost message first; none for success.
std::vector<std::string> errorLines(const CError* e);
// The lines of an error record, which is freed.
std::vector<std::string> takeLines(CError* e);
// The first line (the message) of an error record, which is freed; "" for success.
std::string takeMessage(CError* e);

}  // namespace zun::test
