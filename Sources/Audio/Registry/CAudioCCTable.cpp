#include "CAudioCCTable.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CMemoryReader.h"
#include "private/CRegistryLocks.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Audio/CAudioCCTable";

// Object-path syntax ("/", "^", "shared::") never names a parameter.
bool isParamName(const CString& name) {
  if (name.isEmpty() || name.at(0) == '/') return false;
  for (int32_t i = 0; i < name.length(); ++i)
    if (name.at(i) == '^' || (name.at(i) == ':' && i + 1 < name.length() && name.at(i + 1) == ':'))
      return false;
  return true;
}
}  // namespace

CObject* CAudioCCTable::create() {
  return poolNew<CAudioCCTable>();
}

CAudioCCTable::CAudioCCTable() : CAppDataListener<CAudioCCTable>(this) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CAudioCCTable::~CAudioCCTable() {
  CUpdateListener::detach();
  pthread_mutex_destroy(&m_mutex);
}

CError* CAudioCCTable::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString key("ccmap");
  if (CAppData* local = CAppData::local()) attach(local, &key);
  if (CError* e = loadTable()) {
    CError::log(e);
    CError::free(e);
  }
  return nullptr;
}

void CAudioCCTable::deinit() {
  CUpdateListener::detach();
  CObject::deinit();
}

CAudioParam* CAudioCCTable::at(int32_t controller) {
  if (controller < 0 || controller >= kControllers) return nullptr;
  CRegistryMutex lock(m_mutex);
  return m_table[controller];
}

CAudioParamCollector* CAudioCCTable::findCollector() {
  if (!getAttrString("param-collector").isEmpty()) {
    CAudioParamCollector* c = nullptr;
    CError::free(findObjectByAttr<CAudioParamCollector>(&c, CString("param-collector"), false));
    return c;
  }
  for (CObject* o = getParent(); o; o = o->getParent())
    for (CObject* child : o->getChildren())
      if (auto* c = dynamic_cast<CAudioParamCollector*>(child)) return c;
  return nullptr;
}

CError* CAudioCCTable::readAssignments(CMemoryReader& reader, CRowSink row, void* context) {
  uint8_t head[4];
  if (CError* e = reader.read(head, int32_t{4})) return e;
  const uint32_t count = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                         uint32_t(head[3]) << 24;
  // Each assignment reads its own bytes: a forged count ends at the end of the data.
  for (uint32_t i = 0; i < count; ++i) {
    if (CError* e = reader.read(head, int32_t{4})) return e;
    const uint32_t controller = uint32_t(head[0]) | uint32_t(head[1]) << 8 |
                                uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    CString name;
    if (CError* e = reader.readString(name)) return e;
    if (controller < uint32_t(kControllers)) row(context, controller, name);
  }
  return nullptr;
}

CError* CAudioCCTable::loadTable() {
  CRegistryMutex lock(m_mutex);
  for (CAudioParam*& p : m_table) p = nullptr;
  CAppData* local = CAppData::local();
  if (!local) return nullptr;
  CByteBuffer bytes;
  local->read(CString("ccmap"), bytes, kAppDataRaw, false);
  if (bytes.size() == 0) return nullptr;
  struct CLoad {
    CAudioCCTable* table;
    CAudioParamCollector* collector;
  } load{this, findCollector()};
  CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
  CError* e = readAssignments(
      reader,
      [](void* context, uint32_t controller, const CString& name) {
        auto* l = static_cast<CLoad*>(context);
        // A tree object is never a parameter; any other name is a parameter's full name.
        CAudioParam* param = nullptr;
        if (l->collector && isParamName(name) && !l->table->findObject(name))
          param = l->collector->acquireParamRemapped(name);
        l->table->m_table[controller] = param;
      },
      &load);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
