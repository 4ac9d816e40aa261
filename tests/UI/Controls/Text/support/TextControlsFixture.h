#pragma once

// Fixtures of the text-control tests: an editor joined to a real audio side over the
// loopback (the transient gain "surgewind", -18..18 dB with one decimal, default 6 dB,
// reached through the bridge "ui.wind-bridge"), the run-time templates of the text
// controls, and a view that records the events it hears from the controls it listens to.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CView.h"
#include "support/ControlsTestSupport.h"
#include "support/LoopInstance.h"

namespace zun::test {

// The text-control tests' descriptions (embedded), known from then on.
void indexTextControlTestData();
// Indexes the text-control templates (once) and loads them into root.
void loadTextControlTemplates(CObject* root);

// "test:listener": notes "editbox-text-changed", "text-changed" and "title-changed" of
// the objects it listens to, with their data.
class CListenerView : public CView {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  struct CHeard {
    std::string event;
    std::map<std::string, std::string> data;
  };
  // Subscribes to the events above of sender.
  void listenTo(CObject* sender);
  std::vector<CHeard> heard;

  // Notes the I-th of the events above.
  template <size_t I>
  void hear(CAttrMap& data);
};
void ensureTextControlTypes();

// Attributes of a child, in order.
using CAttrs = std::vector<std::pair<const char*, std::string>>;

// A child set up and fully initialised (setters queued, then init, initAttrs,
// initChilds); its first error line goes to *error when given, else fails the test.
CObject* makeChild(CObject* parent, const char* type, const char* name, const CAttrs& attrs,
                   std::string* error = nullptr);

struct CTextLoop {
  CTextLoop();
  CObject* make(CObject* parent, const char* type, const char* name, const CAttrs& attrs,
                std::string* error = nullptr) {
    return makeChild(parent, type, name, attrs, error);
  }
  int32_t undoCount() const;
  std::string lastUndo() const;

  LoopInstance in;
  CObject* ui = nullptr;
  CView* main = nullptr;
};

}  // namespace zun::test
