#pragma once

#include <gtest/gtest.h>

namespace zun::test {

// Number of variants whose code this processor can run: variant 4 needs AVX.
inline int runnableVariants() {
  return __builtin_cpu_supports("avx") ? 5 : 4;
}

// Fixture of the tests run once per code variant (the parameter, 0 to 4): variant 4 is
// skipped on a processor without AVX.
class CVariantParam : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    if (GetParam() >= runnableVariants()) GTEST_SKIP() << "no AVX on this processor";
  }
};

}  // namespace zun::test
