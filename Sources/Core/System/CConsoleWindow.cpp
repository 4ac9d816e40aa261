#include "CConsoleWindow.h"

#include "CSystem.h"

namespace zun {

CConsoleWindow::CConsoleWindow() : CThread(CString("console")) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  CError* err = runThread(false);
  if (err) CSystem::showErrorBox(err);
}

CConsoleWindow::~CConsoleWindow() {
  // The thread goes first: its body uses the mutex.
  stop();
  pthread_mutex_destroy(&m_mutex);
}

void CConsoleWindow::writeLine(const char* line) {
  pthread_mutex_lock(&m_mutex);
  m_lines.add(CString(line));
  if (m_lines.count() > kMaxLines) m_lines.remove(0);
  pthread_mutex_unlock(&m_mutex);
}

void CConsoleWindow::clear() {
  pthread_mutex_lock(&m_mutex);
  m_lines.clear();
  pthread_mutex_unlock(&m_mutex);
}

CError* CConsoleWindow::run() {
  pthread_mutex_lock(&m_mutex);
  pthread_mutex_unlock(&m_mutex);
  while (waitSignal()) {
  }
  return nullptr;
}

CStringList CConsoleWindow::lines() {
  pthread_mutex_lock(&m_mutex);
  CStringList copy(m_lines);
  pthread_mutex_unlock(&m_mutex);
  return copy;
}

}  // namespace zun
