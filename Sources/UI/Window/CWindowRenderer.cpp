#include "CWindowRenderer.h"

namespace zun {

namespace {

template <CError* (CWindowRenderer::*Handler)()>
CError* forward(CObject* o) {
  if (CError* e = (static_cast<CWindowRenderer*>(o)->*Handler)())
    return ZUN_LOCATION("Sources/UI/CWindowRenderer", e, CString::empty());
  return nullptr;
}

}  // namespace

CObject* CWindowRenderer::create() {
  return poolNew<CWindowRenderer>();
}

void CWindowRenderer::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addHandler("content-ready", &forward<&CWindowRenderer::onContentReady>);
  info->addHandler("update-window-bounds", &forward<&CWindowRenderer::onUpdateWindowBounds>);
  info->addHandler("close-window", &forward<&CWindowRenderer::onCloseWindow>);
  info->addHandler("minimize-window", &forward<&CWindowRenderer::onMinimizeWindow>);
  info->addHandler("focus-lost", &forward<&CWindowRenderer::onFocusLost>);
}

}  // namespace zun
