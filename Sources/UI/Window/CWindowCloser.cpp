#include "CWindowCloser.h"

namespace zun {

CObject* CWindowCloser::create() {
  return poolNew<CWindowCloser>();
}

CObject* CWindowOpener::create() {
  return poolNew<CWindowOpener>();
}

}  // namespace zun
