// Contact sheets of every font and image set, drawn at window scales 1 and 2 through the
// layers' compiled copies (the resampler makes the scale-1 ones) into the AppKit stand-in's
// view, against reference PNGs kept in data/sheets. The drawing is integer code apart from
// the resampler's filter sums, so a channel may differ by at most kTolerance from the
// reference. The reference switch (ReferenceSwitch.h) rewrites them.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CFont.h"
#include "CImageSet.h"
#include "ContactSheet.h"
#include "Artwork.h"
#include "ReferenceSwitch.h"

using namespace zun;
using namespace zuntest;

namespace {

constexpr int kTolerance = 2;

const std::string kSheets = std::string(ZUN_TESTS_DIR) + "/Product/Resources/data/sheets/";

struct Png {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool readPng(const std::string& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(size_t(PNG_IMAGE_SIZE(image)));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

void checkSheet(CImageSet& set, bool font, const std::string& name) {
  const bool update = zun::test::rewritingReferences();
  for (double scale : {1.0, 2.0}) {
    const std::string path = kSheets + name + "@" + std::to_string(int(scale)) + "x.png";
    SCOPED_TRACE(path);
    NSView* view = artwork::drawContactSheet(set, font, scale);
    ASSERT_NE(view, nullptr);
    if (update) {
      EXPECT_TRUE(view->writePNG(path.c_str()));
      objc_release(view);
      continue;
    }
    Png ref;
    if (!readPng(path, ref)) {
      objc_release(view);
      FAIL() << "no reference sheet";
    }
    EXPECT_EQ(ref.width, uint32_t(view->pixelsWide()));
    EXPECT_EQ(ref.height, uint32_t(view->pixelsHigh()));
    if (ref.width == uint32_t(view->pixelsWide()) && ref.height == uint32_t(view->pixelsHigh())) {
      int64_t off = 0;
      int worst = 0;
      for (uint32_t y = 0; y < ref.height; ++y)
        for (uint32_t x = 0; x < ref.width; ++x) {
          const uint8_t* got = view->pixelAt(x, y);
          const uint8_t* want = &ref.rgb[(size_t(y) * ref.width + x) * 3];
          for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(got[c]) - int(want[c]));
            worst = std::max(worst, d);
            if (d > kTolerance) ++off;
          }
        }
      EXPECT_EQ(off, 0) << "largest channel difference " << worst;
    }
    objc_release(view);
  }
}

TEST(ContactSheets, ImageSetsMatchTheirReferences) {
  for (const std::string& name : imageSetNames()) {
    CImageSet set;
    ASSERT_TRUE(loadResource(set, imageSetResource(name))) << name;
    checkSheet(set, false, name);
  }
}

TEST(ContactSheets, FontsMatchTheirReferences) {
  for (const std::string& name : fontNames()) {
    CFont font;
    ASSERT_TRUE(loadResource(font, fontResource(name))) << name;
    checkSheet(font, true, name);
  }
}

// A sheet shows every image, and of a long run an even sample with both ends.
TEST(ContactSheets, LongRunsAreSampled) {
  CImageSet set;
  ASSERT_TRUE(loadResource(set, imageSetResource("knob3")));
  const std::vector<int32_t> shown = artwork::sheetImages(set);
  const auto* indicator = set.ranges.find(CString("Indicator"));
  ASSERT_NE(indicator, nullptr);
  int inRun = 0;
  bool first = false, last = false;
  for (int32_t i : shown)
    if (i >= indicator->value.first && i <= indicator->value.last) {
      ++inRun;
      first |= i == indicator->value.first;
      last |= i == indicator->value.last;
    }
  EXPECT_EQ(inRun, artwork::kRunSample);
  EXPECT_TRUE(first && last);
  const auto* base = set.ranges.find(CString("Base"));
  ASSERT_NE(base, nullptr);
  for (int32_t i = base->value.first; i <= base->value.last; ++i)
    EXPECT_NE(std::find(shown.begin(), shown.end(), i), shown.end()) << i;
}

}  // namespace
