#pragma once

// "core:shared-attribute": keeps one of its own attributes equal to a string item of an
// app-data store. setValue stores a new value; every shared attribute bound to the same
// item, in any instance of the process, then reloads it on its own bridge thread.
// A numeric setting may name its range ("min-value", "max-value"): every value stored
// and every value read back is then held to it, and a text that is no number counts as
// the default.

#include "CAppData.h"
#include "CAppDataBridgedListener.h"
#include "CObject.h"
#include "CObjectEventBridge.h"

namespace zun {

class CSharedAttribute : public CObject {
public:
  CSharedAttribute();
  ~CSharedAttribute() override;

  CError* init() override;
  void deinit() override;
  // Reads the item (or the default) and sets the carrying attribute from it.
  virtual CError* loadValue();
  // Stores value in the bound item; the carrying attribute follows when "update" comes.
  // Never fails.
  CError* setValue(const CString& value);
  // The range of a numeric setting; false for a setting without one.
  bool range(double& lo, double& hi);

  CAppData* store() const { return m_store; }
  const CString& attributeName() const { return m_attributeName; }
  const CString& dataName() const { return m_dataName; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

private:
  // value held to the range: a bound's text for a number beyond it, the default for a
  // text that is no number; value itself without a range.
  CString held(const CString& value);

  // Posts "update" to this object from the writer's thread.
  CAppDataBridgedListener m_listener;
  CAppData* m_store = nullptr;
  CString m_attributeName;
  CString m_dataName;
  CString m_defaultValue;
};

}  // namespace zun
