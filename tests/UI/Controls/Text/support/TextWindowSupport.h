#pragma once

// The text tests' views and sources: a dynamic list with a sub list, a caption view, the
// edit box the text views open, an ear for the events text views send, and TextWindow.xml
// loaded into a painted window with the fixture font and image set.

#include <map>
#include <string>
#include <vector>

#include "CDynList.h"
#include "CTextCaption.h"
#include "CTextView.h"
#include "support/TextFixtures.h"
#include "support/WindowTestSupport.h"

namespace zun::test {

// An event a text view sent, with its data as text.
struct CTextEvent {
  std::string name;
  std::map<std::string, std::string> data;
};

// Everything "test:text-ear" heard since the last clear, in order.
std::vector<CTextEvent>& textEvents();
std::vector<std::string> textEventNames();
// Adds an event with its data (may be null) to textEvents().
void noteTextEvent(const char* name, CAttrMap* data);

// "test:text-ear": notes "title-changed", "selected-paragraph-changed",
// "text-source-updated", "popup-result", "editbox-shown", "editbox-hidden" and
// "paragraph-text-changed", with their data, when it listens to them or is sent them.
class CTextEar : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  // Listens to each of the events of view under its own name.
  void listenTo(CObject* view, std::initializer_list<const char*> events);
};

// "test:dynlist": list 0 holds "One", "Two" and "Three"; item 1 opens sub list 5 ("Sub A",
// "Sub B"); item 2 is unavailable while thirdUnavailable is set. Item parameters:
// "preset" = list id × 10 + item index.
class CTestDynList : public CDynListObject {
public:
  static CObject* create();
  int32_t getSubListId(int32_t listId, int32_t itemIndex) override;
  void getItems(int32_t listId, CStringList& items) override;
  int32_t getActiveItem(int32_t) override { return 0; }
  CError* getItemParams(int32_t listId, int32_t itemIndex, CStringMap& params) override;
  bool thirdUnavailable = true;
};

// "test:caption": its "title" as a caption centred in the view, in colour slot 0 with an
// outline in slot 1 when "color-slots" names two, in the font "font-name".
class CCaptionView : public CView, public CTextCaptionOwner {
public:
  static CObject* create();
  bool prepare() override;
  void draw(CRenderSector& sector) override;

  const CColorRamp* getTableColor(int32_t index) override;
  const CColorRamp* getPaletteColor(const CString& name) override;
  CImageDrawItem* prepareImageLayer(CImageLayerData* layer, const CColorRamp* colour,
                                    double opacity) override;

  CTextCaption caption;
};

// "test:editbox": the box a text view opens over a paragraph; hands its "title" and
// "paragraph-index" to its ".readout", which edits them and reports the result.
class CEditBoxView : public CView {
public:
  static CObject* create();
  CError* initChilds() override;
};

void ensureTextViewTypes();

// TextWindow.xml in its own window at a backing scale (the window scale), with the
// fixture world under the shared object; "ui.items" holds "Alpha", "[N/A]Beta", a rule
// line, "Gamma delta" and "Epsilon".
class CTextWindow {
public:
  explicit CTextWindow(double backingScale = 1.0);

  // The object at a full name below the root; fails the test when missing.
  template <typename T = CView>
  T* at(const char* path) {
    T* o = dynamic_cast<T*>(editor.root->findObject(CString(path)));
    if (!o) ADD_FAILURE() << "no " << path;
    return o;
  }
  CTextEar* ear() { return at<CTextEar>("ui.ear"); }

  textfixtures::CTextWorld world;
  CPaintEditor editor;
};

}  // namespace zun::test
