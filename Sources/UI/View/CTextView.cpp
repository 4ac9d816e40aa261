#include "CTextView.h"

namespace zun {

CObject* CTextView::create() {
  return poolNew<CTextView>();
}

}  // namespace zun
