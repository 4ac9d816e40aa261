#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CError.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CLog.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "ScratchFolder.h"
#include "support/ImageSetFixtures.h"
#include "ObjectTypeRows.h"
#include "ResourceObjectTypeRows.h"
#include "TestTypes.h"
#include "TestConsole.h"
#include "TestText.h"

extern const zun::CEmbeddedResource g_zunUIResourcesTestResources[];

namespace zun {
namespace {

using fixtures::FixtureFont;
using fixtures::FixtureImage;
using fixtures::FixtureSet;
using fixtures::patternLayer;

using test::CaptureConsole;
using test::takeLines;

const char* const kButton = "../../../Gfx/Imagesets/button.is";
const char* const kNoZero = "../../../Gfx/Imagesets/nozero.is";
const char* const kBase = "../../../Gfx/Fonts/base.fnt";
const char* const kSmall = "../../../Gfx/Fonts/small.fnt";
const char* const kBroken = "../../../Gfx/Fonts/broken.fnt";

// Image 0 and the range "Action" at image 2; a second set without image 0.
FixtureSet buttonSet() {
  FixtureSet s;
  s.ranges = {{"", 1, 8}, {"Action", 2, 2}};
  for (uint32_t i : {0u, 1u, 2u}) {
    FixtureImage image;
    image.index = i;
    image.layers = {patternLayer(4, 3, 2, int16_t(i), uint8_t(i))};
    s.images.push_back(image);
  }
  return s;
}

FixtureFont font(double height) {
  FixtureFont f;
  f.height = height;
  FixtureImage glyph;
  glyph.index = 65;
  glyph.layers = {patternLayer(5, 9, 1, 0, 7)};
  f.set.images = {glyph};
  return f;
}

// The embedded resources of these tests, indexed once per process.
class ResourceObjects : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    test::registerTypes({&objectTypeRows, &resourceObjectTypeRows});
    FixtureSet noZero = buttonSet();
    noZero.images.erase(noZero.images.begin());
    FixtureFont broken = font(1.0);
    broken.set.blockId = 3;
    storage().clear();
    for (const std::vector<uint8_t>& bytes :
         {buttonSet().bytes(), noZero.bytes(), font(14.0).bytes(), font(9.0).bytes(),
          broken.bytes()})
      storage().push_back(fixtures::embeddedForm(bytes));
    static CEmbeddedResource table[6];
    const char* names[] = {kButton, kNoZero, kBase, kSmall, kBroken};
    for (int i = 0; i < 5; ++i) table[i] = {storage()[i].data(), names[i]};
    table[5] = {nullptr, nullptr};
    CEmbeddedResources::index(table);
    CEmbeddedResources::index(g_zunUIResourcesTestResources);
  }
  static void TearDownTestSuite() { CEmbeddedResources::clear(); }
  static std::vector<std::vector<uint8_t>>& storage() {
    static std::vector<std::vector<uint8_t>> s;
    return s;
  }

  void SetUp() override {
    shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    is = add(shared, "core:object", "is");
    fonts = add(shared, "core:object", "font");
  }
  void TearDown() override { shared->destroy(); }

  CObject* add(CObject* parent, const char* tag, const char* name) {
    CObject* child = nullptr;
    EXPECT_EQ(takeLines(parent->addChild(&child, CString(tag), CString(name), false)),
              std::vector<std::string>{});
    return child;
  }
  CImageSetObject* imageSet(const char* name, const char* file) {
    auto* object = dynamic_cast<CImageSetObject*>(add(is, "imageset", name));
    EXPECT_NE(object, nullptr);
    EXPECT_EQ(takeLines(object->setAttr(CString("file"), CString(file), true)),
              std::vector<std::string>{});
    return object;
  }
  CObject* face(CObject* fontObject, const char* name, const char* file, const char* isStyle) {
    CObject* child = add(fontObject, "core:object", name);
    if (isStyle) {
      EXPECT_EQ(child->setAttr(CString("is-font-style"), CString(isStyle), true), nullptr);
    }
    EXPECT_EQ(child->setAttr(CString("file"), CString(file), true), nullptr);
    return child;
  }

  CObject* shared = nullptr;
  CObject* is = nullptr;
  CObject* fonts = nullptr;
};

TEST_F(ResourceObjects, ImageSetLoadsAndFindImage) {
  CImageSetObject* button = imageSet("button", kButton);
  ASSERT_NE(button->getImageSet(), nullptr);
  const CImageSet& set = *button->getImageSet();
  ASSERT_EQ(set.imageCount(), 3);
  imageSet("nozero", kNoZero);
  CFontObject* fontObject = dynamic_cast<CFontObject*>(add(fonts, "font", "base"));
  ASSERT_NE(fontObject, nullptr);

  CaptureConsole console;
  struct Case {
    const char* path;
    const char* name;
    bool fallback;
    int image;  // index in the button set, or -1 for null
  } cases[] = {
      {"is.button", "Action", false, 2},
      {"shared::is.button", "Action", true, 2},
      {"is.button", "", false, 1},         // the range with the empty name
      {"is.button", "Missing", false, 0},  // absent name: index 0, whatever the flag
      {"is.button", "Missing", true, 0},
      {"is.nozero", "Missing", true, -1},  // image 0 empty, whatever the flag
      {"is.nozero", "Missing", false, -1},
      {"is.absent", "Action", true, -1},
      {"font.base", "Action", true, -1},  // not an image set
  };
  for (const Case& c : cases) {
    CImage* got = CImageSetObject::findImage(CString(c.path), CString(c.name), c.fallback);
    CImage* want = c.image < 0 ? nullptr : set.getImage(c.image);
    EXPECT_EQ(got, want) << c.path << " " << c.name;
    if (c.image >= 0) {
      EXPECT_NE(got, nullptr) << c.path << " " << c.name;
    }
  }
  EXPECT_EQ(console.lines.size(), 4u);  // one per absent non-empty name looked up in a set
  EXPECT_EQ(console.lines.at(0), "Range not found <Missing>");

  // A range whose first image is missing: image 0 only with the fallback flag.
  CImageSet* own = button->imageSet;
  own->ranges.findOrInsert(CString("Gone"))->value.first = 40;
  EXPECT_EQ(CImageSetObject::findImage(CString("is.button"), CString("Gone"), false), nullptr);
  EXPECT_EQ(CImageSetObject::findImage(CString("is.button"), CString("Gone"), true),
            own->getImage(0));
}

TEST_F(ResourceObjects, FileChangesKeepTheSetUnlessALoadSucceeds) {
  CImageSetObject* object = imageSet("button", kButton);
  CImageSet* first = object->getImageSet();
  ASSERT_NE(first, nullptr);

  // An empty name keeps the set and succeeds.
  EXPECT_EQ(takeLines(object->setAttr(CString("file"), CString(""), true)),
            std::vector<std::string>{});
  EXPECT_EQ(object->getImageSet(), first);

  // A missing resource keeps the set and returns the reader's error, with the path up
  // to the attribute handler.
  std::vector<std::string> lines =
      takeLines(object->setAttr(CString("file"), CString("../../../Gfx/Imagesets/none.is"), true));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Resource '../../../Gfx/Imagesets/none.is' is not embedded.");
  auto has = [&](const std::string& prefix) {
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };
  EXPECT_TRUE(has("Sources/Core/CDataSet( "));
  EXPECT_TRUE(has("Sources/UI/Resources/CImageSetObject( "));
  EXPECT_TRUE(has("Sources/UI/Resources/CImageSetObject( "));
  EXPECT_EQ(object->getImageSet(), first);

  // A file of that name on disk is never read: only embedded resources load.
  const test::CScratchFolder scratch("zun_imageset_");
  const std::string path = scratch.file("buttons.bin");
  const std::vector<uint8_t> bytes = buttonSet().bytes();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  lines = takeLines(object->setAttr(CString("file"), CString(path.c_str()), true));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Resource '" + path + "' is not embedded.");
  EXPECT_EQ(object->getImageSet(), first);

  // Another embedded set replaces the current one.
  EXPECT_EQ(takeLines(object->setAttr(CString("file"), CString(kNoZero), true)),
            std::vector<std::string>{});
  ASSERT_NE(object->getImageSet(), nullptr);
  EXPECT_NE(object->getImageSet(), first);
  EXPECT_EQ(object->getImageSet()->getImage(0), nullptr);

  // A read-only object loads nothing and succeeds.
  CImageSet* current = object->getImageSet();
  object->setReadOnly(true);
  EXPECT_EQ(takeLines(object->setAttr(CString("file"), CString(kButton), true)),
            std::vector<std::string>{});
  EXPECT_EQ(object->getImageSet(), current);
}

TEST_F(ResourceObjects, FontFaces) {
  // No face children: five empty faces.
  auto* empty = dynamic_cast<CFontObject*>(add(fonts, "font", "micro"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(takeLines(empty->initChilds()), std::vector<std::string>{});
  ASSERT_EQ(empty->faces.count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(empty->getFace(i), nullptr);

  // Faces by name; children without a true "is-font-style" are ignored; a repeated
  // name keeps the later font.
  auto* base = dynamic_cast<CFontObject*>(add(fonts, "font", "base"));
  face(base, "regular", kBase, "true");
  face(base, "bold", kSmall, "false");
  face(base, "italic", kSmall, nullptr);
  face(base, "superscript", kSmall, "1");
  face(base, "regular", kSmall, "true");
  EXPECT_EQ(takeLines(base->initChilds()), std::vector<std::string>{});
  ASSERT_EQ(base->faces.count(), 5);
  ASSERT_NE(base->getFace(CFontObject::kRegular), nullptr);
  EXPECT_EQ(base->getFace(CFontObject::kRegular)->height, 9.0);
  ASSERT_NE(base->getFace(CFontObject::kSuperscript), nullptr);
  EXPECT_NE(base->getFace(CFontObject::kSuperscript)->getImage(65), nullptr);
  for (int f : {CFontObject::kBold, CFontObject::kBoldItalic, CFontObject::kItalic})
    EXPECT_EQ(base->getFace(f), nullptr) << f;
  // A second start-up keeps five entries.
  EXPECT_EQ(takeLines(base->initChilds()), std::vector<std::string>{});
  EXPECT_EQ(base->faces.count(), 5);
}

TEST_F(ResourceObjects, FontFaceErrorsStopTheLoad) {
  // Bold with a capital B is not a face; faces stored before stay, later ones are not
  // loaded.
  auto* title = dynamic_cast<CFontObject*>(add(fonts, "font", "title"));
  face(title, "regular", kBase, "true");
  face(title, "Bold", kSmall, "true");
  face(title, "bold", kSmall, "true");
  std::vector<std::string> lines = takeLines(title->initChilds());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unknown font style 'Bold'.");
  EXPECT_EQ(lines[1].rfind("Sources/UI/Resources/CFontObject( ", 0), 0u);
  EXPECT_NE(lines[1].find("// font.title"), std::string::npos) << lines[1];
  EXPECT_NE(title->getFace(CFontObject::kRegular), nullptr);
  EXPECT_EQ(title->getFace(CFontObject::kBold), nullptr);

  // A font that fails to load: its error, naming the font object; the face is left
  // empty, even where an earlier start-up had loaded it, and later faces are not loaded.
  auto* compact = dynamic_cast<CFontObject*>(add(fonts, "font", "compact"));
  face(compact, "regular", kBroken, "true");
  face(compact, "superscript", kSmall, "true");
  lines = takeLines(compact->initChilds());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Invalid ID encountered when reading compressed data (expected 0, read 3).");
  EXPECT_NE(lines.back().find("// font.compact"), std::string::npos) << lines.back();
  EXPECT_EQ(compact->getFace(CFontObject::kRegular), nullptr);
  EXPECT_EQ(compact->getFace(CFontObject::kSuperscript), nullptr);
  // The same face loaded before is dropped, not kept with stale contents.
  auto* loaded = dynamic_cast<CFontObject*>(add(fonts, "font", "loaded"));
  CObject* regular = face(loaded, "regular", kBase, "true");
  EXPECT_EQ(takeLines(loaded->initChilds()), std::vector<std::string>{});
  ASSERT_NE(loaded->getFace(CFontObject::kRegular), nullptr);
  EXPECT_EQ(regular->setAttr(CString("file"), CString(kBroken), true), nullptr);
  EXPECT_FALSE(takeLines(loaded->initChilds()).empty());
  EXPECT_EQ(loaded->getFace(CFontObject::kRegular), nullptr);

  // A face whose resource is not embedded.
  auto* missing = dynamic_cast<CFontObject*>(add(fonts, "font", "small"));
  face(missing, "regular", "../../../Gfx/Fonts/none.fnt", "true");
  lines = takeLines(missing->initChilds());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Resource '../../../Gfx/Fonts/none.fnt' is not embedded.");
}

TEST_F(ResourceObjects, DescriptionDeclaresFontsAndImageSets) {
  // A fresh shared object: the description brings its own "font" and "is".
  shared->destroy();
  shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(shared);
  CaptureConsole console;  // the loader's timing line
  ASSERT_EQ(takeLines(shared->loadXMLData(CString("Resources.xml"), true)),
            std::vector<std::string>{});
  auto* base = dynamic_cast<CFontObject*>(shared->findObject(CString("font.base")));
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->faces.count(), 5);
  ASSERT_NE(base->getFace(CFontObject::kRegular), nullptr);
  EXPECT_EQ(base->getFace(CFontObject::kRegular)->height, 14.0);
  ASSERT_NE(base->getFace(CFontObject::kSuperscript), nullptr);
  EXPECT_EQ(base->getFace(CFontObject::kSuperscript)->height, 9.0);
  EXPECT_EQ(base->getFace(CFontObject::kBold), nullptr);  // not marked as a face

  auto* button = dynamic_cast<CImageSetObject*>(shared->findObject(CString("is.button")));
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->getImageSet(), nullptr);
  EXPECT_EQ(CImageSetObject::findImage(CString("is.button"), CString("Action"), false),
            button->getImageSet()->getImage(2));
  auto* knob = dynamic_cast<CImageSetObject*>(shared->findObject(CString("is.knob2")));
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(knob->getImageSet(), nullptr);
  EXPECT_EQ(CImageSetObject::findImage(CString("shared::is.knob2"), CString(""), false),
            knob->getImageSet()->getImage(1));
  EXPECT_EQ(CImageSetObject::findImage(CString("is.knob2"), CString("Missing"), true), nullptr);
}

TEST(ResourceTypes, RegistryCreatesBothTypes) {
  test::registerTypes({&objectTypeRows, &resourceObjectTypeRows});
  for (const char* id : {"font", "imageset"}) {
    const CTypeRegistry::CCreator* creator = CTypeRegistry::find(CString(id));
    ASSERT_NE(creator, nullptr) << id;
  }
  const CCreatorEntry* rows = resourceObjectTypeRows();
  int found = 0;
  for (; rows->create; ++rows) {
    CString id(rows->typeId);
    if (id != CString("font") && id != CString("imageset")) continue;
    CObject* made = rows->create();
    if (id == CString("font"))
      EXPECT_NE(dynamic_cast<CFontObject*>(made), nullptr);
    else
      EXPECT_NE(dynamic_cast<CImageSetObject*>(made), nullptr);
    poolDelete(made);
    ++found;
  }
  EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace zun
