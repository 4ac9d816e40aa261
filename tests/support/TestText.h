#pragma once

// Text of the framework's strings and error records as std::string, and its byte buffers
// as std::vector, for comparisons in tests: one set of helpers every test area shares.

#include <cstdint>
#include <string>
#include <vector>

#include "CArray.h"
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
// The buffer's bytes.
std::vector<uint8_t> bytesOf(const CByteBuffer& b);

}  // namespace zun::test
