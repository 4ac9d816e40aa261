// Placement attribute texts on small view trees, then a layout: no crash, no rectangle
// that is not finite, and every call returns.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CError.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CViewBasePlacement.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

class CFuzzView : public CViewBasePlacement {
public:
  static CObject* create() { return poolNew<CFuzzView>(); }
  static void registerHandlers(CClassInfo* info) {
    CViewBasePlacement::registerHandlers(info);
    info->addHandler("mouse-exit", [](CObject*) -> CError* { return nullptr; });
  }
  CError* onViewShown(const CViewRect&, CViewBasePlacement*) override { return nullptr; }
  CError* updateMouseHover() override { return nullptr; }
};

const char* const kAttributes[] = {
    "alignment-h",   "alignment-v",     "compact-width",     "compact-height",
    "draw-opacity",  "inline-alignment-h", "inline-alignment-v", "inner-border",
    "is-disabled",   "is-hidden",       "is-inline-vertical", "is-new-inline-row",
    "is-visible",    "max-width",       "max-height",        "min-ratio-x",
    "min-ratio-y",   "min-width",       "min-height",        "offset-x",
    "offset-y",      "opacity",         "opaque-border",     "outer-border",
    "placement",     "ratio-x",         "ratio-y",           "scroller-width",
    "scroller-height", "spread",        "width",             "height",
};
constexpr int kAttributeCount = sizeof kAttributes / sizeof kAttributes[0];

void check(CViewBasePlacement* view) {
  CViewArea* a = view->getArea();
  if (!a) return;
  for (const CViewRect* r : {&a->clipRect, &a->totalRect})
    for (double v : {r->x, r->y, r->width, r->height})
      if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    CError::free(registerSystemTypes());
    static const CCreatorEntry kTypes[] = {
        {"fuzz:view", &CFuzzView::create, &CFuzzView::registerHandlers}, {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)registered;
  if (size < 2) return 0;
  CObject* shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* ui = nullptr;
  CObject* windowData = nullptr;
  CError::free(root->addChild(&ui, CString("core:object"), CString("ui"), false));
  CError::free(ui->addChild(&windowData, CString("ui:window-shared-data"),
                            CString("window-shared-data"), false));

  // The first byte shapes the tree: up to 8 views below the root view, each under an
  // earlier one, every third scrollable.
  const int count = 1 + data[0] % 8;
  CFuzzView* views[9] = {};
  for (int i = 0; i <= count; ++i) {
    CObject* parent = i == 0 ? root : views[(data[1] + i * 7) % i];
    CObject* made = nullptr;
    CError::free(parent->addChild(&made, CString("fuzz:view"),
                                  CString(i == 0 ? "main" : "v"), false));
    views[i] = static_cast<CFuzzView*>(made);
    if (i == 0) {
      CError::free(made->setAttr(CString("is-root-view"), CString("true"), false));
      CError::free(made->setAttr(CString("width"), CString("300"), false));
      CError::free(made->setAttr(CString("height"), CString("200"), false));
    } else if ((data[1] >> (i % 8)) & 1) {
      CError::free(made->setAttr(CString("is-scrollable"), CString("true"), false));
    }
    CError::free(made->init());
    CError::free(made->initAttrs());
    CError::free(made->initChilds());
  }
  // Then lines: a view byte, an attribute byte (32 and up: the window scale from the
  // text), the text.
  size_t start = 2;
  int lines = 0;
  for (size_t i = 2; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    if (i - start >= 2) {
      CFuzzView* view = views[data[start] % (count + 1)];
      const int attribute = data[start + 1] % (kAttributeCount + 1);
      CString text;
      text.setUTF8(data + start + 2, static_cast<int32_t>(i - start - 2));
      if (attribute == kAttributeCount) {
        bool ok = false;
        const double scale = CString::parseDouble(CString::copyAsNarrow(text).narrowData(), &ok);
        views[0]->getArea()->setScale(scale, scale);
      } else {
        CError::free(view->setAttr(CString(kAttributes[attribute]), text, true));
      }
      if (++lines % 4 == 0) CError::free(views[0]->ensureLayout());
    }
    start = i + 1;
  }
  CError::free(views[0]->ensureLayout());
  for (int i = 0; i <= count; ++i) check(views[i]);
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
  return 0;
}
