// Loading compiled descriptions: a description of N children read in place into a fresh
// root, and one object made from a run-time template of 10 children.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CClassInfo.h"
#include "CError.h"
#include "CObject.h"
#include "CResourceReader.h"
#include "CZunMemAllocator.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

class CWriter {
public:
  void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(v);
    u16(v >> 16);
  }
  std::vector<uint8_t> bytes;
};

enum : uint32_t { kEmpty, kObject, kA, kOne, kB, kText, kTemplate, kRow, kP, kStringCount };

// A resource row (u32 size, then the description): a root with `children` objects of
// two attributes each, and a template "row" of 10 objects.
std::vector<uint8_t> makeResource(uint32_t children) {
  const char* strings[kStringCount] = {"",     "core:object", "a",   "1", "b",
                                       "text", "template",    "row", "p"};
  CWriter pool;
  std::string text;
  for (const char* s : strings) {
    pool.u32(kStringCount * 4 + static_cast<uint32_t>(text.size()));
    text += s;
    text += '\0';
  }
  pool.bytes.insert(pool.bytes.end(), text.begin(), text.end());

  CWriter payload;
  payload.u32(kObject);
  payload.u8(0);
  payload.u16(1);
  payload.u16(kA);
  payload.u16(kOne);
  payload.u16(10);
  for (int i = 0; i < 10; ++i) {
    payload.u16(kObject);
    payload.u16(kP);
    payload.u8(0);
    payload.u16(0);
    payload.u16(0);
  }

  CWriter w;
  w.u32(kStringCount);
  w.u32(static_cast<uint32_t>(pool.bytes.size()));
  w.bytes.insert(w.bytes.end(), pool.bytes.begin(), pool.bytes.end());
  w.u32(0);
  w.u8(0);
  w.u16(0);
  w.u16(children + 1);
  for (uint32_t i = 0; i < children; ++i) {
    w.u16(kObject);
    w.u16(kP);
    w.u8(0);
    w.u16(2);
    w.u16(kA);
    w.u16(kOne);
    w.u16(kB);
    w.u16(kText);
    w.u16(0);
  }
  w.u16(kTemplate);
  w.u16(kRow);
  w.u8(1);
  w.u16(kObject);
  w.u32(static_cast<uint32_t>(payload.bytes.size()));
  w.bytes.insert(w.bytes.end(), payload.bytes.begin(), payload.bytes.end());

  CWriter row;
  row.u32(static_cast<uint32_t>(w.bytes.size()));
  row.bytes.insert(row.bytes.end(), w.bytes.begin(), w.bytes.end());
  return row.bytes;
}

// The description of `children` children, embedded as "Bench.xml"; a shared object so
// that loaded trees stay writable.
void prepare(uint32_t children, std::vector<uint8_t>& resource) {
  static bool registered = [] {
    CError::free(registerSystemTypes());
    CObject::setSharedObject(poolNew<CObject>(nullptr));
    return true;
  }();
  (void)registered;
  resource = makeResource(children);
  static CEmbeddedResource table[2];
  table[0] = {resource.data(), "Bench.xml"};
  table[1] = {nullptr, nullptr};
  CEmbeddedResources::index(table);
}

void BM_LoadInPlace(benchmark::State& state) {
  std::vector<uint8_t> resource;
  prepare(static_cast<uint32_t>(state.range(0)), resource);
  for (auto _ : state) {
    CObject* root = poolNew<CObject>(nullptr);
    if (CError* e = root->loadXMLData(CString("Bench.xml"), true)) {
      CError::free(e);
      state.SkipWithError("load failed");
    }
    root->destroy();
  }
  state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}
BENCHMARK(BM_LoadInPlace)->Arg(100)->Arg(1000);

void BM_InstantiateTemplate(benchmark::State& state) {
  std::vector<uint8_t> resource;
  prepare(1, resource);
  CObject* root = poolNew<CObject>(nullptr);
  CError::free(root->loadXMLData(CString("Bench.xml"), true));
  for (auto _ : state) {
    CObject* made = nullptr;
    if (CError* e =
            root->createChild(&made, CString("row"), CString("m"), true, nullptr, nullptr)) {
      CError::free(e);
      state.SkipWithError("template failed");
      break;
    }
    made->destroy();
  }
  root->destroy();
}
BENCHMARK(BM_InstantiateTemplate);

}  // namespace

BENCHMARK_MAIN();
