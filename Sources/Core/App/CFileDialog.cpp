#include "CFileDialog.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {
CFileDialog* s_dialog = nullptr;
}

CFileDialog::CFileDialog() : m_initialDirectory(".") {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

CFileDialog::~CFileDialog() {
  m_requests.clear();
  pthread_mutex_destroy(&m_mutex);
}

CError* CFileDialog::init(const CString&) {
  m_lastPath = CString();
  return nullptr;
}

CFileDialog* CFileDialog::global() {
  return s_dialog;
}

void CFileDialog::startup() {
  if (!s_dialog) s_dialog = poolNew<CFileDialog>();
}

void CFileDialog::teardown() {
  poolDelete(s_dialog);
  s_dialog = nullptr;
}

}  // namespace zun
