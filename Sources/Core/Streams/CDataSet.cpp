#include "CDataSet.h"

#include "CArray.h"
#include "CFileStream.h"
#include "CMemoryReader.h"
#include "COutputBufStream.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "private/CStreamErrors.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/CDataSet";
}

CError* CDataSet::load(const CString& name) {
  CResourceReader reader;
  if (CError* e = reader.open(name)) return ZUN_STREAM_PASS(e, kPath);
  if (CError* e = read(reader)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CDataSet::loadFromBuffer(const CByteBuffer& data) {
  CMemoryReader reader(data.data(), static_cast<int32_t>(data.size() & 0x7FFFFFFF));
  if (CError* e = read(reader)) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CDataSet::save(const CString& path) {
  CFileWriter file;
  if (CError* e = file.open(path, false)) return ZUN_STREAM_PASS(e, kPath);
  COutputBufStream buffered;
  if (CError* e = buffered.open(&file)) return ZUN_STREAM_PASS(e, kPath);
  if (CError* e = write(buffered)) return ZUN_STREAM_PASS(e, kPath);
  if (CError* e = buffered.flush()) return ZUN_STREAM_PASS(e, kPath);
  return nullptr;
}

CError* CDataSet::saveToBuffer(CByteBuffer& data) {
  CWriteSeqBuffer buffer;
  if (CError* e = write(buffer)) return ZUN_STREAM_PASS(e, kPath);
  buffer.copyTo(data);
  return nullptr;
}

}  // namespace zun
