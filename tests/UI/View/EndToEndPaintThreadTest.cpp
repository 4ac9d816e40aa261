// The painted window end to end on several threads: painted once on the calling thread
// alone and once with three image workers and three more cell painters, the window's
// pixels are identical, and they match the reference pictures kept beside the
// description (paint-scale1.png, paint-scale2.png) within 1 per channel, the room left
// for another compiler's rounding of the image resampling.
// A mismatch writes the picture painted to the test's temporary folder as *_err.png and
// names the first pixel that differs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// The scene painted at scale; hovering cell3 half way through its morph, so the
// cross-fade is in the picture too.
CPicture paint(double scale, int threads, NSView** keep) {
  CPaintScene scene;
  EXPECT_EQ(scene.loadError, "");
  layoutWindow(scene.main, scale);
  scene.data->frameTime = 30.0;
  CError::free(scene.view("ui.main.row.cell3")->runEvent(CString("mouse-enter")));
  scene.data->frameTime = 30.1;
  CError::free(scene.window->sendRender());
  paintCells(scene.main, threads, threads);
  NSView* view = copyCells(scene.main, scale);
  *keep = view;
  return pictureOf(view);
}

TEST(EndToEndPaintThreads, WorkersPaintTheReferencePixels) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    NSView* alone = nullptr;
    NSView* shared = nullptr;
    const CPicture single = paint(s, 0, &alone);
    const CPicture threaded = paint(s, 3, &shared);
    EXPECT_EQ(single.width, 530 * s);
    EXPECT_EQ(single.height, 358 * s);
    EXPECT_TRUE(single.rgb == threaded.rgb);
    const std::string name = "paint-scale" + std::to_string(s) + ".png";
    std::string errName = name;
    errName.insert(errName.size() - 4, "_err");
    EXPECT_EQ(compareToReference(single, alone,
                                 (std::filesystem::path(ZUN_VIEW_TEST_DATA) / name).string(), 1,
                                 errName),
              "");
    objc_release(alone);
    objc_release(shared);
  }
}

}  // namespace
