#include "SelectVariant.h"

namespace zun::test {

namespace {

class CNoSse3Cpu final : public CCpuIdProvider {
public:
  void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t) const override {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
      regs[0] = 7;
      regs[1] = 0x756e6547;
      regs[2] = 0x6c65746e;
      regs[3] = 0x49656e69;
    } else if (leaf == 1) {
      regs[3] = (1u << 23) | (1u << 25) | (1u << 26);
    }
  }
  std::uint64_t readXcr0() const override { return 0; }
};

const CNoSse3Cpu noSse3Cpu;

}  // namespace

void selectVariant(int v) {
  static const std::int32_t typeOf[5] = {0, 0, 33, 35, 70};
  if (v == 0) {
    cpuSetIdProvider(&noSse3Cpu);
    ASSERT_EQ(cpuSelectVariant(), statusCpuUnsupported);
  } else {
    cpuSetIdProvider(nullptr);
    ASSERT_EQ(cpuSelectVariantByType(typeOf[v]), statusOk);
  }
  ASSERT_EQ(cpuGetVariant(), v);
}

}  // namespace zun::test
