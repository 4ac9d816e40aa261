#pragma once

// What a text wrapper needs of the view that owns it. The wrapper never draws: it tells
// the owner to refresh its highlight regions and which rectangles to repaint, and reads
// the window scale afresh whenever it measures.

namespace zun {

class CTextWrapperOwner {
public:
  virtual ~CTextWrapperOwner() = default;

  // Recompute the hover, selection and caret regions from the wrapper's state.
  virtual void updateRegions() = 0;
  // Repaint a rectangle in the owner's pixels.
  virtual void invalidateRect(double x, double y, double width, double height) = 0;
  // Repaint the whole owner.
  virtual void invalidate() = 0;
  // The visual scale of the window showing the owner.
  virtual double getVisualScale() = 0;
  // The owner's layout area must run an update pass (the active paragraph changed).
  virtual void requestLayoutUpdate() = 0;
};

}  // namespace zun
