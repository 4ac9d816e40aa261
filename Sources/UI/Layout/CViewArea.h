#pragma once

// The layout node of one view. Its geometry lives in layout variables of the tree's
// expression store; setters give those variables formulas or values, or change a member
// and queue the area (or its parent) for a rebuild. The rebuild writes the children's
// placement formulas; the layout driver reports the resulting rectangles to the view.
//
//   CViewArea.cpp            construction, setters, visibility, dump
//   CViewAreaRebuild.cpp     the rebuild sequence, docking and overlays
//   CViewAreaInline.cpp      inline rows and automatic compact sizes
//   CViewAreaDriver.cpp      the layout passes and the clip walk

#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"
#include "CViewAreaScale.h"

namespace zun {

class CViewArea;
class CViewAreaExprStore;
class CViewAreaUpdateHandler;

// An ordered list of areas that holds each area at most once.
using CViewAreaList = CArray<CViewArea*, 8>;

// A formula: words of the bytecode, with room for 12 without further storage.
using CLayoutFormula = CArray<uint32_t, 12>;

namespace layout {
// Round half away from zero, as the formulas do.
double roundAway(double v);
}  // namespace layout

struct CViewRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class CViewArea : public CCheckedObject {
public:
  // Layout variable indices; 25 to 30 exist only in a scrollable area.
  enum EVar : int {
    kX = 0, kY, kWidth, kHeight,
    kInnerBorderBottom, kInnerBorderLeft, kInnerBorderRight, kInnerBorderTop,
    kOuterBorderBottom, kOuterBorderLeft, kOuterBorderRight, kOuterBorderTop,
    kFlowChildCount, kCompactWidth, kCompactHeight, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight,
    kPlacementX, kPlacementY, kPlacementWidth, kPlacementHeight, kAvailableWidth, kAvailableHeight,
    kOffsetX, kOffsetY, kRatioX, kRatioY, kScrollerWidth, kScrollerHeight,
    kVarCount
  };
  static constexpr int kPlainVarCount = 25;

  enum EPlacement : uint32_t {
    kNone = 0, kInline = 1, kFull = 2, kTop = 3, kBottom = 4, kLeft = 5, kRight = 6,
    kOverlay = 7, kWindowOverlay = 8, kMatch = 9, kScrollerH = 10, kScrollerV = 11,
    kScrollerP = 12
  };
  enum EMode : uint32_t {
    kModeNone = 0, kBalanced = 1, kCompact = 2, kCompactPercent = 3, kFullSimple = 4,
    kNumber = 5, kPercent = 6
  };

  struct CInlineRow {
    int32_t first;
    int32_t last;
    uint32_t mainExtent;
    uint32_t crossExtent;
    uint32_t naturalMainExtent;
    uint32_t naturalCrossExtent;
  };

  CViewArea(CViewAreaUpdateHandler* owner, CViewArea* parent, bool scrollable);
  virtual ~CViewArea();
  CViewArea(const CViewArea&) = delete;
  CViewArea& operator=(const CViewArea&) = delete;

  // --- Structure and flags --------------------------------------------------------
  void setPlacement(uint32_t kind);
  void setAlignmentH(int32_t a);
  void setAlignmentV(int32_t a);
  void setInlineAlignmentH(int32_t a);
  void setInlineAlignmentV(int32_t a);
  void setInlineVertical(bool on);
  void setNewInlineRow(bool on);
  void setVisible(bool visible);
  void setUnclipLevel(int32_t level);
  // Queues this area for the next layout pass and has the pass report it to its view even
  // when its rectangles stay the same (the pass reports only changed ones otherwise).
  void requestReport();
  void setOpaqueBorder(bool has, double left, double top, double right, double bottom);
  void setSpreadBottom(double pixels) { setSpread(spread[0], pixels); }
  void setSpreadLeft(double pixels) { setSpread(spread[1], pixels); }
  void setSpreadRight(double pixels) { setSpread(spread[2], pixels); }
  void setSpreadTop(double pixels) { setSpread(spread[3], pixels); }
  void setScale(double scale, double pixelRatio);

  // --- Borders and numbers ---------------------------------------------------------
  void setInnerBorderBottom(double units) { setVarScaled(kInnerBorderBottom, true, false, units, true); }
  void setInnerBorderLeft(double units) { setVarScaled(kInnerBorderLeft, true, false, units, true); }
  void setInnerBorderRight(double units) { setVarScaled(kInnerBorderRight, true, false, units, true); }
  void setInnerBorderTop(double units) { setVarScaled(kInnerBorderTop, true, false, units, true); }
  void setOuterBorderBottom(double px) { setVarScaled(kOuterBorderBottom, true, true, px, true); }
  void setOuterBorderLeft(double px) { setVarScaled(kOuterBorderLeft, true, true, px, true); }
  void setOuterBorderRight(double px) { setVarScaled(kOuterBorderRight, true, true, px, true); }
  void setOuterBorderTop(double px) { setVarScaled(kOuterBorderTop, true, true, px, true); }
  void setCompactWidth(double px);
  void setCompactHeight(double px);
  void setMinWidth(double px);
  void setMinHeight(double px);
  void setMaxWidth(double px);
  void setMaxHeight(double px);
  void setScrollerWidth(double px);
  void setScrollerHeight(double px);
  void setOffsetX(double v);
  void setOffsetY(double v);
  void setRatioX(double v);
  void setRatioY(double v);
  void setMinRatioX(double v) { minRatioX = boundRatio(v); }
  void setMinRatioY(double v) { minRatioY = boundRatio(v); }

  // --- Size modes --------------------------------------------------------------------
  void setWidthBalanced() { setSizeBalanced(false); }
  void setHeightBalanced() { setSizeBalanced(true); }
  void setWidthCompact() { setSizeCompact(false); }
  void setHeightCompact() { setSizeCompact(true); }
  void setWidthCompactPercent(double f) { setSizeCompactPercent(false, f); }
  void setHeightCompactPercent(double f) { setSizeCompactPercent(true, f); }
  void setWidthFullSimple() { setSizeFullSimple(false); }
  void setHeightFullSimple() { setSizeFullSimple(true); }
  void setFixedWidth(double px) { setFixedSize(false, px); }
  void setFixedHeight(double px) { setFixedSize(true, px); }
  void setWidthPercent(double f) { setSizePercent(false, f); }
  void setHeightPercent(double f) { setSizePercent(true, f); }
  void setMinWidthBalanced() { setMinBalanced(false); }
  void setMinHeightBalanced() { setMinBalanced(true); }
  void setMinWidthCompact() { setMinCompact(false); }
  void setMinHeightCompact() { setMinCompact(true); }
  void setMinWidthPercent(double f) { setBoundPercent(false, false, f); }
  void setMinHeightPercent(double f) { setBoundPercent(true, false, f); }
  void setMaxWidthPercent(double f) { setBoundPercent(false, true, f); }
  void setMaxHeightPercent(double f) { setBoundPercent(true, true, f); }

  // --- Queries -------------------------------------------------------------------------
  double getSpreadBottom() const { return spread[0] * *scaleValue; }
  double getSpreadLeft() const { return spread[1] * *scaleValue; }
  double getSpreadRight() const { return spread[2] * *scaleValue; }
  double getSpreadTop() const { return spread[3] * *scaleValue; }
  void applyOpaqueBorder(CViewRect& rect) const;
  void dumpArea(const CString& indent) const;
  // down: whole pixels below the scaled value (see setVarScaled).
  void setVarScaled(int index, bool wholePixels, bool divideByScale, double value, bool down = false);
  void releaseInlineRows();
  void leaveUpdateList();

  double var(int index) const { return *values[index]; }
  uint32_t varId(int index) const { return ids[index]; }
  bool hasVar(int index) const { return index < kPlainVarCount || isScrollable; }
  CViewAreaExprStore* getStore() const { return store; }

  // --- Pending work (the tree's store keeps the lists) ----------------------------------
  // Queue this area for the next layout pass: to be redrawn, resized (its compact size
  // asked again) or reported to its view. The area must belong to a tree (have a store).
  void queueRedraw();
  void queueResize();
  void queueUpdate();
  // The areas of this tree queued for redraw since the last call, handed to the caller,
  // who frees the list with freeList; null when there are none (or no store).
  CViewAreaList* takeRedrawList();
  static void freeList(CViewAreaList* list);
  // The change test of layout values: whether v replaces o (never true for a value that
  // is not finite).
  static bool changes(double o, double v) {
    const double d = o - v;
    return (d < 0 ? -d : d) > ((v < 0 ? -v : v) + (o < 0 ? -o : o)) * 2.2204461e-16;
  }

  // --- Rebuild (CViewAreaRebuild.cpp, CViewAreaInline.cpp) -------------------------
  void rebuildChildFormulas();
  void buildInlineRows();
  void buildInlineRow(int32_t first, int32_t last);
  void buildCompactWidth() { buildCompactSize(false); }
  void buildCompactHeight() { buildCompactSize(true); }
  void buildContentRect(bool inner);
  void clearChildPlacements();
  void placeDockedChilds();
  void placeInlineChilds();
  void placeOverlayChilds();
  // A child's slot is the working rectangle; its basis for the size modes bw, bh.
  void setChildSlot(CViewArea* child, const CLayoutFormula& bw, const CLayoutFormula& bh);
  void alignInlineBlock();
  bool appendRowMax(CLayoutFormula& f);
  bool appendRowSum(CLayoutFormula& f);
  void appendMaxOfN(CLayoutFormula& f, uint32_t k);
  static void appendWholeDown(CLayoutFormula& f, CViewAreaExprStore* store, double units);

  // --- Driver (CViewAreaDriver.cpp) ----------------------------------------------------
  CError* updateLayout();
  CError* runLayoutPasses();
  CError* updateArea(CViewArea* target);
  CError* clipToAncestors(CViewRect& clip, int32_t level, bool& changed);
  CError* clipToScrollableAncestors(CViewRect& clip, bool& changed);
  CViewArea* clipWalkParent(CViewRect& clip, bool& changed, CError*& error);

  // Runs after which the driver stops and leaves the remaining work for the next call.
  static constexpr int32_t kMaxRuns = 1000;

  // --- Members ---------------------------------------------------------------------------
  CArray<CViewArea*, 8> children;
  CLayoutFormula work[4];  // working content rectangle x, y, width, height
  CViewAreaExprStore* store = nullptr;
  CViewRect clipRect;
  CArray<CInlineRow, 2> inlineRows;
  CViewArea* matchedArea = nullptr;
  uint32_t maxWidthMode = kNumber, maxHeightMode = kNumber;
  double minRatioX = 0.0001, minRatioY = 0.0001;
  uint32_t minWidthMode = kModeNone, minHeightMode = kModeNone;
  CViewAreaUpdateHandler* owner = nullptr;
  double opaqueBorder[4] = {0, 0, 0, 0};  // bottom, left, right, top (layout units)
  CViewArea* parent = nullptr;
  uint32_t placementKind = kNone;
  CViewArea* root = nullptr;
  uint32_t widthMode = kModeNone, heightMode = kModeNone;
  double spread[4] = {0, 0, 0, 0};  // bottom, left, right, top (layout units)
  CViewRect totalRect;
  int32_t unclipLevel = 0;
  uint32_t ids[kVarCount] = {};
  double* values[kVarCount] = {};
  uint32_t scaleId = 0, pixelRatioId = 0;
  double* scaleValue = nullptr;
  double* pixelRatioValue = nullptr;
  int32_t alignmentH = 0, alignmentV = 0;
  int32_t inlineAlignmentH = 0, inlineAlignmentV = 0;
  bool isScrollable = false;
  bool autoCompactWidth = true, autoCompactHeight = true;
  bool isInlineVertical = false;
  bool isNewInlineRow = false;
  bool hasOpaqueBorder = false;
  bool inScroller = false;
  bool forceReport = false;
  bool isVisible = true;
  bool isEffectivelyVisible = true;
  CViewAreaList* runningRebuildList = nullptr;
  CViewAreaList* runningResizeList = nullptr;
  CViewAreaList* runningUpdateList = nullptr;
  CViewAreaScale* scaleRecord = nullptr;
  // Which of the store's pending lists hold this area (bit per list; kept by the store).
  uint8_t storeListMask = 0;

private:
  void queueParentRebuild();
  void queueOwnRebuild();
  void updateVisibility();
  void setSpread(double& side, double pixels);
  static double boundRatio(double v);
  void setSizeMode(bool height, uint32_t mode);
  void setSizeBalanced(bool height);
  void setSizeCompact(bool height);
  void setSizeCompactPercent(bool height, double f);
  void setSizeFullSimple(bool height);
  void setFixedSize(bool height, double px);
  void setSizePercent(bool height, double f);
  void setMinBalanced(bool height);
  void setMinCompact(bool height);
  void setBoundPercent(bool height, bool max, double f);
  void buildCompactSize(bool height);
  void forgetMatches(CViewArea* gone);
};

}  // namespace zun
