#pragma once

// The product's own editor on an EditorLoop's instance: ProductEditor opens the product's
// description through the view factory, as a host does.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioWrapperAUView.h"
#include "support/AUTransportSupport.h"
#include "support/EditorLoop.h"

namespace zun {

class CApplication;
class CAudioInterfaceClient;
class CWindowRenderer;
class CView;
class CAudioInterfaceClientConnectorAU;
class CObject;
class CWindowSharedData;

namespace test {

// The product's "UserInterface.xml" built by this program's view factory against the
// loop's instance, in an application of its own, with the log captured; released, and
// the previous application restored, on destruction.
struct ProductEditor {
  explicit ProductEditor(EditorLoop& loop);
  ~ProductEditor();
  // The object at a full path of the editor, or null.
  CObject* find(const std::string& path) const;
  // Render blocks and editor polls, with the run loop's pending work after each.
  std::string settle(int cycles = 4);

  EditorLoop& loop;
  CapturedLog console;
  CAudioWrapperAUView_k4tzrw0e* view = nullptr;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  bool opened = false;

private:
  CApplication* previous = nullptr;
};

// The first log line of a broken description that the log holds, or "".
std::string brokenDescriptionLine(const std::string& log);

// An event with text data run on an object; the first error line or "".
std::string sendEvent(CObject* o, const char* event, std::vector<std::pair<const char*, const char*>> data = {});

// A left-button mouse event with the window's pointer at (x, y) window points and the event
// at (ex, ey) in the target's own units; the first error line or "", once the run loop's
// pending work has run.
std::string pointerEvent(CWindowSharedData* data, CObject* target, const char* event, double x,
                         double y, double ex, double ey);

// The pointer and buttons as the window's content view hands them over, at window points;
// the first error line or "", once the run loop's pending work has run.
struct Pointer {
  CWindowRenderer* window;
  std::string send(const char* event, double x, double y, std::vector<std::pair<const char*, double>> more = {});
  std::string move(double x, double y) { return send("mouse-move", x, y); }
  std::string button(double x, double y, char which, bool down, bool dbl = false);
};

// The system paints every native window, the clock moves on by seconds, and the editor's
// interval timers (of shared, when given) tick as its windows' frames make them.
void paintAndTick(CWindowSharedData* shared, double seconds);

// The centre of a view in window points.
std::pair<double, double> centre(CView* v);

// The root of the window a view opened with the tag (a pop-up or a window of its own), or
// null.
CView* popupOf(CView* opener, const char* tag);

}  // namespace test
}  // namespace zun
