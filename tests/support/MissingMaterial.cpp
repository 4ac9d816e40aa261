#include "MissingMaterial.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zun::test {

namespace {

std::mutex g_mutex;
std::string g_missing;

void reportAtExit() {
  // After RUN_ALL_TESTS: a failed case keeps the program's result a failure.
  if (!::testing::UnitTest::GetInstance()->Passed()) return;
  std::lock_guard<std::mutex> guard(g_mutex);
  std::printf("[ MISSING  ] %s: the cases on it skipped\n", g_missing.c_str());
  std::fflush(stdout);
}

}  // namespace

void noteMissingMaterial(const std::string& what) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_missing.empty()) return;
  g_missing = what.empty() ? "material" : what;
  std::atexit(reportAtExit);
}

}  // namespace zun::test
