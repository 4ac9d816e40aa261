#pragma once

// Payload container of text and raw parameter values: items under u32 ids, which the
// values of a text or raw parameter hold as numbers.

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

class CInputStream;
class COutputStream;

class CAudioParamDataItem : public CCheckedObject {
public:
  virtual ~CAudioParamDataItem() = default;
  virtual CAudioParamDataItem* clone() const = 0;
  virtual CError* save(COutputStream& stream) const = 0;
  virtual CError* load(CInputStream& stream) = 0;
  virtual uint32_t getType() const = 0;
};

class CAudioParamDataItemString : public CAudioParamDataItem {
public:
  CAudioParamDataItemString() = default;
  explicit CAudioParamDataItemString(const CString& text) : m_text(text) {}
  CAudioParamDataItem* clone() const override;
  CError* save(COutputStream& stream) const override;
  CError* load(CInputStream& stream) override;
  uint32_t getType() const override { return 1; }
  const CString& text() const { return m_text; }

private:
  CString m_text;
};

class CAudioParamDataItemRaw : public CAudioParamDataItem {
public:
  CAudioParamDataItemRaw() = default;
  explicit CAudioParamDataItemRaw(const CByteBuffer& bytes) : m_bytes(bytes) {}
  CAudioParamDataItem* clone() const override;
  CError* save(COutputStream& stream) const override;
  CError* load(CInputStream& stream) override;
  uint32_t getType() const override { return 2; }
  const CByteBuffer& bytes() const { return m_bytes; }

private:
  CByteBuffer m_bytes;
};

class CAudioParamData {
public:
  CAudioParamData() = default;
  CAudioParamData(const CAudioParamData& other) { *this = other; }
  CAudioParamData& operator=(const CAudioParamData& other);
  ~CAudioParamData() { clear(); }

  uint32_t addString(const CString& text);
  // Takes the bytes over; the given block is left empty.
  uint32_t addRaw(CByteBuffer& bytes);
  uint32_t addRawCopy(const CByteBuffer& bytes);
  uint32_t addEmptyRaw();
  // The text of a text item, else the shared empty string.
  const CString& getString(uint32_t id) const;
  // The bytes of a raw item, else a shared empty block.
  const CByteBuffer& getRaw(uint32_t id) const;
  // Clones item id of source under a new id; a missing id gives a new empty item of
  // type fallbackType (text when 0) so that the value still names an item of its own.
  uint32_t copyItem(uint32_t id, const CAudioParamData& source, uint32_t fallbackType = 1);
  void removeItem(uint32_t id);
  // Deletes every item; keeps the last id.
  void clear();
  // Deletes every item and sets the last id back to 0.
  void reset() {
    clear();
    m_lastId = 0;
  }

  CError* save(COutputStream& stream) const;
  CError* load(CInputStream& stream);

  uint32_t lastId() const { return m_lastId; }
  int32_t itemCount() const { return m_items.count(); }
  const CAudioParamDataItem* find(uint32_t id) const;
  const CMap<int32_t, CAudioParamDataItem*>& items() const { return m_items; }

private:
  uint32_t add(CAudioParamDataItem* item);
  void put(uint32_t id, CAudioParamDataItem* item);

  uint32_t m_lastId = 0;
  CMap<int32_t, CAudioParamDataItem*> m_items;
};

}  // namespace zun
