#include "CWindowCocoaContent.h"

CWindowCocoaContent_k4tzrw0e* CWindowCocoaContent_k4tzrw0e::initZunWindow(void* window) {
  m_window = window;
  return this;
}
