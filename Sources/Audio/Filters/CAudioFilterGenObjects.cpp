#include "CAudioFilterGenObjects.h"

namespace zun {

namespace {

constexpr const char* kArrayPath = "Sources/Audio/Filters/CAudioFilterGenArray";
constexpr const char* kSerialPath = "Sources/Audio/Filters/CAudioFilterSerialGen";

CError* wrap(CError* e, const char* path, int line, CObject* object) {
  return CError::make(e, CString(path), line, object->getFullName(), CString::empty());
}

CError* resolveGen(CObject* object, const CAudioFilterGen** out, const char* path, int line) {
  CAudioFilterGenObject* gen = nullptr;
  if (CError* e = object->findObjectByAttr(&gen, CString("fltgen"), true))
    return wrap(e, path, line, object);
  *out = gen ? gen->generator() : nullptr;
  return nullptr;
}

}  // namespace

CObject* CAudioFilterHBFGenObject::create() {
  return poolNew<CAudioFilterHBFGenObject>();
}

CError* CAudioFilterHBFGenObject::init() {
  if (CError* e = CObject::init()) return e;
  if (CError* e = m_core.setCoefficients(getAttrString("a"), getAttrString("b"), getFullName()))
    return e;
  return m_core.setLatency(getAttrInt("latency"), getFullName());
}

CObject* CAudioFilterRBJGenObject::create() {
  return poolNew<CAudioFilterRBJGenObject>();
}

CError* CAudioFilterRBJGenObject::init() {
  if (CError* e = CObject::init()) return e;
  return m_core.configure(getAttrString("type"), getAttrBool("is-q"), getAttrBool("is-type2"),
                          getAttrBool("is-inverted"), getAttrBool("is-gain-q"), getFullName());
}

CObject* CAudioFilterMagnusGenObject::create() {
  return poolNew<CAudioFilterMagnusGenObject>();
}

CError* CAudioFilterMagnusGenObject::init() {
  if (CError* e = CObject::init()) return e;
  return m_core.configure(getAttrString("type"), getFullName());
}

CObject* CAudioFilterLPHP1GenObject::create() {
  return poolNew<CAudioFilterLPHP1GenObject>();
}

CError* CAudioFilterLPHP1GenObject::init() {
  if (CError* e = CObject::init()) return e;
  return m_core.configure(getAttrString("type"), getFullName());
}

CObject* CAudioFilterSerialGenItemObject::create() {
  return poolNew<CAudioFilterSerialGenItemObject>();
}

CError* CAudioFilterSerialGenItemObject::init() {
  if (CError* e = CObject::init()) return wrap(e, kSerialPath, 11, this);
  const CAudioFilterGen* gen = nullptr;
  if (CError* e = resolveGen(this, &gen, kSerialPath, 13)) return e;
  m_item.setGenerator(gen);
  m_item.setAdjust(getAttrString("adjust"));
  m_item.setAdjustPow(getAttrString("adjust-pow"));
  return nullptr;
}

CObject* CAudioFilterSerialGenObject::create() {
  return poolNew<CAudioFilterSerialGenObject>();
}

CError* CAudioFilterSerialGenObject::initChilds() {
  if (CError* e = CObject::initChilds()) return wrap(e, kSerialPath, 41, this);
  for (CObject* child : getChildren())
    if (auto* item = dynamic_cast<CAudioFilterSerialGenItemObject*>(child))
      m_core.addItem(&item->item());
  return nullptr;
}

CObject* CAudioFilterGenArrayItem::create() {
  return poolNew<CAudioFilterGenArrayItem>();
}

CError* CAudioFilterGenArrayItem::init() {
  if (CError* e = CObject::init()) return wrap(e, kArrayPath, 66, this);
  if (!dynamic_cast<CAudioFilterGenArrayObject*>(getParent()))
    return CError::make(nullptr, CString(kArrayPath), 71, getFullName(),
                        CString("@zunstr_CAudioFilterGenArrayItem_init_InvalidParent "
                                "CAudioFilterGenArray class parent expected."));
  if (CError* e = resolveGen(this, &m_gen, kArrayPath, 74)) return e;
  m_index = getAttrInt("index");
  return nullptr;
}

CObject* CAudioFilterGenArrayObject::create() {
  return poolNew<CAudioFilterGenArrayObject>();
}

CError* CAudioFilterGenArrayObject::initChilds() {
  if (CError* e = CObject::initChilds()) return wrap(e, kArrayPath, 11, this);
  for (CObject* child : getChildren())
    if (auto* item = dynamic_cast<CAudioFilterGenArrayItem*>(child))
      if (item->index() >= 0) m_array.setItem(item->index(), item->generator());
  return nullptr;
}

}  // namespace zun
