#pragma once

// A process that owns an ordered chain of child processes between its input and its
// output, grown and shrunk at either end. Without children the input passes through to
// the output links (the graph forwards a childless process's port 0).

#include <cstdint>

#include "CArray.h"
#include "CAudioProcessBuildJob.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CString.h"

namespace zun {

struct CProcessSeqEntry {
  CString name;
  CAudioProcessBase* child = nullptr;
};

// Children a sequence asked for, made by a builder, and children it dropped, destroyed there.
struct CSeqBuildJob final : CAudioProcessBuildJob {
  ~CSeqBuildJob() override;
  void build() override;

  uint8_t numbering = 0;
  struct CItem {
    int32_t position;
    const char* baseName;
    CAudioProcessDefBase* definition;
    int32_t number;
  };
  // Request, in insertion order; result: one entry per item (null when it failed).
  CArray<CItem, 8> items;
  CArray<CProcessSeqEntry*, 8> built;
};

class CModProcessSeq : public CAudioProcessBase {
public:
  CModProcessSeq();
  ~CModProcessSeq() override;
  void reset() override;
  void process() override;
  void disconnectAll() override;

  // Creates a child of definition at position (0 .. count), named after this process and
  // baseName (with a running number when numbering); element -1: this process's element.
  void insertChild(int32_t position, const CString& baseName, CAudioProcessDefBase* definition,
                   int32_t element);
  void removeChild(int32_t position);
  // The entry (name and child made elsewhere) goes to position and is wired in.
  void insertEntry(int32_t position, CProcessSeqEntry* entry);
  // Unwires the child at position; it is kept in retired (for a builder) instead of deleted.
  void detachChild(int32_t position, CArray<CAudioProcessBase*, 8>* retired);

  int32_t childCount() const { return m_entries.count(); }
  const CProcessSeqEntry& entry(int32_t i) const { return *m_entries[i]; }

protected:
  uint8_t m_numbering = 0;
  int32_t m_nameCounter = 0;
  CArray<CProcessSeqEntry*, 8> m_entries;
};

}  // namespace zun
