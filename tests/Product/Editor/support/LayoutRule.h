#pragma once

// The rule every window of the editor keeps in every state, checked on its laid-out tree:
// no visible view cut by its parents (a scrolled list's rows excepted: its content is cut
// by the list on purpose), none lying over a visible sibling unless its placement declares
// it an overlay, every text inside its control, every scroll bar shown at its whole width
// and every slider thumb drawn whole.

#include <string>
#include <vector>

namespace zun {
class CView;
}

namespace zun::test {

// What breaks the rule in the window of root at the scale (the window is laid out at that
// scale, and its slider thumbs placed as a paint places them), a line for each fault naming
// the view and the rectangles in pixels.
std::vector<std::string> layoutFaults(CView* root, int scale);

}  // namespace zun::test
