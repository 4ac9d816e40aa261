// A host that keeps its instance in a static object: the instance is disposed by the
// object's destructor at exit, after the component's own exit-time teardown has run (the
// object was made before the component was loaded). The process must end cleanly: under
// the AddressSanitizer a late disposal that touches released memory fails the run.
//
// Usage: host_exit_order factory|entry [component]. Exit status 0 when the instance was
// opened, rendered and disposed.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AudioComponent.h"
#include "CHostUnit.h"

namespace {

// The host's component registry first, so it outlives the static instance below.
const bool s_registryMade = [] {
  AudioComponentDescription any{};
  (void)AudioComponentFindNext(nullptr, &any);
  return true;
}();

// Made before the component is loaded, so destroyed after the component's teardown.
zun::CHostUnit s_unit;

int fail(const char* what, zun::CError* e) {
  std::fprintf(stderr, "host_exit_order: %s: %s\n", what, zun::hostTakeErrorText(e).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)s_registryMade;
  if (argc < 2 || (std::strcmp(argv[1], "factory") && std::strcmp(argv[1], "entry"))) {
    std::fprintf(stderr, "usage: host_exit_order factory|entry [component]\n");
    return 2;
  }
  const zun::EHostEntry way =
      std::strcmp(argv[1], "entry") ? zun::EHostEntry::factory : zun::EHostEntry::entry;
  const std::string path = argc > 2 ? argv[2] : ZUN_PRODUCT_COMPONENT_PATH;
  AudioComponent component = nullptr;
  if (zun::CError* e = zun::hostLoadComponent(path, way, component)) return fail("load", e);
  if (zun::CError* e = s_unit.open(component)) return fail("open", e);
  if (zun::CError* e = s_unit.configure(48000, 2, 256)) return fail("configure", e);
  // Some audio, so the render side has built everything it holds.
  std::vector<float> left(256), right(256);
  for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = float(std::sin(0.05 * double(i)));
  const float* in[2] = {left.data(), right.data()};
  std::vector<float> outLeft(256), outRight(256);
  float* out[2] = {outLeft.data(), outRight.data()};
  for (int block = 0; block < 8; ++block)
    if (zun::CError* e = s_unit.render(in, out, 256)) return fail("render", e);
  // A second instance closed before exit, as hosts close most of theirs.
  {
    zun::CHostUnit other;
    if (zun::CError* e = other.open(component)) return fail("open a second instance", e);
  }
  return 0;
}
