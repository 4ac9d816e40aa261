#pragma once

// The screen geometry a window renderer decides with: the platform's screens flipped to
// top-left points, the "window-alignment" offsets, the pop-up that moves above its
// opener, stored "winpos-" items, keeping a window on its screen, the cursor's
// wrap-around at screen edges, and the user-interface scale. All positions are points
// with the origin at the top left of the main display, y downwards. Main thread only.

#include <cstdint>

#include "CString.h"

struct NSRect;

namespace zun {

struct CScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class CWindowPlacement {
public:
  // --- Screens ---------------------------------------------------------------------------
  // Height of CGDisplayBounds(CGMainDisplayID()).
  static double mainDisplayHeight();
  // A platform rectangle (bottom-left origin) in top-left points.
  static CScreenRect flip(const NSRect& rect);
  // The main screen's visible frame; all zero without screens.
  static CScreenRect getMainScreenVisibleFrame();
  // The visible frame of the first screen whose frame holds (x, y); false when none.
  static bool getScreenVisibleFrameAt(double x, double y, CScreenRect& out);

  // --- Alignment ---------------------------------------------------------------------------
  static bool isValidAlignment(const CString& alignment);
  // The offsets of "window-alignment" a (not "bottom" or "cursor"): dx, dy in the opener
  // window's pixels, ox, oy in this window's. opener = the opener's total rectangle,
  // openerRoot = its root view's, root = this window's root total rectangle.
  struct Offsets {
    double dx = 0, ox = 0, dy = 0, oy = 0;
  };
  static Offsets alignmentOffsets(const CString& a, const CScreenRect& opener,
                                  const CScreenRect& openerRoot, const CScreenRect& root);

  // A pop-up hanging below its opener moves above it when there is no room below (or
  // the opener sits in the lower half of its window): true with the new y.
  struct PopupFlip {
    bool manualCoords = false;
    double baseY = 0;          // the root view's "window-y" at init
    double windowY = 0;        // the window position's y
    double height = 0;         // the pop-up's height in points
    CScreenRect screen;        // visible frame of the opener window's screen
    CScreenRect openerWindow;  // the opener window's content view on the screen
    CScreenRect opener;        // the opener's total rectangle (opener window pixels)
    CScreenRect openerRoot;    // the opener window's root total rectangle
    double k = 1;              // this window's inverse pixel ratio x scale
    double openerScale = 1;    // the opener window's layout scale
  };
  static bool popupAboveY(const PopupFlip& in, double& y);

  // --- Stored positions ---------------------------------------------------------------------
  // "winpos-" [ownerId "-"] id; the owner part only with an owner window.
  static CString storedPositionName(bool hasOwner, const CString& ownerId, const CString& id);
  // Exactly two blank-separated pieces (pieces that are not numbers count as 0).
  static bool parseStoredPosition(const CString& value, int32_t& x, int32_t& y);
  // x and y rounded (halves away from zero), one blank between them.
  static CString formatStoredPosition(double x, double y);
  // Keeps a window of w x h inside frame; a larger one keeps its left or top edge on
  // the frame's.
  static void clampToFrame(double& x, double& y, double w, double h, const CScreenRect& frame);
  // The position a stored value restores a top window of w x h to; false when the value
  // or the position is not usable (nothing restored).
  static bool restoreTopWindow(const CString& value, double w, double h, double& x, double& y);
  // The same for a window with an owner: the stored offset is in the owner's layout
  // units (factor = owner's inverse pixel ratio x scale), from the owner's position.
  static bool restoreOwnedWindow(const CString& value, double ownerX, double ownerY, double factor,
                                 double w, double h, double& x, double& y);

  // --- Keeping windows on screen ---------------------------------------------------------
  // A window W that sticks out of the visible frame S too far is moved back in: true with
  // the new position when it moves.
  static bool constrainToScreen(const CScreenRect& screen, const CScreenRect& window, double& x,
                                double& y);
  // Where a window W opening beside its opener's window O goes so that it is wholly on the
  // visible frame S: a window beside O's right ("right") or left ("left") edge that runs
  // past that side of S opens on O's other side, overlapping O as much; then it is kept
  // inside S. False when it stays where it is.
  static bool fitOnScreen(const CScreenRect& screen, const CScreenRect& window, const CString& alignment,
                          const CScreenRect& openerWindow, double& x, double& y);
  // The cursor near a screen edge (70 points) jumps to the opposite side: true with the
  // new position when it moves.
  static bool wrapAroundCursor(double& x, double& y);

  // --- Scale ------------------------------------------------------------------------------
  // The local "ui-scale" item as a number; 1.0 when unreadable, not finite or outside
  // [0.5, 4] (a damaged preference would build every window at a useless scale).
  static double getUIScale();
  // The editor root's "VisualScale", or the stored scale when it is 0 or not finite.
  static double visualScale(double rootVisualScale);
  // The pixel ratio of a backing scale factor (1.0 for factors up to 0.01).
  static double pixelRatio(double backingScaleFactor);
};

}  // namespace zun
