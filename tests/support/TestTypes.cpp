#include "TestTypes.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

#include "CError.h"
#include "CObject.h"

namespace zun::test {

namespace {
std::mutex& lock() {
  static std::mutex m;
  return m;
}
}  // namespace

void registerTypes(std::initializer_list<CTypeRowsOf> libraries) {
  static std::vector<CTypeRowsOf> done;
  static bool plain = false;
  std::lock_guard<std::mutex> hold(lock());
  if (!plain) CObject::registerHandlers(&CTypeRegistry::plainObjectInfo());
  plain = true;
  for (CTypeRowsOf rowsOf : libraries) {
    if (std::find(done.begin(), done.end(), rowsOf) != done.end()) continue;
    done.push_back(rowsOf);
    // Row by row: a table stops at its first taken id, and an id a test registered first
    // (its own stand-in) must not keep the library's later rows out.
    for (const CCreatorEntry* row = rowsOf(); row->create; ++row) {
      const CCreatorEntry one[] = {*row, {"", nullptr, nullptr}};
      if (CError* e = CTypeRegistry::registerCreators(one)) CError::free(e);
    }
  }
}

const CCreatorEntry* typeTable(std::initializer_list<CTypeRowsOf> libraries) {
  static std::list<std::vector<CCreatorEntry>> tables;
  std::lock_guard<std::mutex> hold(lock());
  std::vector<CCreatorEntry>& table = tables.emplace_back();
  for (CTypeRowsOf rowsOf : libraries)
    for (const CCreatorEntry* row = rowsOf(); row->create; ++row) table.push_back(*row);
  table.push_back({"", nullptr, nullptr});
  return table.data();
}

}  // namespace zun::test
