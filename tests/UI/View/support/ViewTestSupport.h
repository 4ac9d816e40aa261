#pragma once

// Fixtures of the layout tests: a log capture, a small view class that records what the
// layout driver tells it, and a tree with the window shared data and a root view.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CColor.h"
#include "CColorLookup.h"
#include "CLog.h"
#include "CObject.h"
#include "CViewBasePlacement.h"
#include "TestConsole.h"
#include "TestText.h"
#include "TestTree.h"

namespace zun::test {

using CAttrList = std::initializer_list<std::pair<const char*, const char*>>;


struct CReport {
  std::string view;
  CViewRect total;
  CViewRect clip;
};

// "test:view": a plain view that records the driver's reports and its own callbacks.
class CTestView : public CViewBasePlacement {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  CError* updateCompactSize() override;
  CError* onViewShown(const CViewRect& rect, CViewBasePlacement* view) override;
  CError* updateMouseHover() override;

  std::vector<CReport>* reports = nullptr;  // shared by the tree
  std::function<CError*(CTestView*)> onCompact;
  int compactCalls = 0;
  int shownCalls = 0;
  int hoverCalls = 0;
  int mouseExits = 0;
  void countMouseExit() { ++mouseExits; }
  int disabledChanges = 0;
  CError* onDisabledChanged() override;
};

void ensureViewTypes();

// A child of the given type made, given attrs and taken through init, initAttrs and
// initChilds. The first error line goes to *error when given, else it fails the test.
CObject* addInitialised(CObject* parent, const char* type, const char* name, CAttrList attrs,
                        std::string* error = nullptr);
CObject* addInitialised(CObject* parent, const char* type, const char* name,
                        const std::vector<std::pair<const char*, const char*>>& attrs,
                        std::string* error = nullptr);
// A "ui:view-state" child of view with the given attributes; an error fails the test.
CObject* addViewState(CObject* view, CAttrList attrs);

// "test:color": one colour of the stand-in palette, shaded from "tone" (hex), "contrast"
// (0.5 when not given), "opacity" (1) and "brightness" (0) as the palette shades a colour
// of one gradient step; (re)computed by init.
class CTestColor : public CObject {
public:
  static CObject* create();
  CError* init() override;
  CColorRamp ramp;
};

// "test:palette": the colour scheme of the tests below the palette, a colour lookup over
// its "test:color" children by name. A name it does not hold gets the palette's default
// grey; the hover ramp of a name is the colour of that name (such as "Cell_hover").
class CTestPalette : public CObject, public CColorLookup {
public:
  static CObject* create();
  CError* init() override;
  CColorRamp* getColor(const CString& name, double t) override;
  CColorRamp* defaultColor() override { return &fallback; }
  CColorRamp fallback;
};

// The tone a test palette gives its colour i: grey (i + 1) * 0x2a, as hex text.
std::string paletteTone(int i);
// "palette" under parent (the tree's "ui"): one colour per name, each its own tone
// (paletteTone), computed at once.
CTestPalette* addTestPalette(CObject* parent, std::initializer_list<const char*> colors = {});


// An object root with "ui.window-shared-data", a shared object (so the tree stays
// writable) and a root view "main" of the given size in a 1:1 window.
class CViewTree {
public:
  explicit CViewTree(const char* width = "400", const char* height = "300");
  ~CViewTree();
  CViewTree(const CViewTree&) = delete;
  CViewTree& operator=(const CViewTree&) = delete;

  // A fully initialised "test:view" under parent; a failure is a test failure.
  CTestView* add(CObject* parent, const char* name, CAttrList attrs);
  // Sets one attribute now; returns the setter's first error line ("" when none).
  static std::string set(CObject* view, const char* name, const char* value);
  // ensureLayout on the root view; fails the test on an error.
  void layout();
  std::vector<std::string> reportedNames() const;

  CObject* shared = nullptr;
  CObject* root = nullptr;
  CTestView* main = nullptr;
  std::vector<CReport> reports;
};

}  // namespace zun::test
