// Attribute texts from descriptions and users: brace references, scheme references,
// typing and paths must never crash, overread or run without end.

#include <cstddef>
#include <cstdint>

#include "CError.h"
#include "CObject.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    CError::free(registerSystemTypes());
    return true;
  }();
  (void)registered;
  CObject* root = poolNew<CObject>(nullptr);
  CObject* a = nullptr;
  CObject* b = nullptr;
  CError::free(root->addChild(&a, CString("core:object"), CString("a"), false));
  CError::free(a->addChild(&b, CString("core:object"), CString("b"), false));
  // The input is split at line feeds into "name=text" settings, set on alternating
  // objects; a leading '!' stores the text without expansion.
  CObject* targets[] = {b, a, root};
  size_t start = 0;
  int turn = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '\n') continue;
    CString line;
    line.setUTF8(data + start, static_cast<int32_t>(i - start));
    start = i + 1;
    const int32_t eq = line.find(CString("="), 0);
    CObject* target = targets[turn++ % 3];
    if (eq < 0) {
      target->findObject(line);
      target->resolvePathName(line);
      continue;
    }
    CString name = line.substring(0, eq);
    const CString text = line.substring(eq + 1, -1);
    if (!name.isEmpty() && name.at(0) == '!')
      CError::free(target->setAttrLiteral(name.substring(1, -1), text, true));
    else
      CError::free(target->setAttr(name, text, true));
    CAttrValue* v = &target->attributes().findOrInsert(name)->value;
    v->getBool();
    v->getInt();
    v->getDouble();
    v->getString();
  }
  root->destroy();
  return 0;
}
