#pragma once

// Fixtures of the control tests: a paintable editor tree with the control templates
// loaded, image sets built from stored bytes (nine solid pieces, ranges, a picture), value
// lists, and a recording view that notes the events it is sent.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CImageSet.h"
#include "support/ViewPaintSupport.h"

namespace zun {
class CValueList;
}

namespace zun::test {

// "test:note": a view that notes every event run on it (with its data) and fails the
// ones named in failing.
class CNoteView : public CView {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  struct CSeen {
    std::string view, event;
    std::map<std::string, std::string> data;
  };
  static std::vector<CSeen>& seen();
  static std::vector<std::string>& failing();

  // The handler of the I-th noted event without data, and with data.
  template <size_t I>
  CError* notePlain();
  template <size_t I>
  CError* noteData(CAttrMap& data);
};

// One image of width x height pixels in colour slot 0: solid, or lit only in one column;
// scale is its layer's scale (the image covers width / scale points).
struct CPiece {
  int32_t index;
  int16_t width, height;
  int16_t litColumn = -1;
  double scale = 1.0;
};

// The bytes of an image set with those pieces and ranges {name, first, last}, read back
// through the set's reader.
CImageSet* makeImageSet(const std::vector<CPiece>& pieces,
                        const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& ranges);
// The nine frame pieces 0..8: corners (4..7) cw x ch, top and bottom edges 1 x ch, left
// and right edges cw x 1, the centre 1 x 1; ranges "" (0..8), "Active" (9..17), "Pushed" (18..26), "B" (27..35);
// image 36 a picture of pw x ph.
// layerScale: the scale of every piece's layer.
CImageSet* makeFrameSet(int16_t cw, int16_t ch, int16_t pw = 30, int16_t ph = 10, double layerScale = 1.0);

// The text as UTF-8.
std::string text(const CString& s);

// Fresh app-data stores in a scratch folder of this process (removed at exit).
void freshStores();

// The rows of the libraries up to the controls (parameters, colours, controls).
void registerControlRows();
// The control tests' types and descriptions (embedded), known from then on.
void indexControlTestData();
// The control tests' run-time templates (ControlTemplates.xml) and types, loaded under root.
void loadControlTemplates(CObject* root);

class CControlTree : public CPaintTree {
public:
  explicit CControlTree(CAttrList rootAttrs = {{"width", "200"}, {"height", "100"}});
  ~CControlTree();

  // A non-view or view object with attributes, initialised fully; before runs between
  // initAttrs and initChilds (to add children). Its first error line goes to *error
  // when given, else an error fails the test.
  static CObject* make(CObject* parent, const char* type, const char* name, CAttrList attrs,
                       const std::function<void(CObject*)>& before = {}, std::string* error = nullptr);
  CValueList* values(const char* name, const std::vector<std::string>& entries,
                     const char* separator = "");
  // Gives a view an image set it does not own (kept by the tree).
  void giveImages(CView* view, CImageSet* set);
  // Runs an event with text data; the first error line or "".
  static std::string run(CObject* o, const char* event,
                         const std::vector<std::pair<const char*, std::string>>& data = {});
  // Runs what the event bridge and the run loop hold.
  void runPending();

  std::vector<CImageSet*> sets;
};

}  // namespace zun::test
