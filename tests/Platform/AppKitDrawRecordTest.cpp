// The view's records of image draws: kept only when asked for, and never more than the
// limit asked for, while every draw still reaches the view's pixels.

#include <gtest/gtest.h>

#include "AppKit.h"

namespace {

// A 4 x 4 image of one colour.
struct Image {
  NSImage* image = NSImage::alloc()->initWithSize(NSSize{4, 4});
  explicit Image(unsigned char red) {
    NSBitmapImageRep* rep = NSBitmapImageRep::alloc()->initWithBitmapDataPlanes(
        nullptr, 4, 4, 8, 4, YES, NO, NSDeviceRGBColorSpace, 16, 32);
    for (int i = 0; i < 16; ++i) rep->bitmapData()[i * 4] = red;
    image->addRepresentation(rep);
    objc_release(rep);
  }
  ~Image() { objc_release(image); }
};

struct FocusedView {
  NSView* view = NSView::alloc()->initWithFrame(NSMakeRect(0, 0, 8, 8));
  FocusedView() { view->lockFocus(); }
  ~FocusedView() {
    view->unlockFocus();
    objc_release(view);
  }
  // Draws the image n times at the view's bottom-left corner.
  void draw(Image& img, int n) {
    for (int i = 0; i < n; ++i)
      img.image->drawAtPoint(NSPoint{0, 0}, NSMakeRect(0, 0, 4, 4), NSCompositingOperationCopy, 1);
  }
};

TEST(AppKitDrawRecords, AreKeptOnlyWhenAskedAndUpToTheLimit) {
  Image red(200);
  struct Case {
    size_t limit;
    int draws;
    size_t kept;
    uint64_t dropped;
  };
  const Case cases[] = {{0, 1000, 0, 0}, {3, 2, 2, 0}, {3, 3, 3, 0}, {3, 1000, 3, 997}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", " << c.draws << " draws");
    FocusedView v;
    v.view->recordDraws(c.limit);
    v.draw(red, c.draws);
    EXPECT_EQ(v.view->draws().size(), c.kept);
    EXPECT_EQ(v.view->droppedDraws(), c.dropped);
    // The pixels are drawn whether or not the draw is recorded: the bottom-left quarter.
    EXPECT_EQ(v.view->pixelAt(0, 7)[0], 200);
    EXPECT_EQ(v.view->pixelAt(7, 0)[0], 0);
  }
}

TEST(AppKitDrawRecords, ALowerLimitDropsTheRecordsBeyondIt) {
  Image red(9);
  FocusedView v;
  v.view->recordDraws(10);
  v.draw(red, 6);
  ASSERT_EQ(v.view->draws().size(), 6u);
  v.view->recordDraws(2);
  EXPECT_EQ(v.view->draws().size(), 2u);
  v.view->recordDraws(0);
  EXPECT_TRUE(v.view->draws().empty());
  v.draw(red, 5);
  EXPECT_TRUE(v.view->draws().empty());
  EXPECT_EQ(v.view->droppedDraws(), 0u);
  // Cleared records start again from nothing.
  v.view->recordDraws(4);
  v.draw(red, 6);
  v.view->clearDraws();
  EXPECT_TRUE(v.view->draws().empty());
  EXPECT_EQ(v.view->droppedDraws(), 0u);
  v.draw(red, 1);
  EXPECT_EQ(v.view->draws().size(), 1u);
}

}  // namespace
