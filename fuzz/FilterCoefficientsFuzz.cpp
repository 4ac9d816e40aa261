// Coefficient and adjustment lists of the filter generators, read from the shared
// description's attribute text: arbitrary text must give a refused list or a stage
// that runs, never a crash or an overread.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CAudioFilterHBFGen.h"
#include "CAudioFilterSerialGen.h"

using namespace zun;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two texts separated by the first zero byte.
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string a = all.substr(0, cut);
  const std::string b = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  CString textA, textB;
  textA.setUTF8(reinterpret_cast<const uint8_t*>(a.data()), int32_t(a.size()));
  textB.setUTF8(reinterpret_cast<const uint8_t*>(b.c_str()), int32_t(std::strlen(b.c_str())));

  CAudioFilterHBFGen hbf;
  CError* error = hbf.setCoefficients(textA, textB, CString("fuzz"));
  CDCDAWContext context;
  CAudioFilterChain chain;
  hbf.appendStages(&chain, nullptr, &context, 48000);
  if (error) {
    if (chain.stages.count() != 0) std::abort();
    CError::free(error);
  } else {
    if (chain.stages.count() != 1) std::abort();
    const CAudioFilterStage& stage = *chain.stages[0];
    const CDCDAWKernelSet* set = stage.kernelSet;
    if (!set || stage.b.count() > CAudioFilterHBFGen::kMaxOrder) std::abort();
    std::vector<double> c(stage.b.begin(), stage.b.end());
    c.insert(c.end(), stage.a.begin(), stage.a.end());
    std::vector<double> state(set->stateSize / sizeof(double), 0.0);
    CDCDAWKernelCall call;
    call.count = int32_t(c.size());
    call.arg[0] = state.data();
    call.arg[1] = c.data();
    set->initRow->kernel(&call);
    std::vector<double> in(64, 1.0), out(64);
    call.count = 64;
    call.arg[0] = out.data();
    call.arg[1] = state.data();
    call.arg[2] = in.data();
    set->processRow->kernel(&call);
  }

  CAudioFilterSerialGenItem item;
  item.setAdjust(textA);
  item.setAdjustPow(textB);
  return 0;
}
