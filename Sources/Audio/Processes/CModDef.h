#pragma once

// The definition of a module or routing type: a process definition without attributes of its
// own whose processes are of class P. Each type names it, e.g.
// `using CModAbsDef = CModDefOf<CModAbs>;`, and its type-table row uses `create`.

#include "CAudioProcessDefBase.h"
#include "CZunMemAllocator.h"

namespace zun {

template <typename P>
class CModDefOf : public CAudioProcessDefBase {
public:
  static CObject* create() { return poolNew<CModDefOf<P>>(); }
  CAudioProcessBase* newProcess() override { return poolNew<P>(); }
};

}  // namespace zun
