#include "CProfilerList.h"

#include "CTextReader.h"
#include "CTextWriter.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/CProfilerList";

CError* profilerLocated(CError* e) {
  return CError::make(e, CString(kPath), __LINE__, CString(), CString());
}
}  // namespace

CProfilerList::CProfilerList(const CString& path) : m_path(path) {}

CProfilerList::~CProfilerList() {
  poolDelete(m_file);
}

CError* CProfilerList::load(int32_t lockTimeoutMsec) {
  m_namesById.clear();
  m_idsByName.clear();
  m_highestId = -1;
  poolDelete(m_file);
  m_file = poolNew<CFileReader>();
  auto drop = [&] {
    poolDelete(m_file);
    m_file = nullptr;
  };
  if (CError* e = m_file->open(m_path, true)) {
    drop();
    return profilerLocated(e);
  }
  bool locked = false;
  if (CError* e = m_file->lock(locked, lockTimeoutMsec, 10)) {
    drop();
    return profilerLocated(e);
  }
  if (!locked) {
    drop();
    return CError::make(nullptr, CString(kPath), __LINE__, CString(),
                        CString("@zunstr_CProfilerList_open File was not locked."));
  }
  {
    CTextReader reader;
    if (CError* e = reader.open(*m_file, false, CTextReader::kUtf8)) {
      drop();
      return profilerLocated(e);
    }
    reader.setSkipNextLineBreak(false);
    reader.setLineBreaksIgnored(false);
    CString fields[2];
    int fieldCount = 0;
    CString current;
    bool any = false;
    for (;;) {
      const uint32_t c = reader.getChar();
      if (c == ';') {
        if (fieldCount < 2) fields[fieldCount] = current;
        ++fieldCount;
        current = CString();
        any = true;
        continue;
      }
      if (c == 10 || c == 0) {
        if (any || !current.isEmpty()) {
          if (fieldCount < 2) fields[fieldCount] = current;
          ++fieldCount;
        }
        if (fieldCount >= 1) {
          const int32_t id = fields[0].toInt(0);
          const CString name = fieldCount >= 2 ? fields[1] : CString();
          m_idsByName.findOrInsert(name)->value = id;
          m_namesById.findOrInsert(id)->value = name;
          if (id > m_highestId) m_highestId = id;
        }
        fields[0] = fields[1] = current = CString();
        fieldCount = 0;
        any = false;
        if (c == 0) break;
        continue;
      }
      if (c < 256)
        current.appendChar(char(c));
      else {
        const uint32_t wide[2] = {c, 0};
        current.append(CString(wide));
      }
    }
  }
  if (lockTimeoutMsec < 0) {
    CError* e = m_file->close();
    drop();
    if (e) return profilerLocated(e);
  }
  return nullptr;
}

int32_t CProfilerList::getId(const CString& name) {
  bool inserted = false;
  auto* node = m_idsByName.findOrInsert(name, &inserted);
  if (inserted) {
    node->value = ++m_highestId;
    m_namesById.findOrInsert(node->value)->value = name;
  }
  return node->value;
}

CError* CProfilerList::save() {
  CTextWriter writer(CString("\n"));
  CError* err = m_file ? writer.inherit(*m_file) : writer.open(m_path);
  poolDelete(m_file);
  m_file = nullptr;
  if (err) return profilerLocated(err);
  for (auto& entry : m_namesById) {
    if (CError* e = writer.writeLine(CString::fromInt(entry.key) + ";" + entry.value, true))
      return profilerLocated(e);
  }
  if (CError* e = writer.close(true)) return profilerLocated(e);
  return nullptr;
}

}  // namespace zun
