#pragma once

// File helpers of the build-time tools that load a compiled description as an embedded
// resource.

#include "CArray.h"
#include "CError.h"
#include "CString.h"

namespace zun {

// The whole file (at most 1 GB).
CError* readToolFile(const CString& path, CByteBuffer& out);
// An embedded-resource block of bytes: u32 size, then the bytes.
CByteBuffer resourceBlock(const CByteBuffer& bytes);
// Writes every line of e to standard error after the tool's name, frees it; returns 1.
int reportToolError(const char* tool, CError* e);

}  // namespace zun
