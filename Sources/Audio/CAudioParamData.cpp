#include "CAudioParamData.h"

namespace zun {

CAudioParamDataItem* CAudioParamDataItemString::clone() const {
  return poolNew<CAudioParamDataItemString>(m_text);
}

CAudioParamDataItem* CAudioParamDataItemRaw::clone() const {
  return poolNew<CAudioParamDataItemRaw>(m_bytes);
}

CAudioParamData& CAudioParamData::operator=(const CAudioParamData& other) {
  if (this == &other) return *this;
  clear();
  m_lastId = other.m_lastId;
  for (auto& node : other.m_items) m_items.findOrInsert(node.key)->value = node.value->clone();
  return *this;
}

void CAudioParamData::clear() {
  for (auto& node : m_items) poolDelete(node.value);
  m_items.clear();
}

uint32_t CAudioParamData::add(CAudioParamDataItem* item) {
  const uint32_t id = ++m_lastId;
  put(id, item);
  return id;
}

void CAudioParamData::put(uint32_t id, CAudioParamDataItem* item) {
  auto* node = m_items.findOrInsert(static_cast<int32_t>(id));
  poolDelete(node->value);
  node->value = item;
}

uint32_t CAudioParamData::addString(const CString& text) {
  return add(poolNew<CAudioParamDataItemString>(text));
}

uint32_t CAudioParamData::addRaw(CByteBuffer& bytes) {
  const uint32_t id = add(poolNew<CAudioParamDataItemRaw>(bytes));
  bytes.clear();
  return id;
}

uint32_t CAudioParamData::addRawCopy(const CByteBuffer& bytes) {
  return add(poolNew<CAudioParamDataItemRaw>(bytes));
}

uint32_t CAudioParamData::addEmptyRaw() {
  return add(poolNew<CAudioParamDataItemRaw>());
}

const CAudioParamDataItem* CAudioParamData::find(uint32_t id) const {
  auto* node = m_items.find(static_cast<int32_t>(id));
  return node ? node->value : nullptr;
}

const CString& CAudioParamData::getString(uint32_t id) const {
  const CAudioParamDataItem* item = find(id);
  if (item && item->getType() == 1)
    return static_cast<const CAudioParamDataItemString*>(item)->text();
  return CString::empty();
}

const CByteBuffer& CAudioParamData::getRaw(uint32_t id) const {
  static const CByteBuffer kEmpty = CByteBuffer();
  const CAudioParamDataItem* item = find(id);
  if (item && item->getType() == 2)
    return static_cast<const CAudioParamDataItemRaw*>(item)->bytes();
  return kEmpty;
}

uint32_t CAudioParamData::copyItem(uint32_t id, const CAudioParamData& source,
                                   uint32_t fallbackType) {
  const CAudioParamDataItem* item = source.find(id);
  if (item) return add(item->clone());
  if (fallbackType == 2) return addEmptyRaw();
  return add(poolNew<CAudioParamDataItemString>());
}

void CAudioParamData::removeItem(uint32_t id) {
  auto* node = m_items.find(static_cast<int32_t>(id));
  if (!node) return;
  poolDelete(node->value);
  m_items.removeNode(node);
}

}  // namespace zun
