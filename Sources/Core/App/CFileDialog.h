#pragma once

// The process-wide file dialog's start-up part: made by the static initialiser and told
// the application id by the set-up. Showing dialogs belongs to the windows layer.

#include <pthread.h>

#include <cstdint>

#include "CError.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CFileDialog {
public:
  CFileDialog();
  ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // On this platform it only clears the last chosen path.
  CError* init(const CString& applicationId);

  const CString& initialDirectory() const { return m_initialDirectory; }

  // The process-wide dialog; null before startup and after teardown.
  static CFileDialog* global();
  static void startup();
  static void teardown();

private:
  CString m_title;
  CString m_lastPath;
  CString m_initialDirectory;
  CMap<int32_t, CString> m_requests;
  pthread_mutex_t m_mutex;  // recursive
};

}  // namespace zun
