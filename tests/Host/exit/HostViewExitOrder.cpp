// A host that keeps an instance and its open editor in static objects: both are released
// by the objects' destructors at exit, after the main thread's own exit-time teardown
// (its run loop) has run. "early" makes them before the component is loaded, so they go
// after the component's exit-time teardown too; "late" makes them once it is loaded, so
// they go before it. Either way the process must end cleanly: under the
// AddressSanitizer a release that touches freed memory (the editor's timers on the
// loop) fails the run.
//
// Usage: host_view_exit_order early|late [component]. Exit status 0 when the instance
// rendered with its editor open and repainting.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AppKit.h"
#include "AudioComponent.h"
#include "CEditorHost.h"
#include "CHostUnit.h"

namespace {

// The host's component registry first, so it outlives the statics below.
const bool s_registryMade = [] {
  AudioComponentDescription any{};
  (void)AudioComponentFindNext(nullptr, &any);
  return true;
}();

// The editor is declared after the instance, so it goes first, as hosts close them.
struct HostStatics {
  zun::CHostUnit unit;
  zun::CEditorHost editor;
};

// Made before the component is loaded: destroyed after the component's teardown.
HostStatics s_early;

// Made after the component is loaded: destroyed before the component's teardown, still
// after the main thread's.
HostStatics& late() {
  static HostStatics statics;
  return statics;
}

int fail(const char* what, zun::CError* e) {
  std::fprintf(stderr, "host_view_exit_order: %s: %s\n", what, zun::hostTakeErrorText(e).c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)s_registryMade;
  if (argc < 2 || (std::strcmp(argv[1], "early") && std::strcmp(argv[1], "late"))) {
    std::fprintf(stderr, "usage: host_view_exit_order early|late [component]\n");
    return 2;
  }
  const std::string path = argc > 2 ? argv[2] : ZUN_PRODUCT_COMPONENT_PATH;
  AudioComponent component = nullptr;
  if (zun::CError* e = zun::hostLoadComponent(path, zun::EHostEntry::factory, component))
    return fail("load", e);
  HostStatics& statics = std::strcmp(argv[1], "late") ? s_early : late();
  if (zun::CError* e = statics.unit.open(component)) return fail("open", e);
  if (zun::CError* e = statics.unit.configure(48000, 2, 256)) return fail("configure", e);
  if (zun::CError* e = statics.editor.open(path, statics.unit, 1.0)) return fail("editor", e);
  // Audio and editor frames, so the editor's timers and meters are running at exit.
  std::vector<float> left(256), right(256);
  for (size_t i = 0; i < left.size(); ++i) left[i] = right[i] = float(std::sin(0.05 * double(i)));
  const float* in[2] = {left.data(), right.data()};
  std::vector<float> outLeft(256), outRight(256);
  float* out[2] = {outLeft.data(), outRight.data()};
  for (int block = 0; block < 40; ++block) {
    if (zun::CError* e = statics.unit.render(in, out, 256)) return fail("render", e);
    statics.editor.advance(256 / 48000.0);
  }
  if (statics.editor.view()->pixelsWide() == 0) {
    std::fprintf(stderr, "host_view_exit_order: the editor has no pixels\n");
    return 1;
  }
  return 0;
}
