#pragma once

// "ui:dynamic-palette": the editor's colour scheme. It owns the computed record of every
// dynamic colour below it, answers the views' look-ups of a colour name at a gradient
// position, follows its UI parameter ".ui-param-palette" (a raw block of the editable
// values of every colour: each update rebuilds the scheme, each colour edit writes the
// whole block back as one undoable change) and starts from the cache item
// "ui-palette-cache" of the local app-data store, so an unchanged scheme builds no ramp.
// Editor thread only.

#include <cstdint>

#include "CArray.h"
#include "CColor.h"
#include "CColorLookup.h"
#include "CMap.h"
#include "CObject.h"
#include "CUIParamUpdateHandler.h"

namespace zun {

class CDynamicColor;
class CDynamicColorData;

class CDynamicPalette : public CObject, public CUIParamUpdateHandler, public CColorLookup {
public:
  static constexpr uint32_t kCacheVersion = 2;
  static constexpr uint32_t kParamVersion = 1;
  static constexpr const char* kCacheItem = "ui-palette-cache";

  CDynamicPalette();
  ~CDynamicPalette() override;
  static CObject* create();

  CError* init() override;
  CError* initChilds() override;
  void detach() override;
  CError* onUIParamUpdate(const CUIParamUpdate& update) override;

  // Never null: the colour's ramp, its hover ramp for a hover name, or the grey default.
  CColorRamp* getColor(const CString& name, double t) override;
  // The grey that answers names the palette does not know.
  CColorRamp* defaultColor() override { return &defaultRamp; }
  // Called by the colours while they initialise and recompute.
  CDynamicColorData* findOrAddColorData(const CString& name, int32_t gradientCount, bool hasHover);
  void registerColor(CDynamicColor* colour, const CString& name, const CString& hoverName);
  CError* onColorChanged();

  // Reads the parameter and applies it (nothing while it is not available).
  CError* rebuild();
  // Applies one block of parameter data. The block is parsed whole first: a block cut
  // short applies nothing (logged). Another version resets every editable colour.
  CError* applyParamData(const CByteBuffer& data);
  CError* buildColorList();
  // Loads the cache item; a damaged item is dropped whole (logged) and rewritten at detach.
  CError* loadCache();
  // The content of a cache item: the records are taken over whole or not at all.
  CError* loadCacheData(const CByteBuffer& bytes);
  void saveCache();
  CError* applyColorParams();

  // The stored forms: the cache item's content and the parameter's data.
  void writeCache(COutputStream& out);
  CError* writeColorParams(COutputStream& out);

  const CMap<CString, CDynamicColorData*>& colorData() const { return dataByName; }
  const CMap<CString, CDynamicColor*>& colors() const { return colorsByName; }
  bool changed() const { return isChanged; }
  bool rebuilding() const { return isRebuilding; }

private:
  // Keeps a replaced record alive until the palette goes: a colour of the same name may
  // still point at it.
  void retire(CDynamicColorData* record);
  void logLine(const char* line);
  void logTime(int stage, uint64_t since);

  CMap<CString, CDynamicColorData*> dataByName;
  CMap<CString, CDynamicColor*> colorsByName;
  CMap<CString, CDynamicColor*> colorsByHoverName;
  CColorRamp defaultRamp;
  bool isChanged = false;
  int32_t paramIndex = -1;
  bool isRebuilding = false;
  CPtrList<CDynamicColorData> m_retired;
};

}  // namespace zun
