#pragma once

// The rule every window of the editor keeps in every state, checked on its laid-out tree:
// no visible view cut by its parents (a scrolled list's rows excepted: its content is cut
// by the list on purpose), none lying over a visible sibling unless its placement declares
// it an overlay, every text inside its control, every scroll bar shown at its whole width
// and every slider thumb drawn whole. A visible view its parents push wholly out (nothing of
// it shown) is cut too.

#include <string>
#include <vector>

namespace zun {
class CView;
}

namespace zun::test {

// The window of root laid out as its renderer lays it out on a screen of the backing scale:
// at the editor's UI scale (its root's "VisualScale", or the stored scale) times the
// backing scale.
void layoutAt(CView* root, int backing);

// What breaks the rule in the window of root on a screen of the backing scale (laid out by
// layoutAt, its slider thumbs placed as a paint places them), a line for each fault naming
// the view and the rectangles in pixels.
std::vector<std::string> layoutFaults(CView* root, int backing);

}  // namespace zun::test
