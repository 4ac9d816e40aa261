// artgen: draws the editor's image sets (".is") with cairo and writes them to OUTDIR.
//
//   artgen [--png DIR] [--font-dir DIR] OUTDIR
//
// Every layer is stored at scale 2. --png writes a contact sheet of each set at scales 1
// and 2; --font-dir is where the logo's face (DejaVuSans-Bold.ttf) is found. Everything
// is drawn before anything is written, so a fault leaves no output.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ArtworkFile.h"
#include "CZunMemAllocator.h"
#include "Sets.h"

using namespace zun;
using namespace artgen;

namespace {

PanelStyle panel(double radius, double body, double border, double highlight,
                 bool sunken = false) {
  PanelStyle s;
  s.radius = radius;
  s.body = body;
  s.border = border;
  s.highlight = highlight;
  s.sunken = sunken;
  return s;
}

// A frame set of one nine-piece panel.
struct FrameSet {
  const char* name;
  int32_t left, top, right, bottom;
  PanelStyle style;
};

const FrameSet kFrames[] = {
    {"csurfacebg2", 16, 16, 16, 16, panel(10, 236, 120, 0.15)},
    {"csurfacebg2b", 16, 16, 16, 16, panel(10, 150, 80, 0, true)},
    {"editbox", 8, 8, 8, 8, panel(4, 70, 35, 0, true)},
    {"framedecor", 12, 12, 12, 12, panel(6, 215, 150, 0.15)},
    {"framex1", 16, 16, 16, 16, panel(10, 226, 115, 0.12)},
    {"framex2", 10, 10, 10, 10, panel(5, 190, 95, 0, true)},
    {"groupcaption", 14, 16, 14, 16, panel(8, 175, 85, 0.2)},
    {"instancename", 10, 12, 10, 12, panel(5, 120, 55, 0, true)},
    {"multichange", 14, 14, 14, 14, panel(8, 236, 70, 0.3)},
    {"popup", 14, 14, 14, 14, panel(8, 242, 80, 0.2)},
    {"popup2", 8, 8, 8, 8, panel(3, 226, 70, 0.15)},
    {"ruler", 8, 8, 8, 8, panel(3, 60, 28, 0, true)},
    {"statusbar", 10, 14, 10, 14, panel(5, 110, 48, 0, true)},
};

struct OtherSet {
  const char* name;
  void (*build)(SetBuilder&);
};

const OtherSet kOthers[] = {
    {"button", buildButton},       {"buttonab", buildButtonAB},
    {"checkbox", buildCheckbox},   {"colorpicker", buildColorPicker},
    {"csurface", buildCSurface},   {"knob3", buildKnob3},
    {"knob4", buildKnob4},         {"knoblabels", buildKnobLabels},
    {"scroller", buildScroller},   {"shadow", buildShadow},
    {"shadowhard", buildShadowHard}, {"shadowknob", buildShadowKnob},
    {"texture", buildTexture},
};

using SetPtr = std::unique_ptr<CImageSet, void (*)(CImageSet*)>;

SetPtr newSet() {
  return SetPtr(poolNew<CImageSet>(), [](CImageSet* s) { poolDelete(s); });
}

}  // namespace

int main(int argc, char** argv) {
  const artwork::ToolOptions options = artwork::parseToolOptions(argc, argv);
  if (options.args.size() != 1) {
    std::fprintf(stderr, "usage: artgen [--png DIR] [--font-dir DIR] OUTDIR\n");
    return 2;
  }
  std::vector<std::pair<std::string, SetPtr>> sets;
  for (const FrameSet& f : kFrames) {
    sets.emplace_back(f.name, newSet());
    SetBuilder b(*sets.back().second);
    framePanel(b, f.left, f.top, f.right, f.bottom, f.style);
  }
  for (const OtherSet& o : kOthers) {
    sets.emplace_back(o.name, newSet());
    SetBuilder b(*sets.back().second);
    o.build(b);
  }
  {
    sets.emplace_back("tembrik", newSet());
    SetBuilder b(*sets.back().second);
    std::string error;
    const std::string face = options.fontDir + "/DejaVuSans-Bold.ttf";
    if (!buildLogo(b, face, error)) {
      std::fprintf(stderr, "%s: error: %s\n", face.c_str(), error.c_str());
      return 1;
    }
  }
  for (auto& [name, set] : sets) {
    const std::string why = artwork::writeArtwork(
        *set, false, options.args[0] + "/" + name + ".is", options.pngDir, name);
    if (!why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}
