// The state switch's "if" texts from untrusted bytes, compiled on a switch with a default
// bridge and evaluated. Nothing may crash; a text that compiles gives only conditions
// with at least one value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CParamBridge.h"
#include "CStateSwitch.h"
#include "EditorFuzzTree.h"

using namespace zun;
using fuzzeditor::child;

namespace {

struct Setup {
  fuzzeditor::Tree* tree = nullptr;
  CStateSwitch* sw = nullptr;
  Setup() {
    tree = new fuzzeditor::Tree();
    for (const char* name : {"a", "b", "c"})
      child(tree->ui, "ui:param-bridge", name, {{"interface-client", "ui.interface-client"}, {"param", name}});
    child(tree->ui, "ui:param-data", "probe", {});
    sw = dynamic_cast<CStateSwitch*>(child(tree->ui, "ui:state-switch", "switch", {{"bridge", "ui.a"}}));
    if (!sw) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 4096) return 0;
  CString text;
  text.setUTF8(data, int32_t(size));
  CStateSwitch::CExpression expr;
  CError* e = setup.sw->buildExpression(text, expr);
  if (!e) {
    if (expr.groups.count() == 0) std::abort();
    for (const auto* group : expr.groups)
      for (const auto* cond : group->conditions) {
        if (cond->values.count() == 0) std::abort();
      }
  }
  CError::free(e);
  (void)setup.sw->evaluate(expr);
  // The parameters a text made stay; keep the switch from growing without bound.
  if (setup.sw->getChildren().count() > 64) {
    setup.sw->destroy();
    setup.sw = dynamic_cast<CStateSwitch*>(
        child(setup.tree->ui, "ui:state-switch", "switch", {{"bridge", "ui.a"}}));
    if (!setup.sw) std::abort();
  }
  return 0;
}
