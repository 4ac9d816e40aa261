#pragma once

// Fixtures of the colour tests: app-data stores in a fresh scratch folder per editor (so
// that each test states its own cache and parameter items), the test descriptions and the
// palette tool's items as embedded resources, a log capture, and editor trees on one
// instance's real audio side (the loopback transport) with the palette parameter bound as
// the product binds it: to the local item "uicolor-palette".

#include <memory>
#include <string>
#include <vector>

#include "CDynamicColor.h"
#include "CDynamicColorData.h"
#include "CDynamicPalette.h"
#include "CAudioParamInfo.h"
#include "CLog.h"
#include "CStyle.h"
#include "CViewBasePlacement.h"
#include "CWindowSharedData.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

namespace zun::test {

inline constexpr const char* kPaletteParam = "plugin.modMain.uicolor-params.palette";

class LogCapture : public CConsole {
public:
  LogCapture() { CConsole::setCurrent(this); }
  ~LogCapture() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  int count(const std::string& part) const;
  std::vector<std::string> lines;
};

// The first line of e ("" for none), then frees it.
std::string message(CError* e);

// Restarts the app-data stores in a new scratch folder; the embedded items stay.
void freshStores();
// Writes a raw ("adat") item of the local store.
void writeLocalItem(const char* name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readLocalItem(const char* name);
CByteBuffer bufferOf(const std::vector<uint8_t>& v);

// Palette parameter data, version 1.
struct ParamRecord {
  std::string name;
  double brightness = 0.0, contrast = 0.5, opacity = 1.0;
  int32_t tone = -1, tone2 = -1, tone3 = -1;
};
std::vector<uint8_t> paramData(const std::vector<ParamRecord>& records, uint32_t version = 1);

// Creates and fully initialises a child (as the loader does, phase 4 included).
CError* tryMake(CObject*& out, CObject* parent, const char* type, const char* name,
                const std::vector<std::pair<const char*, std::string>>& attrs);

// "ctest:view": a root view (what the style redraws); "ctest:window" is the renderer
// object below it that the window list names.
class TestRootView : public CViewBasePlacement {
public:
  static CObject* create();
  CError* onViewShown(const CViewRect&, CViewBasePlacement*) override { return nullptr; }
  CError* updateMouseHover() override { return nullptr; }
};
void ensureColorTestTypes();

// One editor tree on a loopback instance: "ui.window-shared-data", then the description
// loaded into "ui". The palette parameter is bound first, so the palette sees the stored
// item at its first rebuild once poll() delivers it.
class ColorEditor {
public:
  // recordedPalette: the palette parameter's definition made persistent, the kind of
  // parameter the audio side records undo entries for (the product's is global only).
  explicit ColorEditor(const char* description = "Palette.xml", bool recordedPalette = false);
  ~ColorEditor();
  ColorEditor(const ColorEditor&) = delete;
  ColorEditor& operator=(const ColorEditor&) = delete;

  // A second editor tree joined to the same audio side.
  struct Tree {
    CObject* root = nullptr;
    CObject* ui = nullptr;
    CAudioInterfaceClient* client = nullptr;
    CParamInterfaceLoopbackClient* connector = nullptr;
  };
  Tree addEditor(const char* description = "Palette.xml");
  void destroyEditor(Tree& tree);
  // Delivers what is queued for every editor; "" or the first error line.
  std::string poll();

  CDynamicPalette* palette(CObject* ui = nullptr) const;
  CDynamicColor* color(const char* name, CObject* ui = nullptr) const;
  CStyle* style() const;
  // Ends the first editor tree (detach writes the cache).
  void closeFirst();

  std::unique_ptr<LoopInstance> in;
  CObject* ui = nullptr;
  CWindowSharedData* windows = nullptr;
  std::string loadError;
  std::vector<Tree> extra;
  CAudioParamInfo* recordedInfo = nullptr;
};

// Every ramp version of the palette's records, in name order (hover ramps last per record).
std::vector<int32_t> rampVersions(CDynamicPalette* palette);
// Entry 255 of a ramp as "r,g,b".
std::string top(const CColorRamp* ramp);

}  // namespace zun::test
