#include "ToolFiles.h"

#include <cstdio>
#include <cstring>

#include "CFileStream.h"

namespace zun {

CError* readToolFile(const CString& path, CByteBuffer& out) {
  CFileReader file;
  if (CError* e = file.open(path, false)) return e;
  int64_t size = 0;
  CError* e = file.getSize(size);
  if (!e && (size < 0 || size > (int64_t{1} << 30)))
    e = CError::make(nullptr, CString("tools/common/ToolFiles.cpp"), __LINE__, path,
                     CString("@zunstr_ToolFiles_readToolFile_Size File too large."));
  if (!e) {
    out.resize(static_cast<uint32_t>(size));
    if (size > 0) e = file.read(out.data(), static_cast<int32_t>(size));
  }
  CError::free(file.close());
  return e;
}

CByteBuffer resourceBlock(const CByteBuffer& bytes) {
  CByteBuffer block;
  const uint32_t n = bytes.size();
  block.resize(n + 4);
  const uint8_t head[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
  std::memcpy(block.data(), head, 4);
  if (n) std::memcpy(block.data() + 4, bytes.data(), n);
  return block;
}

int reportToolError(const char* tool, CError* e) {
  CString text;
  CError::takeText(e, text, true);
  CByteBuffer utf8 = text.toUTF8();
  std::fprintf(stderr, "%s: %s", tool, reinterpret_cast<const char*>(utf8.data()));
  return 1;
}

}  // namespace zun
