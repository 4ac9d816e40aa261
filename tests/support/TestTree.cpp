#include "TestTree.h"

#include <gtest/gtest.h>

#include "TestText.h"

namespace zun::test {

CError* buildChild(CObject*& out, CObject* parent, const char* type, const char* name,
                   const CTreeAttrs& attrs, const CChildWay& way) {
  out = nullptr;
  CObject* o = nullptr;
  CError* first = parent->addChild(&o, CString(type), CString(name), false);
  out = o;
  if (first || !o) return first;
  if (way.afterAdd) way.afterAdd(o);
  if (!way.initialise) return first;
  auto step = [&](CError* e) {
    if (!first)
      first = e;
    else
      CError::free(e);
  };
  auto go = [&] { return !first || way.carryOn; };
  for (const auto& [key, value] : attrs) {
    if (!go()) break;
    if (way.skipEmpty && value.empty()) continue;
    CError* e = o->setAttr(CString(key.c_str()), CString(value.c_str()), way.applyNow);
    if (way.ignoreRefusedAttrs)
      CError::free(e);
    else
      step(e);
  }
  if (go()) step(o->init());
  if (go()) step(o->initAttrs());
  if (go() && way.beforeChilds) way.beforeChilds(o);
  if (go() && way.makeChildren) step(way.makeChildren(o));
  if (go()) step(o->initChilds());
  if (way.phase && (!first || !way.phaseOnSuccess)) o->setPhase(way.phase);
  return first;
}

void keepOrFail(CError* e, CError** failure, const char* name) {
  if (failure)
    *failure = e;
  else if (e)
    ADD_FAILURE() << name << ": " << takeMessage(e);
}

CObject* makeChildWith(CObject* parent, const char* type, const char* name, const CTreeAttrs& attrs,
                       std::string* error, const CChildWay& way) {
  CObject* o = nullptr;
  const std::string message = takeMessage(buildChild(o, parent, type, name, attrs, way));
  if (error)
    *error = message;
  else if (!message.empty())
    ADD_FAILURE() << name << ": " << message;
  return o;
}

}  // namespace zun::test
