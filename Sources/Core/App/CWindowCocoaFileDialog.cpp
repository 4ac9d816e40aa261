#include "CWindowCocoaFileDialog.h"

#include "CError.h"
#include "CFileDialog.h"

CWindowCocoaFileDialog_k4tzrw0e* CWindowCocoaFileDialog_k4tzrw0e::initZunFileDialog(
    zun::CFileDialog* dialog) {
  m_zunFileDialog = dialog;
  setReleasedWhenClosed(YES);
  return this;
}

void CWindowCocoaFileDialog_k4tzrw0e::postZunEventOpen(int32_t id) {
  performSelectorAfterDelay(
      [](NSObject* target, int32_t arg) {
        static_cast<CWindowCocoaFileDialog_k4tzrw0e*>(target)->postedZunEventOpen(arg);
      },
      id, 0.0);
}

void CWindowCocoaFileDialog_k4tzrw0e::postZunEventClose(int32_t id) {
  performSelectorAfterDelay(
      [](NSObject* target, int32_t arg) {
        static_cast<CWindowCocoaFileDialog_k4tzrw0e*>(target)->postedZunEventClose(arg);
      },
      id, 0.0);
}

void CWindowCocoaFileDialog_k4tzrw0e::postedZunEventOpen(int32_t id) {
  if (!m_zunFileDialog) return;
  if (zun::CError* e = m_zunFileDialog->handleEvent(id)) {
    zun::CError::log(e);
    zun::CError::free(e);
  }
}

void CWindowCocoaFileDialog_k4tzrw0e::postedZunEventClose(int32_t id) {
  if (m_zunFileDialog) m_zunFileDialog->closeRequest(id);
}
