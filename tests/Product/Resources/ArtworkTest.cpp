// The editor's fonts and image sets as built into the product: every resource under the
// name the editor asks for, loaded through the shared description, with the images and
// ranges the views name, layers as the drawing code expects them, and fonts that hold
// exactly the glyphs the text code relies on.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "Artwork.h"
#include "ReferenceSwitch.h"
#include "support/SharedDataModel.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;
using namespace zuntest;

namespace {

TEST(Artwork, TableHoldsEveryResourceByItsName) {
  std::map<std::string, const uint8_t*> rows;
  for (const CEmbeddedResource* r = g_zunEmbeddedResources; r->data; ++r) rows[r->name] = r->data;
  int gfx = 0;
  for (const auto& [name, data] : rows)
    if (name.rfind("../../../Gfx/", 0) == 0) ++gfx;
  EXPECT_EQ(gfx, 36);
  for (const std::string& name : artworkNames()) {
    auto it = rows.find(name);
    ASSERT_NE(it, rows.end()) << name;
    uint32_t size = 0, version = 0;
    std::memcpy(&size, it->second, 4);
    ASSERT_GT(size, 24u) << name;
    std::memcpy(&version, it->second + 4, 4);
    EXPECT_EQ(version, 1u) << name;  // font or image-set version
  }
  // The landed rows stay.
  for (const char* name : {"SharedData.xml", "FactoryROM.cbf", "AppDataLocal_procmode-presets",
                           "AppDataGlobal_routing-presets-sys", "AppDataLocal_uicolor-name",
                           "AppDataGlobal_uicolor-presets"})
    EXPECT_TRUE(rows.count(name)) << name;
}

TEST(Artwork, SharedDescriptionLoadsEveryFaceAndSet) {
  CObject* shared = sharedData(nullptr);
  ASSERT_NE(shared, nullptr);
  // Font object: the resource of each face (null = no face).
  const struct {
    const char* object;
    const char* regular;
    const char* bold;
    const char* superscript;
  } kFonts[] = {
      {"base", "base", "base_b", "small"}, {"micro", "micro", nullptr, nullptr},
      {"micro-sm", "micro-sm", nullptr, nullptr}, {"micro-sm2", "micro-sm2", nullptr, nullptr},
      {"small", "small", nullptr, nullptr}, {"compact", "compact", nullptr, "compact-small"},
      {"title", "title", nullptr, nullptr},
  };
  for (const auto& f : kFonts) {
    auto* object =
        dynamic_cast<CFontObject*>(shared->findObject(CString(("font." + std::string(f.object)).c_str())));
    ASSERT_NE(object, nullptr) << f.object;
    ASSERT_EQ(object->faces.count(), 5) << f.object;
    const std::pair<int32_t, const char*> faces[] = {{CFontObject::kRegular, f.regular},
                                                     {CFontObject::kBold, f.bold},
                                                     {CFontObject::kSuperscript, f.superscript},
                                                     {CFontObject::kItalic, nullptr},
                                                     {CFontObject::kBoldItalic, nullptr}};
    for (const auto& [index, resource] : faces) {
      CFont* face = object->getFace(index);
      if (!resource) {
        EXPECT_EQ(face, nullptr) << f.object << " " << index;
        continue;
      }
      ASSERT_NE(face, nullptr) << f.object << " " << index;
      CFont direct;
      ASSERT_TRUE(loadResource(direct, fontResource(resource))) << resource;
      EXPECT_EQ(face->height, direct.height) << f.object << " " << resource;
      EXPECT_EQ(face->ascent, direct.ascent) << f.object << " " << resource;
      EXPECT_EQ(face->imageCount(), direct.imageCount()) << f.object << " " << resource;
    }
  }
  // Image-set objects: every set, "knob2" holding knob3.
  for (const std::string& set : imageSetNames()) {
    const std::string object = set == "knob3" ? "knob2" : set;
    auto* is = dynamic_cast<CImageSetObject*>(shared->findObject(CString(("is." + object).c_str())));
    ASSERT_NE(is, nullptr) << object;
    ASSERT_NE(is->getImageSet(), nullptr) << object;
    CImageSet direct;
    ASSERT_TRUE(loadResource(direct, imageSetResource(set))) << set;
    EXPECT_EQ(is->getImageSet()->imageCount(), direct.imageCount()) << object;
    EXPECT_EQ(is->getImageSet()->ranges.count(), direct.ranges.count()) << object;
  }
  EXPECT_EQ(shared->findObject(CString("is.knob3")), nullptr);
}

// Which layers an image set may hold: frames and pictures in 2-byte shades, the colour
// picker's square, strip and strip bed and the logo in 4-byte colours.
int32_t expectedBytesPerPixel(const std::string& set, int32_t image) {
  if (set == "tembrik") return 4;
  if (set == "colorpicker" && (image == 0 || image == 1 || image == 4)) return 4;
  return 2;
}

TEST(Artwork, EveryLayerIsStoredAtScaleTwo) {
  for (const std::string& name : imageSetNames()) {
    CImageSet set;
    ASSERT_TRUE(loadResource(set, imageSetResource(name))) << name;
    ASSERT_GT(set.imageCount(), 0) << name;
    for (int32_t i = 0; i < set.imageCount(); ++i) {
      const CImage* image = set.getImage(i);
      if (!image) continue;
      EXPECT_GT(image->layers.count(), 0) << name << " " << i;
      for (const CImageLayer* l : image->layers) {
        EXPECT_EQ(l->scale, 2.0) << name << " " << i;
        EXPECT_EQ(l->compiled, 0) << name << " " << i;
        EXPECT_EQ(l->bytesPerPixel, expectedBytesPerPixel(name, i)) << name << " " << i;
        EXPECT_GE(l->colorSlot, 0) << name << " " << i;
        EXPECT_LE(l->colorSlot, name.rfind("knob", 0) == 0 ? 4 : 3) << name << " " << i;
        EXPECT_GT(l->width + l->extraWidth, 0) << name << " " << i;
      }
    }
  }
}

// Names that views, captions and text views look up, and whether the name is a range of
// several frames (true) or one image.
TEST(Artwork, NamedImagesAndRanges) {
  const struct {
    const char* set;
    const char* name;
    int32_t frames;  // images in the range; 0 = any number from 2 to 121
  } kNames[] = {
      {"button", "Active", 9},        {"button", "Pushed", 9},
      {"button", "HR", 1},            {"button", "Color", 1},
      {"button", "IconCMD", 1},       {"button", "ListArrow", 1},
      {"button", "DynListCircle", 1}, {"button", "DynListArrow", 1},
      {"button", "GlyphUndo", 1},     {"button", "GlyphRedo", 1},
      {"button", "ArrowSm", 1},       {"button", "GlyphArrowLeft", 1},
      {"button", "GlyphArrowRight", 1}, {"button", "GlyphRemove", 1},
      {"buttonab", "B", 1},           {"knoblabels", "LabelBG", 1},
      {"checkbox", "Active", 9},      {"checkbox", "Tick", 1},
      {"knob3", "BG", 1},             {"knob3", "Base", 10},
      {"knob3", "Indicator", 0},      {"knob3", "LED", 0},
      {"knob3", "Color", 1},          {"knob3", "ColorHover", 1},
      {"knob3", "Hairlines", 1},      {"knob3", "HairlineZero", 1},
      {"knob4", "KnobPointer", 0},    {"knob4", "KnobLight", 0},
      {"knob4", "KnobTeeth", 0},      {"knob4", "KnobStatic", 1},
      {"knob4", "KnobStaticColor", 1}, {"scroller", "", 5},
      {"scroller", "Vertical", 5},    {"colorpicker", "Square", 1},
      {"colorpicker", "Strip", 1},    {"colorpicker", "Marker", 1},
      {"colorpicker", "StripMarker", 1},
  };
  std::map<std::string, CImageSet> sets;
  for (const auto& n : kNames) {
    CImageSet& set = sets[n.set];
    if (!set.imageCount()) {
      ASSERT_TRUE(loadResource(set, imageSetResource(n.set))) << n.set;
    }
    const auto* range = set.ranges.find(CString(n.name));
    ASSERT_NE(range, nullptr) << n.set << " " << n.name;
    const int32_t first = range->value.first, last = range->value.last;
    const int32_t count = last - first + 1;
    if (n.frames)
      EXPECT_EQ(count, n.frames) << n.set << " " << n.name;
    else
      EXPECT_TRUE(count >= 2 && count <= 121) << n.set << " " << n.name << " " << count;
    for (int32_t i = first; i <= last; ++i)
      EXPECT_NE(set.getImage(i), nullptr) << n.set << " " << n.name << " " << i;
  }
  // Sets whose views count images from 0 without names: the slider's thumb, dragged thumb,
  // pit start, middle and end and the thumb's shadow; the A/B switch's two looks; the
  // texture tile and the logo.
  const std::pair<const char*, int32_t> kCounted[] = {
      {"csurface", 6}, {"buttonab", 2}, {"texture", 1}, {"tembrik", 1}};
  for (const auto& [name, count] : kCounted) {
    CImageSet set;
    ASSERT_TRUE(loadResource(set, imageSetResource(name))) << name;
    EXPECT_EQ(set.imageCount(), count) << name;
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(set.getImage(i), nullptr) << name << " " << i;
  }
  // Every run of every set stays within 121 frames.
  for (const std::string& name : imageSetNames()) {
    CImageSet set;
    ASSERT_TRUE(loadResource(set, imageSetResource(name)));
    for (const auto& r : set.ranges) {
      EXPECT_LE(r.value.last - r.value.first + 1, 121) << name;
      EXPECT_LT(r.value.last, set.imageCount()) << name;
    }
  }
}

TEST(Artwork, FramesHaveNinePiecesAndAFillColour) {
  const char* const kFrames[] = {"button",  "checkbox",     "csurfacebg2",  "csurfacebg2b",
                                 "editbox", "framedecor",   "framex1",      "framex2",
                                 "groupcaption", "instancename", "multichange", "popup",
                                 "popup2",  "ruler",        "statusbar",    "shadow",
                                 "shadowhard", "shadowknob"};
  for (const char* name : kFrames) {
    CImageSet set;
    ASSERT_TRUE(loadResource(set, imageSetResource(name))) << name;
    for (int32_t i = 0; i <= 8; ++i) {
      const CImage* image = set.getImage(i);
      ASSERT_NE(image, nullptr) << name << " " << i;
      ASSERT_GT(image->layers.count(), 0) << name << " " << i;
    }
    // The flat fill takes image 5's colour and shade: its first pixel is the inside of
    // the panel, opaque, and its representative value is that shade.
    const CImageLayer* fill = set.getImage(5)->layers[0];
    ASSERT_EQ(fill->bytesPerPixel, 2) << name;
    ASSERT_GE(fill->pixelBytes(), 2u) << name;
    EXPECT_EQ(fill->pixelData()[1], 255) << name;
    EXPECT_EQ(fill->background, fill->pixelData()[0]) << name;
    // Corners on one side share their size with the edges they meet.
    auto size = [&](int32_t i, bool wide) {
      const CImageLayer* l = set.getImage(i)->layers[0];
      return wide ? l->width + l->extraWidth : l->height + l->extraHeight;
    };
    EXPECT_EQ(size(6, true), size(1, true)) << name;
    EXPECT_EQ(size(6, false), size(3, false)) << name;
    EXPECT_EQ(size(5, true), size(2, true)) << name;
    EXPECT_EQ(size(5, false), size(0, false)) << name;
  }
}

// The knob style the drawing code picks: teeth before layered before frame strip.
int knobStyle(const CImageSet& set) {
  if (set.ranges.find(CString("KnobTeeth"))) return 4;
  if (set.ranges.find(CString("BG"))) return 2;
  return 1;
}

TEST(Artwork, KnobSetsAreDetectedByTheirStyle) {
  CImageSet knob3, knob4;
  ASSERT_TRUE(loadResource(knob3, imageSetResource("knob3")));
  ASSERT_TRUE(loadResource(knob4, imageSetResource("knob4")));
  EXPECT_EQ(knobStyle(knob3), 2);
  EXPECT_EQ(knobStyle(knob4), 4);
  // Every image of a knob shares the cell of the knob.
  for (const CImageSet* set : {&knob3, &knob4}) {
    const CImageLayer* first = set->getImage(0)->layers[0];
    for (int32_t i = 0; i < set->imageCount(); ++i)
      for (const CImageLayer* l : set->getImage(i)->layers) {
        EXPECT_EQ(l->width + l->extraWidth, first->width + first->extraWidth) << i;
        EXPECT_EQ(l->height + l->extraHeight, first->height + first->extraHeight) << i;
      }
  }
}

TEST(Artwork, FontsHoldExactlyTheListedGlyphs) {
  std::set<int32_t> listed;
  for (int32_t c = 32; c <= 126; ++c) listed.insert(c);
  for (int32_t c = 161; c <= 255; ++c) listed.insert(c);
  for (int32_t c : {305, 321, 322, 338, 339, 915, 937, 960, 8710}) listed.insert(c);
  ASSERT_EQ(listed.size(), 199u);
  for (int32_t c : {63, 46, 164}) EXPECT_TRUE(listed.count(c));

  for (const std::string& name : fontNames()) {
    CFont font;
    ASSERT_TRUE(loadResource(font, fontResource(name))) << name;
    EXPECT_TRUE(font.ranges.isEmpty()) << name;
    std::set<int32_t> held;
    for (int32_t i = 0; i < font.imageCount(); ++i)
      if (font.getImage(i)) held.insert(i);
    EXPECT_EQ(held, listed) << name;
    for (int32_t c : held) {
      const CImage* g = font.getImage(c);
      ASSERT_EQ(g->layers.count(), 1) << name << " " << c;
      const CImageLayer* l = g->layers[0];
      EXPECT_EQ(l->bytesPerPixel, 1) << name << " " << c;
      EXPECT_EQ(l->colorSlot, 0) << name << " " << c;
      EXPECT_EQ(l->scale, 2.0) << name << " " << c;
      EXPECT_GT(l->advance, 0.0) << name << " " << c;
      EXPECT_EQ(std::fmod(l->advance, 2.0), 0.0) << name << " " << c;  // whole pixels at scale 1
      // Letters and digits start above the baseline.
      if (c < 128 && std::isalnum(c)) {
        EXPECT_LT(l->y, 0) << name << " " << c;
      }
    }
    const double digit = font.getImage('0')->layers[0]->advance;
    for (int32_t c = '1'; c <= '9'; ++c)
      EXPECT_EQ(font.getImage(c)->layers[0]->advance, digit) << name << " " << char(c);
    const CImageLayer* a = font.getImage('A')->layers[0];
    EXPECT_GT(a->width * a->height, 0) << name;
    EXPECT_GT(font.ascent, 0.0) << name;
    EXPECT_GT(font.descent, 0.0) << name;
    EXPECT_GT(font.height, 0.0) << name;
    EXPECT_EQ(font.thirdMetric, 0.0) << name;
    // The glyph of "A" reaches from the baseline up to about the nominal size.
    EXPECT_LE(-a->y, 2 * font.ascent + 1) << name;
    EXPECT_GE(-a->y, font.height) << name;
  }
}

}  // namespace

namespace {

// The fuzz targets start from the shipped artwork: each set and font whole (behind the
// byte 0 that selects whole resources), and one layer record of each.
// The reference switch (ZUN_WRITE_REFERENCES) rewrites the seeds from the built resources,
// with the pictures a change of the artwork changes too.
TEST(Artwork, SeedCorporaHoldEveryResource) {
  const std::filesystem::path corpus = std::filesystem::path(ZUN_TESTS_DIR) / "../fuzz/corpus";
  const bool update = zun::test::rewritingReferences();
  std::map<std::string, const uint8_t*> rows;
  for (const CEmbeddedResource* r = g_zunEmbeddedResources; r->data; ++r) rows[r->name] = r->data;
  auto check = [&](const std::filesystem::path& path, const std::vector<uint8_t>& want) {
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size()));
      return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    EXPECT_TRUE(got == want) << path;
  };
  auto seeds = [&](const std::string& short_, bool font) {
    const std::string name = font ? fontResource(short_) : imageSetResource(short_);
    ASSERT_TRUE(rows.count(name)) << name;
    uint32_t size = 0;
    std::memcpy(&size, rows[name], 4);
    std::vector<uint8_t> whole(size + 1, 0);
    std::memcpy(whole.data() + 1, rows[name] + 4, size);
    check(corpus / (font ? "FontFuzz" : "ImageSetFuzz") / (short_ + (font ? ".fnt" : ".is")), whole);

    CFont f;
    CImageSet s;
    CImageSet& set = font ? static_cast<CImageSet&>(f) : s;
    ASSERT_TRUE(loadResource(set, name));
    // The first layer with pixels that fits the fuzz runs' input size (4096 bytes), else
    // the smallest one.
    const CImageLayer* layer = nullptr;
    const CImageLayer* smallest = nullptr;
    for (int32_t i = font ? 'A' : 0; !layer && i < set.imageCount(); ++i)
      if (const CImage* image = set.getImage(i))
        for (const CImageLayer* l : image->layers) {
          if (!l->pixelBytes()) continue;
          if (!smallest || l->pixelBytes() < smallest->pixelBytes()) smallest = l;
          if (!layer && l->pixelBytes() + CImageLayerData::kRecordHeaderBytes <= 4096) layer = l;
        }
    if (!layer) layer = smallest;
    ASSERT_NE(layer, nullptr) << name;
    CWriteSeqBuffer out;
    ASSERT_EQ(layer->CImageLayerData::write(out), nullptr);
    CByteBuffer record;
    out.copyTo(record);
    check(corpus / "LayerRecordFuzz" / (short_ + (font ? "-fnt" : "-is")),
          std::vector<uint8_t>(record.data(), record.data() + record.size()));
  };
  for (const std::string& n : fontNames()) seeds(n, true);
  for (const std::string& n : imageSetNames()) seeds(n, false);
}

}  // namespace
