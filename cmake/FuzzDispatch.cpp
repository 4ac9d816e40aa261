// The entry points of the executable that holds every fuzz target. Each target runs under
// its own name, through a link named for it: the name the program is started by picks the
// target, whose own entry points (renamed for it at compile time) then do the work.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define ZUN_FUZZ_TARGET(name) extern "C" int name##_TestOneInput(const uint8_t*, size_t);
#define ZUN_FUZZ_TARGET_WITH_INIT(name) \
  ZUN_FUZZ_TARGET(name)                 \
  extern "C" int name##_Initialize(int*, char***);
#include "FuzzTargetTable.inc"
#undef ZUN_FUZZ_TARGET
#undef ZUN_FUZZ_TARGET_WITH_INIT

namespace {

struct FuzzTarget {
  const char* name;
  int (*run)(const uint8_t*, size_t);
  int (*init)(int*, char***);
};

#define ZUN_FUZZ_TARGET(name) {#name, name##_TestOneInput, nullptr},
#define ZUN_FUZZ_TARGET_WITH_INIT(name) {#name, name##_TestOneInput, name##_Initialize},
const FuzzTarget kTargets[] = {
#include "FuzzTargetTable.inc"
};
#undef ZUN_FUZZ_TARGET
#undef ZUN_FUZZ_TARGET_WITH_INIT

const FuzzTarget* g_target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* path = (*argv)[0];
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (const FuzzTarget& t : kTargets)
    if (std::strcmp(t.name, name) == 0) g_target = &t;
  if (!g_target) {
    std::fprintf(stderr, "no fuzz target is named \"%s\"; start one through its link:\n", name);
    for (const FuzzTarget& t : kTargets) std::fprintf(stderr, "  %s\n", t.name);
    std::exit(2);
  }
  return g_target->init ? g_target->init(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return g_target->run(data, size);
}
