#pragma once

// "core:shared-attribute": keeps one of its own attributes equal to a string item of an
// app-data store. setValue stores a new value; every shared attribute bound to the same
// item, in any instance of the process, then reloads it on its own bridge thread.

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

  CAppData* store() const { return m_store; }
  const CString& attributeName() const { return m_attributeName; }
  const CString& dataName() const { return m_dataName; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

private:
  // Posts "update" to this object from the writer's thread.
  CAppDataBridgedListener m_listener;
  CAppData* m_store = nullptr;
  CString m_attributeName;
  CString m_dataName;
  CString m_defaultValue;
};

}  // namespace zun
