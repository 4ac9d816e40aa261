#include "CModProcessSeq.h"

#include "CZunMemAllocator.h"

namespace zun {

CSeqBuildJob::~CSeqBuildJob() {
  for (CProcessSeqEntry* e : built)
    if (e) {
      poolDelete(e->child);
      poolDelete(e);
    }
}

void CSeqBuildJob::build() {
  destroyRetired();
  built.clear();
  for (const CItem& item : items) {
    auto* entry = poolNew<CProcessSeqEntry>();
    entry->name = CString::concat(CString::concat(fullName, "."), CString(item.baseName));
    if (numbering) entry->name = CString::concat(entry->name, CString::fromInt(item.number));
    entry->child = make(item.definition, entry->name, context, group, int32_t(element), pool);
    if (!entry->child) {
      poolDelete(entry);
      entry = nullptr;
    }
    built.add(entry);
  }
  markBuilt();
}

CModProcessSeq::CModProcessSeq() {
  m_isLeaf = 0;
}

CModProcessSeq::~CModProcessSeq() {
  for (int32_t i = m_entries.count() - 1; i >= 0; --i) {
    poolDelete(m_entries[i]->child);
    poolDelete(m_entries[i]);
  }
}

void CModProcessSeq::reset() {
  CAudioProcessBase::reset();
  for (CProcessSeqEntry* e : m_entries)
    if (e->child) e->child->reset();
}

void CModProcessSeq::process() {
  prepareInputs();
  releaseInputs();
  for (CProcessSeqEntry* e : m_entries)
    if (e->child) e->child->process();
}

void CModProcessSeq::disconnectAll() {
  for (CProcessSeqEntry* e : m_entries)
    if (e->child) e->child->disconnectAll();
  CAudioProcessBase::disconnectAll();
}

void CModProcessSeq::insertChild(int32_t p, const CString& baseName,
                                 CAudioProcessDefBase* definition, int32_t element) {
  const int32_t n = m_entries.count();
  if (p < 0 || p > n) return;
  auto* entry = poolNew<CProcessSeqEntry>();
  entry->name = CString::concat(CString::concat(m_fullName, "."), baseName);
  if (m_numbering) entry->name = CString::concat(entry->name, CString::fromInt(m_nameCounter++));
  entry->child = CAudioProcessBuildJob::make(definition, entry->name, m_context, m_groupIndex,
                                             element < 0 ? int32_t(m_elementIndex) : element,
                                             m_pool);
  if (!entry->child) {
    // A child that cannot be made is skipped; the chain stays as it was.
    poolDelete(entry);
    return;
  }
  insertEntry(p, entry);
}

void CModProcessSeq::insertEntry(int32_t p, CProcessSeqEntry* entry) {
  const int32_t n = m_entries.count();
  CAudioProcessBase* child = entry->child;
  // Unhook the chain where the child goes.
  if (p == 0 && n >= 1) disconnectPort(0, m_entries[0]->child, 0);
  if (p == n && n >= 1) CAudioProcessBase::removeChild(m_entries[n - 1]->child);
  if (p > 0 && p < n) m_entries[p - 1]->child->removeOutput(m_entries[p]->child, 0, 0);

  m_entries.add(entry);
  for (int32_t i = m_entries.count() - 1; i > p; --i) m_entries[i] = m_entries[i - 1];
  m_entries[p] = entry;

  if (p > 0)
    m_entries[p - 1]->child->addOutput(child, 0, 0);
  else
    connectPort(0, child, 0);
  if (p + 1 < m_entries.count())
    child->addOutput(m_entries[p + 1]->child, 0, 0);
  else
    addChild(child);
}

void CModProcessSeq::removeChild(int32_t p) {
  detachChild(p, nullptr);
}

void CModProcessSeq::detachChild(int32_t p, CArray<CAudioProcessBase*, 8>* retired) {
  const int32_t n = m_entries.count();
  if (p < 0 || p >= n) return;
  CAudioProcessBase* child = m_entries[p]->child;
  const bool last = p == n - 1;
  if (p > 0) {
    m_entries[p - 1]->child->removeOutput(child, 0, 0);
    if (!last) m_entries[p - 1]->child->addOutput(m_entries[p + 1]->child, 0, 0);
  } else {
    disconnectPort(0, child, 0);
    if (n >= 2) connectPort(0, m_entries[1]->child, 0);
  }
  if (last) {
    CAudioProcessBase::removeChild(child);
    if (n >= 2) addChild(m_entries[p - 1]->child);
  }
  child->disconnectAll();
  CProcessSeqEntry* entry = m_entries[p];
  m_entries.removeAt(p);
  if (retired)
    retired->add(entry->child);
  else
    poolDelete(entry->child);
  poolDelete(entry);
}

}  // namespace zun
