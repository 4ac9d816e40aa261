#pragma once

// "ui:history": undo, redo and a pop-up of every undo step of the instance. The history
// lives on the audio side; the interface client keeps the labels and the position it last
// reported, and this view copies them into its children (".history-list", ".button-undo",
// ".button-redo" and, with "is-log-enabled", ".button-select") whenever the client runs
// "undo-history-changed". Clicks only request a position: nothing here changes until the
// audio side answers. Draws nothing itself. Editor thread only.

#include <cstdint>

#include "CTarget.h"
#include "CView.h"

namespace zun {

class CAudioInterfaceClient;
class CValueList;

class CHistory : public CView {
public:
  // The position the client reports while there is none.
  static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

  CHistory() = default;
  ~CHistory() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;
  CError* onPopupResult(CAttrMap& data) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onHistoryChange();
  virtual CError* onRedoClicked();
  virtual CError* onUndoClicked();

  // Requests the position current + step (32-bit unsigned arithmetic).
  void moveHistoryPos(int32_t step);

  CObject* undoButton() const { return m_undoButton; }
  CObject* selectButton() const { return m_selectButton; }
  CObject* redoButton() const { return m_redoButton; }
  CValueList* historyList() const { return m_historyList; }

private:
  void requestPos(uint32_t position);

  CObject* m_undoButton = nullptr;
  CObject* m_selectButton = nullptr;
  CObject* m_redoButton = nullptr;
  CValueList* m_historyList = nullptr;
  CTarget<CAudioInterfaceClient*> m_client;
};

}  // namespace zun
