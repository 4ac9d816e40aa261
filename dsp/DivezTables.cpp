#include "DivezKernels.h"

namespace zun {

const CDCDAWKernelDesc kFirstOrderKernelTable[6] = {
    {divezFirstOrderInit, 2, 1, "DIVEZ_fltlphp1i"},
    {divezFirstOrderUpdate, 2, 1, "DIVEZ_fltlphp1u"},
    {divezLowPass1, 3, 3, "DIVEZ_fltlp1"},
    {divezHighPass1, 3, 3, "DIVEZ_flthp1"},
    {divezHighPass1Gain, 3, 3, "DIVEZ_flthp1g"},
    {nullptr, 0, 0, nullptr}};

const CDCDAWKernelDesc kMagnusKernelTable[4] = {{divezBiquadInit, 2, 1, "DIVEZ_fltbiqi"},
                                                {divezBiquadUpdate, 2, 1, "DIVEZ_fltbiqu"},
                                                {divezBiquadCommon, 3, 3, "DIVEZ_fltbiqcommon"},
                                                {nullptr, 0, 0, nullptr}};

const CDCDAWKernelDesc kRbjKernelTable[8] = {
    {divezBiquadInit, 2, 1, "DIVEZ_fltbiqi"},        {divezBiquadUpdate, 2, 1, "DIVEZ_fltbiqu"},
    {divezBiquadCommon, 3, 3, "DIVEZ_fltbiqcommon"}, {divezBiquadLowPass, 3, 3, "DIVEZ_fltbiqlp"},
    {divezBiquadHighPass, 3, 3, "DIVEZ_fltbiqhp"},   {divezBiquadBandPass, 3, 3, "DIVEZ_fltbiqbp"},
    {divezBiquadNotch, 3, 3, "DIVEZ_fltbiqnotch"},   {nullptr, 0, 0, nullptr}};

bool kernelSetForKey(uint32_t key, CDCDAWKernelSet* out) {
  if (key >= kKernelSetHalfBand1 && key <= kKernelSetHalfBand8) {
    const CDCDAWKernelDesc* init = &kHalfBandKernelTable[2 * (key - 1)];
    *out = {init, init, init + 1, halfBandStateBytes(int(key))};
    return true;
  }
  const CDCDAWKernelDesc* fo = kFirstOrderKernelTable;
  const CDCDAWKernelDesc* bq = kRbjKernelTable;
  switch (key) {
    case kKernelSetLowPass1:
      *out = {&fo[0], &fo[1], &fo[2], kFirstOrderStateBytes};
      return true;
    case kKernelSetHighPass1:
      *out = {&fo[0], &fo[1], &fo[3], kFirstOrderStateBytes};
      return true;
    case kKernelSetHighPass1Gain:
      *out = {&fo[0], &fo[1], &fo[4], kFirstOrderStateBytes};
      return true;
    case kKernelSetBiquad:
    case kKernelSetBiquadLowPass:
    case kKernelSetBiquadHighPass:
    case kKernelSetBiquadBandPass:
    case kKernelSetBiquadNotch:
      *out = {&bq[0], &bq[1], &bq[2 + (key - kKernelSetBiquad)], kBiquadStateBytes};
      return true;
    default:
      return false;
  }
}

const CDCDAWKernelSet* CDCDAWFilterWorkspace::kernelSet(uint32_t key) {
  if (auto* node = m_sets.find(key)) return &node->value;
  CDCDAWKernelSet set;
  if (!kernelSetForKey(key, &set)) return nullptr;
  auto* node = m_sets.findOrInsert(key);
  node->value = set;
  return &node->value;
}

CDCDAWContext::~CDCDAWContext() {
  for (auto& node : m_workspaces) poolDelete(node.value);
}

CDCDAWFilterWorkspace* CDCDAWContext::getFilterWorkspace() {
  auto* node = m_workspaces.findOrInsert(kFilterWorkspaceKey);
  if (auto* workspace = dynamic_cast<CDCDAWFilterWorkspace*>(node->value)) return workspace;
  poolDelete(node->value);
  auto* workspace = poolNew<CDCDAWFilterWorkspace>(this);
  node->value = workspace;
  return workspace;
}

const CDCDAWKernelSet* lookupKernelSet(CDCDAWContext* context, uint32_t key) {
  return context ? context->getFilterWorkspace()->kernelSet(key) : nullptr;
}

}  // namespace zun
