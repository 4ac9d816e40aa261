// The painted window end to end on several threads: painted once on the calling thread
// alone and once with three image workers and three more cell painters, the window's
// pixels are identical, and they match the reference pictures kept beside the
// description (paint-scale1.png, paint-scale2.png) within 1 per channel, the room left
// for another compiler's rounding of the image resampling.
//
// ZUN_WRITE_PAINT_REFERENCES=<folder> writes the pictures there instead of comparing.
// A mismatch writes the picture painted to the test's temporary folder as *_err.png and
// names the first pixel that differs.

#include <gtest/gtest.h>
#include <png.h>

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

struct CPicture {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint8_t> rgb;
};

// An 8-bit RGB PNG, as the native view writes them; empty when the file is not one.
CPicture readPNG(const std::string& path) {
  CPicture picture;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return picture;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
      picture.width = png_get_image_width(png, info);
      picture.height = png_get_image_height(png, info);
      picture.rgb.resize(size_t(picture.width * picture.height * 3));
      for (int64_t y = 0; y < picture.height; ++y)
        png_read_row(png, picture.rgb.data() + y * picture.width * 3, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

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
  CPicture picture;
  picture.width = view->pixelsWide();
  picture.height = view->pixelsHigh();
  picture.rgb.assign(view->pixelAt(0, 0), view->pixelAt(0, 0) + picture.width * picture.height * 3);
  *keep = view;
  return picture;
}

TEST(EndToEndPaintThreads, WorkersPaintTheReferencePixels) {
  const char* writeTo = std::getenv("ZUN_WRITE_PAINT_REFERENCES");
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
    if (writeTo) {
      EXPECT_TRUE(alone->writePNG((std::filesystem::path(writeTo) / name).c_str()));
    } else {
      const CPicture reference = readPNG(std::string(ZUN_VIEW_TEST_DATA) + "/" + name);
      ASSERT_EQ(reference.width, single.width) << name;
      ASSERT_EQ(reference.height, single.height) << name;
      for (size_t i = 0; i < single.rgb.size(); ++i) {
        if (std::abs(int(single.rgb[i]) - int(reference.rgb[i])) <= 1) continue;
        const size_t p = i / 3;
        const std::string err = (std::filesystem::path(testing::TempDir()) /
                                 ("paint-scale" + std::to_string(s) + "_err.png"))
                                    .string();
        alone->writePNG(err.c_str());
        ADD_FAILURE() << "first difference at (" << p % size_t(single.width) << ", "
                      << p / size_t(single.width) << ") channel " << i % 3 << ": "
                      << int(single.rgb[i]) << ", reference " << int(reference.rgb[i])
                      << "; painted picture: " << err;
        break;
      }
    }
    objc_release(alone);
    objc_release(shared);
  }
}

}  // namespace
