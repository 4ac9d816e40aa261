#pragma once

// One undo record shared by the UI parameters of one user action (linked drags, a
// control array's multi-element write). The bridges of the parameters taking part file
// their writes under the group's record; at the end of the action the record is
// submitted, titled from the names of the parameters that really changed and the groups
// they showed, or removed when nothing changed, and a fresh record is opened for the
// next action. A plain member of its owner; editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"

namespace zun {

class CAudioInterfaceClient;
class CUIParam;

class CUIParamUndoGroup {
public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  CUIParamUndoGroup() = default;
  // A record still open is removed on the audio side: an owner that goes away leaves no
  // half-open record behind. The client must outlive the group.
  ~CUIParamUndoGroup();
  CUIParamUndoGroup(const CUIParamUndoGroup&) = delete;
  CUIParamUndoGroup& operator=(const CUIParamUndoGroup&) = delete;

  // Binds the client and opens an untitled record (not mergeable).
  void init(CAudioInterfaceClient* client);
  // Adds a parameter once and files its bridge's writes under the group's record.
  // Parameters without a bridge, or whose bridge has no description yet, are skipped.
  void addParam(CUIParam* param);
  // Ends the action: submits (or removes) the record, detaches the parameters and opens
  // a new record (not mergeable).
  void collect(const CString& title);
  void submit(const CString& title);
  CString buildTitle(const CString& title) const;
  // collect with an empty title; the next record is mergeable.
  void restart();
  // Ends the action without gathering names: an open record is removed.
  void finish();
  // Detaches every parameter; the record stays open.
  void clear();
  // Replaces the open record (removed first) by a new one; returns its id.
  uint32_t setUndoId(bool mergeable);

  uint32_t undoId() const { return m_undoId; }
  int32_t paramCount() const { return m_params.count(); }
  bool isAllSingleGroup() const { return m_allSingleGroup; }

private:
  void endAction(const CString& title, bool gather, bool nextMergeable);
  void detachAll();
  uint32_t createRecord(bool mergeable);

  CArray<CUIParam*, 8> m_params;
  CAudioInterfaceClient* m_client = nullptr;
  CMap<CString, CStringList> m_namesByGroup;
  bool m_allSingleGroup = true;
  uint32_t m_undoId = kNone;
};

}  // namespace zun
